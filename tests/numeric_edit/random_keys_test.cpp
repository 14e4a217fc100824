// Random key sequences on a focused numeric edit: after every key the text
// must still be the edit form of Value, and the only error ever raised is the
// conversion error of a lone "-" at precision 0, with nothing changed.
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "FormatSettingsGuard.h"
#include "ProbeEdit.h"
#include "numeric_edit/NumberFormat.h"
#include "platform/Exception.h"

namespace tessik {
namespace {

// Keys per precision (a few seconds in all, also under the sanitizers).
constexpr int kKeysPerPrecision = 100000;

using testing::FormatSettingsGuard;
using testing::ProbeWindow;

struct KeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    const char* name;
};

KeyStroke Char(char c) {
    const QString text(QChar::fromLatin1(c));
    Qt::Key key = Qt::Key_unknown;
    if (c >= '0' && c <= '9')
        key = static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
    else if (c == '-')
        key = Qt::Key_Minus;
    else if (c == '+')
        key = Qt::Key_Plus;
    else if (c == '.')
        key = Qt::Key_Period;
    else if (c == ',')
        key = Qt::Key_Comma;
    else if (c == 'x')
        key = Qt::Key_X;
    return {key, Qt::NoModifier, text, "char"};
}

struct State {
    QString text;
    long double value;
    bool modified;
    int selStart;
    int selLength;
    bool operator==(const State&) const = default;
};

std::string Describe(const State& s) {
    std::ostringstream os;
    os << '"' << s.text.toStdString() << "\" value " << static_cast<double>(s.value) << " sel "
       << s.selStart << '+' << s.selLength << (s.modified ? " modified" : "");
    return os.str();
}

// The probe edit's key handler is called directly with a real QKeyEvent: the
// same translation as Qt's delivery, but an error reaches the test without
// crossing Qt's frames.
class RandomKeys : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(fWindow.active);
        ASSERT_TRUE(edit->EditMode());
    }

    State Snapshot() const {
        return {edit->text(), edit->Value(), edit->isModified(), edit->SelStart(),
                edit->SelLength()};
    }

    // The text is the edit form of Value, or the minus zero the minus key
    // leaves on a zero.
    bool WellFormed() const {
        const QString form =
            QString::fromStdU16String(FormatFixed(edit->Value(), edit->Precision(), false));
        if (edit->text() == form) return true;
        return edit->Value() == 0 && edit->text() == QLatin1Char('-') + form;
    }

    // Back into edit mode through a real focus change, as a user would.
    void Refocus() {
        fWindow.next->setFocus(Qt::TabFocusReason);
        edit->setFocus(Qt::TabFocusReason);
    }

    FormatSettingsGuard fLocale{{u'.', u','}};
    ProbeWindow fWindow;
    testing::ProbeEdit* edit = fWindow.edit;
};

TEST_P(RandomKeys, TextStaysTheEditFormOfValue) {
    const int precision = GetParam();
    edit->setPrecision(static_cast<int16_t>(precision));
    std::mt19937 rng(20260 + precision);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    const Qt::Key caretKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End};
    const char signs[] = {'-', '+', '.', ',', 'x'};
    int errors = 0;
    int minusZeros = 0;

    for (int i = 0; i < kKeysPerPrecision; ++i) {
        KeyStroke k;
        const int r = pick(100);
        if (r < 45) {
            k = Char(static_cast<char>('0' + pick(10)));
        } else if (r < 55) {
            k = Char(signs[pick(5)]);
        } else if (r < 63) {
            k = {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), "Backspace"};
        } else if (r < 71) {
            const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier,
                                                  Qt::ControlModifier};
            k = {Qt::Key_Delete, mods[pick(3)], QString(), "Delete"};
        } else if (r < 89) {
            k = {caretKeys[pick(4)], pick(2) ? Qt::ShiftModifier : Qt::NoModifier, QString(),
                 "caret"};
        } else if (r < 95) {
            // A selection as the mouse would make it, the whole text included.
            const int len = static_cast<int>(edit->text().size());
            const int a = pick(len + 1);
            edit->setSelection(a, pick(len - a + 1));
            continue;
        } else if (r < 97) {
            k = {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), "Escape"};
        } else if (r < 98) {
            edit->selectAll();
            continue;
        } else if (r < 99) {
            Refocus();
            ASSERT_TRUE(edit->EditMode());
            continue;
        } else {
            // Return moves the focus on; coming back enters again.
            k = {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), "Return"};
        }

        const State before = Snapshot();
        QKeyEvent e(QEvent::KeyPress, k.key, k.mods, k.text);
        try {
            edit->Key(&e);
        } catch (const EConvertError&) {
            ++errors;
            const State after = Snapshot();
            // Precision 0, and the key removes every digit after the sign:
            // the single digit, or a selection of all of them.
            const bool allDigits = before.selLength == 0 ? before.text.size() == 2
                                                         : before.selStart == 1 &&
                                                               before.selStart + before.selLength ==
                                                                   before.text.size();
            const bool documented = precision == 0 && before.text.startsWith(u'-') && allDigits &&
                                    (k.key == Qt::Key_Delete || k.key == Qt::Key_Backspace);
            ASSERT_TRUE(documented) << "key " << i << " (" << k.name << ") on " << Describe(before);
            ASSERT_EQ(after, before) << "key " << i << " (" << k.name << ") changed "
                                     << Describe(before) << " to " << Describe(after);
            continue;
        } catch (const std::exception& x) {
            FAIL() << "key " << i << " (" << k.name << ") on " << Describe(before)
                   << " raised: " << x.what();
        }
        if (k.key == Qt::Key_Return) {
            ASSERT_FALSE(edit->EditMode());
            Refocus();
        }
        ASSERT_TRUE(edit->EditMode());
        ASSERT_TRUE(WellFormed()) << "key " << i << " (" << k.name << " '" << k.text.toStdString()
                                  << "') turned " << Describe(before) << " into "
                                  << Describe(Snapshot());
        if (edit->text().startsWith(QLatin1String("-0")) && edit->Value() == 0) ++minusZeros;
    }
    // The run did reach the rare states it is meant to cover.
    EXPECT_GT(minusZeros, 0);
    if (precision == 0) {
        EXPECT_GT(errors, 0);
    }
    EXPECT_GT(fWindow.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(Precision, RandomKeys, ::testing::Range(0, 5));

}  // namespace
}  // namespace tessik
