// The keyboard rules on their own, without a widget: every row of the key
// tables, in a locale with "." and in one with "," as the decimal separator.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FormatSettingsGuard.h"
#include "KeyTables.h"
#include "numeric_edit/KeyRules.h"
#include "numeric_edit/NumberFormat.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tessik {
namespace {

using testing::EmptyRow;
using testing::FormatSettingsGuard;
using testing::InBothLocales;
using testing::Localised;
using testing::Row;

// The control as the rules see it, and what the control does with their
// outcome. The format is pure, as the control's: the value changes only
// through the outcome.
struct Control {
    QString text;
    int selStart = 0;
    int selLength = 0;
    long double value = 0;
    bool modified = false;
    int beeps = 0;
    int precision = 2;

    EditView View() const { return {text, selStart, selLength}; }

    EditForm Form() {
        return {precision, 15, [p = precision](long double v) {
                    return QString::fromStdU16String(FormatFixed(v, p, false));
                }};
    }

    // Key names as the tables write them; anything else is the typed
    // character. Ctrl+C, Return and Escape are the control's, not the rules'.
    void Press(const std::string& key) {
        KeyOutcome out;
        if (key == "Delete")
            out = DeleteKey(View(), Form());
        else
            out = TypeCharacter(View(), Character(key), Form());
        if (out.value) value = *out.value;
        if (out.text) text = *out.text;
        if (out.modified != KeyOutcome::Modified::Keep)
            modified = out.modified == KeyOutcome::Modified::Set;
        if (out.caret) {
            selStart = *out.caret;
            selLength = 0;
        }
        if (out.beep) ++beeps;
    }

    static char16_t Character(const std::string& key) {
        if (key == "Backspace") return kCharBackspace;
        if (key.rfind("Ctrl+", 0) == 0) return static_cast<char16_t>(key.back() - 'A' + 1);
        return static_cast<char16_t>(key.at(0));
    }
};

// The rows of a table whose key the rules decide: Ctrl+C only passes through
// the control, so keyboard_test alone runs its row.
template <std::size_t N>
std::vector<Row> RulesRows(const Row (&table)[N]) {
    std::vector<Row> rows;
    for (const Row& r : table)
        if (std::string(r.key) != "Ctrl+C") rows.push_back(r);
    return rows;
}

void RunRow(const Row& r) {
    const QString before = Localised(r.before);
    const QString after = Localised(r.after);
    Control c{before, r.caret, r.selection, NumberOfText(before), false, 0, r.precision};

    c.Press(r.key);

    EXPECT_EQ(c.text, after);
    EXPECT_EQ(c.selStart, r.caretAfter);
    EXPECT_EQ(c.selLength, r.selectionAfter);
    EXPECT_EQ(c.beeps, r.beep ? 1 : 0);
    // The value is the number shown (a minus zero is 0).
    EXPECT_EQ(c.value, NumberOfText(after));
    EXPECT_EQ(c.modified, after != before);
}

class KeyTable : public ::testing::TestWithParam<testing::LocaleRow> {};

TEST_P(KeyTable, Row) {
    FormatSettingsGuard locale(GetParam().locale);
    RunRow(GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Precision2, KeyTable,
                         ::testing::ValuesIn(InBothLocales(RulesRows(testing::kPrecision2))));
INSTANTIATE_TEST_SUITE_P(Precision0, KeyTable,
                         ::testing::ValuesIn(InBothLocales(RulesRows(testing::kPrecision0))));

// Keys on an empty text, which only the context menu's cut or delete leaves.
class EmptyText : public ::testing::TestWithParam<EmptyRow> {};

TEST_P(EmptyText, KeysStartFromZero) {
    const EmptyRow& r = GetParam();
    FormatSettingsGuard locale({u'.', u','});
    Control c{QString(), 0, 0, 12.34L};
    c.Press(r.key);
    EXPECT_EQ(c.text, r.after);
    EXPECT_EQ(c.selStart, r.caretAfter);
    EXPECT_EQ(c.beeps, r.beep ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, EmptyText, ::testing::ValuesIn(testing::kEmptyText));

// The outcome carries the value the control is to store, and carries one
// exactly when the rules formatted a text: a refused key leaves the value
// alone, and a text brought back unchanged after the whole-text reset still
// restates it (the control may hold a value its text rounds, 9.004 as "9.00").
TEST(KeyOutcomeValue, IsTheNumberOfTheLastTextFormatted) {
    FormatSettingsGuard locale({u'.', u','});
    struct Case {
        const char* text;
        int selStart, selLength;
        const char* key;
        std::optional<long double> value;
    };
    const Case cases[] = {
        {"12.34", 5, 0, "5", std::nullopt},  // C1: after the last decimal, refused
        {"12.34", 0, 0, "x", std::nullopt},  // not a key of the control
        {"1.00", 0, 0, "3", 31.0L},
        {"5.00", 0, 0, "-", -5.0L},
        {"0.00", 0, 0, "-", 0.0L},         // shown as "-0.00", worth 0
        {"9.00", 0, 4, "9", 9.0L},         // reset, then the very text shown
        {"0.00", 0, 4, "Delete", 0.0L},    // D3 on the zero text: no change shown
        {"12.34", 2, 0, "Delete", std::nullopt},  // D2: before the separator
        {"-7.50", 0, 0, "+", 7.5L},
    };
    for (const Case& k : cases) {
        Control c{k.text, k.selStart, k.selLength, 9.004L};
        const KeyOutcome out = k.key == std::string("Delete")
                                   ? DeleteKey(c.View(), c.Form())
                                   : TypeCharacter(c.View(), Control::Character(k.key), c.Form());
        EXPECT_EQ(out.value, k.value) << k.text << " " << k.key;
    }
}

}  // namespace
}  // namespace tessik
