/*
 * Runs the QString slicing and editing helpers through a table of boundary cases, one test per
 * row. A row holds a label, a deferred call and the expected text; the parameterized test makes
 * the call and compares the result as UTF-8. A separate test covers text outside ASCII, where
 * positions counted in bytes and in 16-bit units differ.
 */
#include "numeric_edit/StringFunctions.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tessik {
namespace {

// ValuesIn copies the rows, so a Case must stay copyable, and its pointers must outlive the run,
// as string literals do.
struct Case {
    const char* what;
    // Deferred so that the helper runs inside the test body, where a failure is charged to this
    // row and not to building the table.
    std::function<QString()> call;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace; without
// it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class StringFunctions : public testing::TestWithParam<Case> {};

TEST_P(StringFunctions, GivesTheStatedResult) {
    EXPECT_EQ(GetParam().call().toStdString(), GetParam().expected);
}

// Each row is a boundary the editing rules lean on; the names say which.
const Case kCases[] = {
    {"LeftPart: first n", [] { return LeftPart("12.34", 2); }, "12"},
    {"LeftPart: n = length", [] { return LeftPart("12", 2); }, "12"},
    {"LeftPart: shorter than n gives empty, not s", [] { return LeftPart("ab", 3); }, ""},
    {"LeftPart: n = 0", [] { return LeftPart("ab", 0); }, ""},
    {"LeftPart: negative n", [] { return LeftPart("ab", -1); }, ""},
    {"RightPart: last n", [] { return RightPart("12.34", 2); }, "34"},
    {"RightPart: n beyond length gives all", [] { return RightPart("ab", 3); }, "ab"},
    {"RightPart: n = 0", [] { return RightPart("ab", 0); }, ""},
    {"RightPart: negative n", [] { return RightPart("ab", -2); }, ""},
    {"OverwriteAt: inside", [] { return OverwriteAt("12.34", "0", 3); }, "12.04"},
    {"OverwriteAt: at 0", [] { return OverwriteAt("5.25", "0", 0); }, "0.25"},
    {"OverwriteAt: last character", [] { return OverwriteAt("12.34", "0", 4); }, "12.30"},
    {"OverwriteAt: sub runs past the end, text grows", [] { return OverwriteAt("abc", "XY", 2); },
     "abXY"},
    {"OverwriteAt: pos = length appends", [] { return OverwriteAt("abc", "X", 3); }, "abcX"},
    {"OverwriteAt: pos beyond length gives sub alone", [] { return OverwriteAt("abc", "X", 4); },
     "X"},
    {"FillAt: count characters", [] { return FillAt("12.34", '0', 3, 2); }, "12.00"},
    {"FillAt: count 0 leaves s", [] { return FillAt("12.34", '0', 3, 0); }, "12.34"},
    {"FillAt: negative count leaves s", [] { return FillAt("12.34", '0', 1, -3); }, "12.34"},
    {"FillAt: runs past the end, text grows", [] { return FillAt("12.34", '0', 4, 2); }, "12.300"},
    {"FillAt: starts beyond the end", [] { return FillAt("ab", '0', 3, 2); }, "0"},
    {"InsertAt: in front", [] { return InsertAt("12.50", "-", 0); }, "-12.50"},
    {"InsertAt: inside", [] { return InsertAt("12.00", "5", 2); }, "125.00"},
    {"InsertAt: pos = length appends", [] { return InsertAt("12", "5", 2); }, "125"},
    {"InsertAt: pos beyond length gives sub alone", [] { return InsertAt("12", "5", 3); }, "5"},
    {"InsertAt: into empty", [] { return InsertAt("", "-", 0); }, "-"},
    {"DeleteAt: one character", [] { return DeleteAt("12.34", 1, 1); }, "1.34"},
    {"DeleteAt: a range", [] { return DeleteAt("123.00", 1, 2); }, "1.00"},
    {"DeleteAt: first character", [] { return DeleteAt("-5.00", 0, 1); }, "5.00"},
    {"DeleteAt: pos + count = length cuts at pos", [] { return DeleteAt("12.34", 3, 2); }, "12."},
    {"DeleteAt: pos + count past length cuts at pos", [] { return DeleteAt("12.34", 3, 9); },
     "12."},
    {"DeleteAt: pos = length", [] { return DeleteAt("ab", 2, 1); }, "ab"},
    {"DeleteAt: pos beyond length gives empty", [] { return DeleteAt("ab", 3, 1); }, ""},
    {"DeleteAt: count 0", [] { return DeleteAt("ab", 1, 0); }, "ab"},
    {"DeleteAt: sign of a lone digit leaves the sign", [] { return DeleteAt("-5", 1, 1); }, "-"},
};

// Tests are numbered by row position, starting at 0, so a row inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Table, StringFunctions, testing::ValuesIn(kCases));

// Wide characters are single 16-bit units, as in the edit text.
TEST(StringFunctionsWide, CountsUtf16Units) {
    // Each of the two letters is one unit here but two bytes in UTF-8, so position 1 is the second
    // letter; counted in bytes it would split the first.
    EXPECT_EQ(OverwriteAt(QString::fromUtf8("см"), "X", 1), QString::fromUtf8("сX"));
    EXPECT_EQ(DeleteAt(QString::fromUtf8("1см"), 1, 1), QString::fromUtf8("1м"));
}

}  // namespace
}  // namespace tessik
