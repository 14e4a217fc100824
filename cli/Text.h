#pragma once

#include <string>
#include <string_view>

namespace tessik::cli {

// Text from the user (a token, a file name, an option) as it may appear in a
// message: control bytes, C1 controls, the bidirectional controls (U+061C,
// U+200E, U+200F, U+202A..U+202E, U+2066..U+2069), bytes that are no UTF-8
// and the backslash itself become \xNN or \\, so nothing the terminal would
// act on gets through and a NUL does not end the line.
std::string Escaped(std::string_view text);

// The longest a token is shown, in bytes before escaping.
inline constexpr size_t kShownTokenBytes = 40;

// Escaped, and cut after kShownTokenBytes bytes (on a character boundary)
// with "..." when longer, so that a runaway token leaves the message one line.
std::string ShownToken(std::string_view token);

}  // namespace tessik::cli
