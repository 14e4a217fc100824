/*
 * Holds ParseValueList to both outcomes: texts that must give an exact vector of 32-bit integers,
 * and texts that must throw a ValueListError whose message contains a given fragment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/ValueList.h"

using namespace tessik;

namespace {

TEST(ValueList, ReadsIntegersBetweenAnyMixOfSeparators) {
    EXPECT_EQ(ParseValueList("5, -3 7\n2;+4\r\n\t-2147483648,2147483647,"),
              (std::vector<std::int32_t>{5, -3, 7, 2, 4, INT32_MIN, INT32_MAX}));
    EXPECT_EQ(ParseValueList("0"), (std::vector<std::int32_t>{0}));
}

TEST(ValueList, RefusesWhatIsNotAListOfValuesSayingWhere) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The last two number cases lie one past each end of the range; the test above accepts the
    // ends themselves.
    const Case cases[] = {
        {"", "no values"},
        {" ,;\n", "no values"},
        {"1 2\n3 x 4", "line 2: 'x' is not a whole number"},
        {"1.5", "'1.5' is not"},
        {"12abc", "'12abc' is not"},
        {"-", "'-' is not"},
        {"+", "'+' is not"},
        {"1\n\n2147483648", "line 3: 2147483648 is beyond the 32-bit range"},
        {"-2147483649", "beyond the 32-bit range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseValueList(c.text);
            // Reached only if the call returned; the failure is recorded and the loop goes on to
            // the next case.
            ADD_FAILURE() << "accepted";
        } catch (const ValueListError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
