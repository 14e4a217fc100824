#pragma once

// The tables of key cases: what a key does to the edit-form text, caret and
// selection. key_rules_test runs every row on the key rules;
// keyboard_test runs a few through the widget.

#include <QString>

#include <ostream>
#include <vector>

#include "numeric_edit/KeyRules.h"
#include "platform/FormatSettings.h"

namespace tessik::testing {

struct Row {
    int precision;
    const char* before;
    int caret;
    int selection;
    const char* key;
    const char* after;
    int caretAfter;
    bool beep;
    int selectionAfter = 0;
};

inline void PrintTo(const Row& r, std::ostream* os) {
    *os << "P" << r.precision << " \"" << r.before << "\" caret " << r.caret << " sel "
        << r.selection << " key " << r.key;
}


// Texts are written with "." and turned into the locale's separator.
inline QString Localised(const char* text) {
    QString s = QString::fromLatin1(text);
    s.replace(u'.', QChar(FormatSettings().DecimalSeparator));
    return s;
}

const Row kPrecision2[] = {
    {2, "12.34", 1, 0, "Delete", "1.34", 1, false},
    {2, "12.34", 2, 0, "Delete", "12.34", 2, true},
    {2, "12.34", 3, 0, "Delete", "12.40", 3, false},
    {2, "12.34", 4, 0, "Delete", "12.30", 4, false},
    {2, "12.34", 5, 0, "Delete", "12.34", 5, true},
    {2, "12.34", 0, 5, "Delete", "0.00", 0, false},
    {2, "12.34", 0, 2, "Delete", "0.34", 0, false},
    {2, "12.34", 1, 2, "Delete", "12.34", 1, true, 2},  // selection kept
    {2, "12.34", 3, 2, "Delete", "12.00", 3, false},
    {2, "5.25", 0, 0, "Delete", "0.25", 0, false},
    {2, "0.25", 0, 0, "Delete", "0.25", 0, true},
    {2, "-5.00", 0, 0, "Delete", "5.00", 0, false},
    {2, "-5.00", 1, 0, "Delete", "0.00", 1, false},
    {2, "12.34", 5, 0, "Backspace", "12.30", 4, false},
    {2, "12.34", 3, 0, "Backspace", "12.34", 3, true},
    {2, "12.34", 2, 0, "Backspace", "1.34", 1, false},
    {2, "12.34", 2, 2, "Backspace", "12.34", 2, true},
    {2, "12.34", 3, 2, "Backspace", "12.00", 3, false},
    {2, "12.34", 0, 0, "Backspace", "12.34", 0, true},
    {2, "12.34", 0, 5, "Backspace", "0.00", 0, true},
    {2, "5.25", 1, 0, "Backspace", "0.25", 0, false},
    {2, "-5.25", 2, 0, "Backspace", "-0.25", 1, false},
    {2, "-5.00", 2, 0, "Backspace", "0.00", 1, false},
    {2, "12.50", 3, 0, "-", "-12.50", 4, false},
    {2, "-12.50", 3, 0, "-", "-12.50", 3, true},
    {2, "0.00", 3, 0, "-", "-0.00", 1, false},
    {2, "12.34", 0, 5, "-", "-0.00", 1, false},
    {2, "-12.50", 3, 0, "+", "12.50", 2, false},
    {2, "-12.50", 0, 0, "+", "12.50", 0, false},
    {2, "12.50", 2, 0, "+", "12.50", 2, true},
    {2, "-0.00", 1, 0, "+", "0.00", 0, false},
    {2, "12.34", 1, 0, ".", "12.34", 3, false},
    {2, "12.34", 3, 0, ",", "12.34", 3, true},
    {2, "12.34", 0, 5, ".", "0.00", 2, false},
    {2, "12.34", 0, 5, "5", "5.00", 1, false},
    {2, "0.00", 0, 0, "5", "5.00", 1, false},
    {2, "0.00", 1, 0, "5", "5.00", 2, false},
    {2, "12.00", 0, 0, "5", "512.00", 1, false},
    {2, "12.00", 2, 0, "5", "125.00", 3, false},
    {2, "12.00", 3, 0, "5", "12.50", 4, false},
    {2, "12.00", 5, 0, "5", "12.00", 5, true},
    {2, "12.34", 3, 2, "5", "12.50", 4, false},
    {2, "123.00", 1, 2, "5", "15.00", 2, false},
    {2, "123.00", 1, 3, "5", "123.00", 1, true},
    {2, "-0.00", 1, 0, "5", "-5.00", 2, false},
    {2, "-12.00", 0, 0, "5", "-12.00", 0, true},
    {2, "-12.34", 0, 6, "5", "5.00", 1, false},
    {2, "123456789012.34", 3, 0, "5", "123456789012.34", 3, true},  // 15 characters
    {2, "0.00", 0, 0, "0", "0.00", 1, false},
    {2, "12.00", 0, 0, "0", "12.00", 0, true},
    {2, "12.00", 1, 0, "0", "102.00", 2, false},
    {2, "-5.00", 1, 0, "0", "-5.00", 1, true},
    {2, "-0.50", 1, 0, "0", "-0.50", 2, false},
    {2, "12.34", 0, 5, "0", "0.00", 0, false},
    {2, "12.00", 3, 0, "0", "12.00", 4, false},
    {2, "12.34", 2, 0, "a", "12.34", 2, true},
    {2, "12.34", 2, 0, "Ctrl+V", "12.34", 2, true},
    {2, "12.34", 2, 0, "Ctrl+C", "12.34", 2, false},
    // Refused like Ctrl+V, as every character the rules do not name.
    {2, "12.34", 2, 0, "Ctrl+X", "12.34", 2, true},
    {2, "12.34", 2, 0, "Ctrl+Z", "12.34", 2, true},
    {2, "12.34", 0, 5, "Ctrl+A", "12.34", 0, true, 5},
    {2, "12.34", 2, 0, " ", "12.34", 2, true},
    // The whole text retyped as it was: the value, 0 after the reset, follows
    // the text back.
    {2, "9.00", 0, 4, "9", "9.00", 1, false},
    {2, "9.00", 0, 4, "-", "-0.00", 1, false},
};

const Row kPrecision0[] = {
    {0, "0", 0, 1, "5", "5", 1, false},
    {0, "0", 1, 0, "5", "5", 1, false},
    {0, "5", 1, 0, "Backspace", "0", 0, false},
    {0, "0", 0, 1, "-", "-0", 1, false},
    {0, "-0", 1, 0, "5", "-5", 2, false},
    {0, "123", 1, 0, ".", "123", 1, true},
    {0, "123", 1, 0, ",", "123", 1, true},
    {0, "12345678901234", 2, 0, "7", "127345678901234", 3, false},  // 14 characters
    {0, "123456789012345", 2, 0, "7", "123456789012345", 2, true},  // 15: the limit
    // Negative numbers are one character longer, so one digit shorter.
    {0, "-12345678901234", 2, 0, "7", "-12345678901234", 2, true},
    {0, "5", 0, 0, "Delete", "0", 0, false},
    {0, "5", 0, 1, "5", "5", 1, false},
    {0, "0", 0, 0, "Delete", "0", 0, true},
    {0, "-5", 0, 0, "Delete", "5", 0, false},
};

// Every row runs in a locale with "." and in one with "," as the decimal
// separator: ".", "," and the locale's own key act alike.
struct LocaleRow {
    Row row;
    TFormatSettings locale;
};

inline void PrintTo(const LocaleRow& r, std::ostream* os) {
    PrintTo(r.row, os);
    *os << " locale '" << static_cast<char>(r.locale.DecimalSeparator) << "'";
}

template <class Rows>
std::vector<LocaleRow> InBothLocales(const Rows& rows) {
    std::vector<LocaleRow> out;
    for (const TFormatSettings locale : {TFormatSettings{u'.', u','}, TFormatSettings{u',', u'.'}})
        for (const Row& r : rows) out.push_back({r, locale});
    return out;
}

// Only the context menu's cut or delete can empty the text. The keys then find
// no first character; those that start from the whole text put 0 back.
struct EmptyRow {
    const char* key;
    const char* after;
    int caretAfter;
    bool beep;
};

inline void PrintTo(const EmptyRow& r, std::ostream* os) { *os << "key " << r.key; }

const EmptyRow kEmptyText[] = {
    {"-", "-0.00", 1, false}, {"+", "", 0, true},          {"0", "0.00", 0, false},
    {"5", "5.00", 1, false},  {".", "0.00", 2, false},      {"Backspace", "0.00", 0, true},
    {"Delete", "", 0, true},
};

}  // namespace tessik::testing
