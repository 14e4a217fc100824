/*
 * Reads whole numbers out of free text in one pass from front to back, and stops with a
 * ValueListError at the first word that is not a 32-bit number.
 */
#include "trace/ValueList.h"

#include <charconv>
#include <string>

namespace tessik {

namespace {

// Separators in a row count as one, so "1,,2" gives two values and no error.
bool Separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';'; }

}  // namespace

std::vector<std::int32_t> ParseValueList(std::string_view text) {
    std::vector<std::int32_t> values;
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        if (Separator(text[i])) {
            // Steps over the separator and counts the line in one go; only '\n' counts, so "\r\n"
            // is one line.
            line += text[i++] == '\n';
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !Separator(text[end])) ++end;
        std::string_view word = text.substr(i, end - i);
        // from_chars takes no '+': a sign the learner may well write.
        const std::string_view digits = word.size() > 1 && word[0] == '+' ? word.substr(1) : word;
        std::int32_t v = 0;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (error == std::errc::result_out_of_range)
            throw ValueListError("line " + std::to_string(line) + ": " + std::string(word) +
                                 " is beyond the 32-bit range (-2147483648 to 2147483647)");
        // from_chars stops quietly at the first character it cannot use, so "1.5" would pass as 1
        // without the test of `stop`.
        if (error != std::errc() || stop != digits.data() + digits.size())
            throw ValueListError("line " + std::to_string(line) + ": '" + std::string(word.substr(0, 40)) +
                                 "' is not a whole number");
        values.push_back(v);
        i = end;
    }
    if (values.empty()) throw ValueListError("no values: write whole numbers, separated by spaces or commas");
    return values;
}

}  // namespace tessik
