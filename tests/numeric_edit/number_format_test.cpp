/*
 * Compares the texts made by FormatFixed, FormatFixedForMessage and FormatGeneral with literal
 * strings, runs TryStrToFloat and StrToFloat over texts they must accept or refuse, and joins both
 * directions in a final round trip. Neither direction takes the separators as arguments: they come
 * from the global FormatSettings, so a test calls Use before its first conversion and again to
 * change locale. The fixture's guard keeps such a change from reaching the next test. Parsed
 * numbers are compared exactly with long double literals; the round trip also has a check with a
 * tolerance of half a unit in the last decimal.
 */
#include "numeric_edit/NumberFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "platform/Exception.h"
#include "FormatSettingsGuard.h"
#include "platform/FormatSettings.h"

namespace tessik {
namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Renders non-ASCII code units as escapes, not as real UTF-8: U+00A0 comes out as "<U+00A0>". The
// table tests pass both sides through it, so a mismatch prints readably while different code units
// still give different strings.
std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) out += static_cast<char>(c);
        else {  // readable enough for failure messages
            char buf[12];
            std::snprintf(buf, sizeof buf, "<U+%04X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// Every test sets the separators it relies on; the previous ones come back
// after it.
class NumberFormatTest : public ::testing::Test {
protected:
    static void Use(char16_t decimal, char16_t thousand) {
        FormatSettings().DecimalSeparator = decimal;
        FormatSettings().ThousandSeparator = thousand;
    }

private:
    // Constructed with the fixture, before the body can call Use, and destroyed with it, so the
    // restore also happens when a test leaves early on a fatal assertion.
    testing::FormatSettingsGuard fSaved;
};

// One value and precision with the two texts expected for it. The texts are literals for '.' and
// ',', so the rows hold only under those separators.
struct FixedCase {
    long double value;
    int decimals;
    std::u16string display;  // with grouping
    std::u16string edit;     // without
};

TEST_F(NumberFormatTest, FixedFormDisplayAndEdit) {
    Use(u'.', u',');
    const FixedCase cases[] = {
        // The control's table of display and edit forms, without the suffix.
        {1234567.0L, 0, u"1,234,567", u"1234567"},
        {-12.5L, 2, u"-12.50", u"-12.50"},
        {0.0L, 2, u"0.00", u"0.00"},
        {1000000.0L, 0, u"1,000,000", u"1000000"},
        {1234567.891L, 2, u"1,234,567.89", u"1234567.89"},
        {999.999L, 2, u"1,000.00", u"1000.00"},
        {2.5L, 0, u"3", u"3"},
        {-2.5L, 0, u"-3", u"-3"},
        {0.125L, 2, u"0.13", u"0.13"},
        {-0.004L, 2, u"0.00", u"0.00"},
        {1e18L, 2, u"1E18", u"1E18"},
        // Halves go away from zero, judged on the 18 significant digits: the
        // long double nearest 0.015 has 18 digits 0.0150000..., the double
        // nearest it 0.0149999999999999994.
        {0.5L, 0, u"1", u"1"},
        {-0.5L, 0, u"-1", u"-1"},
        {0.015L, 2, u"0.02", u"0.02"},
        {static_cast<long double>(0.015), 2, u"0.01", u"0.01"},
        {1.005L, 2, u"1.01", u"1.01"},
        {-0.005L, 2, u"-0.01", u"-0.01"},
        {0.00005L, 4, u"0.0001", u"0.0001"},
        {0.00004999L, 4, u"0.0000", u"0.0000"},
        // Negative values that round to zero lose the sign; -0 too.
        {-0.4L, 0, u"0", u"0"},
        {-0.0L, 2, u"0.00", u"0.00"},
        {-0.00004L, 4, u"0.0000", u"0.0000"},
        {-LDBL_TRUE_MIN, 1, u"0.0", u"0.0"},
        {LDBL_MIN, 4, u"0.0000", u"0.0000"},
        // Carries through every digit and across a group boundary.
        {99999.5L, 0, u"100,000", u"100000"},
        {9.99995L, 4, u"10.0000", u"10.0000"},
        {-999999.996L, 2, u"-1,000,000.00", u"-1000000.00"},
        // Each precision, grouping only in the integer part.
        {12345.6789L, 4, u"12,345.6789", u"12345.6789"},
        {12345.6789L, 3, u"12,345.679", u"12345.679"},
        {12345.6789L, 1, u"12,345.7", u"12345.7"},
        {-123.0L, 4, u"-123.0000", u"-123.0000"},
        {0.7L, 0, u"1", u"1"},
        {100.0L, 0, u"100", u"100"},
        {1000.0L, 0, u"1,000", u"1000"},
        // Only 18 significant digits count: .375 below 10^18 is dropped.
        {999999999999999999.375L, 2, u"999,999,999,999,999,999.00", u"999999999999999999.00"},
        {999999999999999999.0L, 0, u"999,999,999,999,999,999", u"999999999999999999"},
        {-123456789012345678.0L, 0, u"-123,456,789,012,345,678", u"-123456789012345678"},
        // The general form from a rounded magnitude of 10^18 on.
        {999999999999999999.5L, 0, u"1E18", u"1E18"},  // a tie at 18 digits: to even, up
        {-1e18L, 0, u"-1E18", u"-1E18"},
        {1.5e20L, 2, u"1.5E20", u"1.5E20"},
        {-1234567890123456789012.0L, 2, u"-1.23456789012346E21", u"-1.23456789012346E21"},
        {LDBL_MAX, 2, u"1.18973149535723E4932", u"1.18973149535723E4932"},
        // Infinities and not-a-number.
        {kInf, 2, u"INF", u"INF"},
        {-kInf, 0, u"-INF", u"-INF"},
        {kNaN, 2, u"NAN", u"NAN"},
        {-kNaN, 2, u"NAN", u"NAN"},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << static_cast<double>(c.value)
                                          << " decimals " << c.decimals);
        EXPECT_EQ(Utf8(FormatFixed(c.value, c.decimals, true)), Utf8(c.display));
        EXPECT_EQ(Utf8(FormatFixed(c.value, c.decimals, false)), Utf8(c.edit));
    }
}

TEST_F(NumberFormatTest, FixedFormUsesTheSeparatorsOfTheSettings) {
    Use(u',', u'.');
    EXPECT_EQ(FormatFixed(1234567.891L, 2, true), u"1.234.567,89");
    EXPECT_EQ(FormatFixed(1234567.891L, 2, false), u"1234567,89");
    EXPECT_EQ(FormatFixed(-0.125L, 2, true), u"-0,13");
    // The general form follows the decimal separator but gets no grouping, even when it is asked
    // for with true.
    EXPECT_EQ(FormatFixed(1.5e20L, 2, true), u"1,5E20");
    EXPECT_EQ(FormatFixed(1234567.0L, 0, true), u"1.234.567");  // no decimal separator at all

    // Grouping symbols outside ASCII are one code unit each.
    Use(u'.', u'\u00A0');
    EXPECT_EQ(FormatFixed(1234567.0L, 0, true), u"1\u00A0234\u00A0567");
    Use(u',', u'\u202F');
    EXPECT_EQ(FormatFixed(-9876543.21L, 1, true), u"-9\u202F876\u202F543,2");
    EXPECT_EQ(FormatFixed(-9876543.21L, 1, false), u"-9876543,2");
}

// Two decimals, no grouping, and a sign taken from the value before rounding: -0.001 gives "-0,00"
// where FormatFixed would drop the sign. Negative zero is not below zero, so it still prints
// without one.
TEST_F(NumberFormatTest, MessageFormKeepsTheSignOfNegativeValues) {
    Use(u',', u'.');
    EXPECT_EQ(FormatFixedForMessage(1234567.891L), u"1234567,89");
    EXPECT_EQ(FormatFixedForMessage(-12.5L), u"-12,50");
    EXPECT_EQ(FormatFixedForMessage(-0.001L), u"-0,00");
    EXPECT_EQ(FormatFixedForMessage(0.0L), u"0,00");
    EXPECT_EQ(FormatFixedForMessage(-0.0L), u"0,00");
    EXPECT_EQ(FormatFixedForMessage(kInf), u"INF");
}

// Up to 15 significant digits with trailing zeros dropped, so no precision is passed. The notation
// changes at both ends: 0.0001 is still fixed but 0.00005 becomes "5E-5", and 1E15 is already
// written with an exponent. 9999999999999995 has 16 digits; rounding to 15 carries through all the
// nines and gives "1E16".
TEST_F(NumberFormatTest, GeneralForm) {
    Use(u'.', u',');
    const struct {
        long double value;
        std::u16string text;
    } cases[] = {
        {1234567.5L, u"1234567.5"},
        {0.0L, u"0"},
        {-0.0L, u"0"},
        {0.00005L, u"5E-5"},
        {0.0001L, u"0.0001"},
        {0.001234L, u"0.001234"},
        {1e20L, u"1E20"},
        {-1.5e20L, u"-1.5E20"},
        {1e18L, u"1E18"},
        {0.1L, u"0.1"},
        {static_cast<long double>(1.1), u"1.1"},
        {1.0L / 3, u"0.333333333333333"},
        {-2.0L / 3, u"-0.666666666666667"},
        {123.456L, u"123.456"},
        // Fixed notation up to 15 integer digits, then scientific.
        {123456789012345.0L, u"123456789012345"},
        {100000000000000.0L, u"100000000000000"},
        {1e15L, u"1E15"},
        {9999999999999995.0L, u"1E16"},
        {1234567890123456.0L, u"1.23456789012346E15"},
        // 18 digits first, then 15: ...4549999 becomes ...455 and then ...46.
        {1.2345678901234549999L, u"1.23456789012346"},
        {1e-300L, u"1E-300"},
        {LDBL_TRUE_MIN, u"3.64519953188247E-4951"},
        {-LDBL_MAX, u"-1.18973149535723E4932"},
        {kInf, u"INF"},
        {-kInf, u"-INF"},
        {kNaN, u"NAN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << static_cast<double>(c.value));
        EXPECT_EQ(Utf8(FormatGeneral(c.value)), Utf8(c.text));
    }
    Use(u',', u'.');
    EXPECT_EQ(FormatGeneral(12345.678L), u"12345,678");
    EXPECT_EQ(FormatGeneral(-1.5e-7L), u"-1,5E-7");
}

// Outer spaces, a sign, leading zeros and a missing digit run beside the separator are accepted.
// Even a lone "." counts as zero, while an empty text and a bare sign are refused in the next
// test.
TEST_F(NumberFormatTest, ConversionAcceptsItsNotation) {
    Use(u'.', u',');
    const struct {
        std::u16string text;
        long double value;
    } cases[] = {
        {u"0", 0.0L},
        {u"12.5", 12.5L},
        {u"  12.5  ", 12.5L},
        {u"-12.50", -12.5L},
        {u"+3", 3.0L},
        {u".5", 0.5L},
        {u"5.", 5.0L},
        {u".", 0.0L},
        {u"-.", 0.0L},
        {u"-.00", 0.0L},
        {u"05.00", 5.0L},
        {u"1234567.89", 1234567.89L},
        {u"1E18", 1e18L},
        {u"1.5e20", 1.5e20L},
        {u"-1.5E20", -1.5e20L},
        {u"5E-5", 5e-5L},
        {u"1e+3", 1000.0L},
        {u"2.E1", 20.0L},
        {u"0.1", 0.1L},
        {u"1.18973149535723E4932", 1.18973149535723E4932L},
        {u"000000000000000000000000000001", 1.0L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        // No row expects -1, so a call that returned true without storing a result would fail the
        // comparison, also in the rows that expect zero.
        long double v = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, v));
        // The parse must give the very long double that the literal denotes. -0 and 0 compare
        // equal, so the sign of zero from texts such as "-.00" stays unchecked.
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(StrToFloat(c.text), c.value);
    }
    // Reads back with the decimal separator of the settings.
    Use(u',', u'.');
    EXPECT_EQ(StrToFloat(u"1234567,89"), 1234567.89L);
    EXPECT_EQ(StrToFloat(u"-1,5E20"), -1.5e20L);
}

// Grouping is refused even where it is well placed, as in "1,234", so a display text with groups
// cannot be read back. Range errors are refusals too: LDBL_MAX is about 1.1897E4932, so "1.2E4932"
// overflows although the previous test accepts 1.18973149535723E4932, and "1e-5000" fails instead
// of becoming zero.
TEST_F(NumberFormatTest, ConversionRejectsEverythingElse) {
    Use(u'.', u',');
    const std::u16string rejected[] = {
        u"", u"   ", u"-", u"+", u" - ", u"1,234", u"1.2.3", u"1e", u"1e+", u"E5", u".e5x",
        u"--1", u"+-1", u"1 2", u"1-", u"0x10", u"\t1", u"1\t", u"INF", u"-INF", u"NAN",
        u"inf", u"nan", u"1e5000", u"-1e5000", u"1.2E4932", u"1e-5000",
        u"\uFF11",  // a full-width digit
        u"1\u00A0000",
    };
    for (const std::u16string& text : rejected) {
        SCOPED_TRACE(Utf8(text));
        long double v = 42;
        EXPECT_FALSE(TryStrToFloat(text, v));
        EXPECT_EQ(v, 42) << "a rejected text must leave the result alone";
        EXPECT_THROW(StrToFloat(text), EConvertError);
    }
    // The comma locale: the full stop is now foreign, the comma the separator.
    Use(u',', u'.');
    long double v;
    EXPECT_FALSE(TryStrToFloat(u"1.5", v));
    EXPECT_FALSE(TryStrToFloat(u"1.234,5", v));
}

TEST_F(NumberFormatTest, ConversionErrorQuotesTheText) {
    Use(u'.', u',');
    try {
        StrToFloat(u"12x\u00E9");
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        // The message carries the input as UTF-8 between single quotes, so U+00E9 becomes the two
        // bytes C3 A9.
        EXPECT_EQ(e.Message(), "'12x\xC3\xA9' is not a valid floating point value");
        EXPECT_STREQ(e.what(), e.Message().c_str());
    }
}

TEST_F(NumberFormatTest, EditFormReadsBackToTheRoundedValue) {
    // The edit control relies on this round trip in both locales.
    for (char16_t decimal : {u'.', u','}) {
        Use(decimal, decimal == u'.' ? u',' : u'.');
        for (int n = 0; n <= 4; ++n) {
            // Has more decimals than n reaches, so each n really rounds: n = 2 gives -98765.43 and
            // n = 4 gives -98765.4322.
            const long double v = -98765.4321987L;
            const long double back = StrToFloat(FormatFixed(v, n, false));
            EXPECT_NEAR(static_cast<double>(back), static_cast<double>(v), 0.5 * std::pow(10.0, -n));
            // Formatting the value read back must give the same text again, otherwise repeated
            // conversion could move the number a little each time.
            EXPECT_EQ(FormatFixed(back, n, false), FormatFixed(v, n, false));
        }
        EXPECT_EQ(StrToFloat(FormatFixed(1e18L, 2, false)), 1e18L);
    }
}

}  // namespace
}  // namespace tessik
