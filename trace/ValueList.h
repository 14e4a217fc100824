#pragma once

// Values as a learner types, pastes or keeps them in a file: signed 32-bit
// integers separated by white space, commas or semicolons, in any mix.

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tessik {

// Text that is not such a list: says which line, and what stands there.
class ValueListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every value of the text, in order; throws ValueListError at the first
// word that is not a 32-bit integer, or if there is no value at all.
std::vector<std::int32_t> ParseValueList(std::string_view text);

}  // namespace tessik
