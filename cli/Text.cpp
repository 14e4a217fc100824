#include "cli/Text.h"

namespace tessik::cli {

namespace {

// Length of the well-formed UTF-8 sequence at the start of s, 0 if none.
size_t Utf8Length(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto tail = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!tail(1) || !tail(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!tail(1) || !tail(2) || !tail(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
        if (c == 0xF4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// The marks that reorder text on a terminal that follows the Unicode
// bidirectional algorithm: a file name holding U+202E would show the rest of
// the message backwards.
bool IsBidiControl(std::string_view utf8) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (utf8.size() == 2) return b(0) == 0xD8 && b(1) == 0x9C;  // U+061C
    if (utf8.size() != 3 || b(0) != 0xE2) return false;
    if (b(1) == 0x80) return b(2) == 0x8E || b(2) == 0x8F || (b(2) >= 0xAA && b(2) <= 0xAE);
    return b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9;  // U+2066..U+2069
}

void AppendHex(std::string& out, unsigned char c) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

}  // namespace

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t n = Utf8Length(text.substr(i));
                   n > 0 && !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) &&
                   !IsBidiControl(text.substr(i, n))) {
            out.append(text.substr(i, n));  // a character, but no C1 or bidirectional control
            i += n;
        } else {
            const size_t n2 = n ? n : 1;
            for (size_t k = 0; k < n2; ++k) AppendHex(out, static_cast<unsigned char>(text[i + k]));
            i += n2;
        }
    }
    return out;
}

std::string ShownToken(std::string_view token) {
    if (token.size() <= kShownTokenBytes) return Escaped(token);
    size_t cut = kShownTokenBytes;
    // Back off the continuation bytes of a character split by the cut.
    for (size_t k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80;
         ++k)
        --cut;
    return Escaped(token.substr(0, cut)) + "...";
}

}  // namespace tessik::cli
