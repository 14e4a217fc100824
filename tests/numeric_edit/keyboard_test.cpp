// Keyboard editing through real key events on a focused control in a shown
// window (offscreen platform): the translation of Qt's key events, the
// commit of the rules' outcome to the widget, and the keys the control
// handles itself. The rules row by row are key_rules_test's.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "FormatSettingsGuard.h"
#include "KeyTables.h"
#include "ProbeEdit.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tessik {
namespace {

using testing::FormatSettingsGuard;
using testing::InBothLocales;
using testing::Localised;
using testing::ProbeWindow;
using testing::Row;

// The probe window, with the host's key events recorded.
class KeyboardFixture : public ProbeWindow {
public:
    KeyboardFixture() {
        edit->OnKeyDown = [this](uint16_t& key, Qt::KeyboardModifiers mods) {
            keyDowns.push_back(key);
            keyDownMods.push_back(mods);
        };
        edit->OnKeyPress = [this](char16_t& key) { keyPresses.push_back(key); };
    }

    // Puts the control into the state a table row starts from. A minus zero
    // cannot come from a Value; it is the text the minus key leaves on a zero.
    void Prepare(int precision, const QString& text, int caret, int selection) {
        edit->setPrecision(static_cast<int16_t>(precision));
        edit->setValue(NumberOfText(text));
        if (edit->text() != text) edit->setText(text);
        if (selection > 0)
            edit->setSelection(caret, selection);
        else
            edit->setCursorPosition(caret);
        edit->setModified(false);
        beeps = 0;
        keyDowns.clear();
        keyPresses.clear();
    }

    // Key names as the tables write them; anything else is the typed character.
    void Press(const std::string& key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        if (key == "Delete")
            QTest::keyClick(edit, Qt::Key_Delete, mods);
        else if (key == "Backspace")
            QTest::keyClick(edit, Qt::Key_Backspace, mods);
        else if (key == "Escape")
            QTest::keyClick(edit, Qt::Key_Escape, mods);
        else if (key == "Return")
            QTest::keyClick(edit, Qt::Key_Return, mods);
        else if (key == "Ctrl+V")
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        else if (key == "Ctrl+C")
            QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        else if (key == "Ctrl+X")
            QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        else if (key == "Ctrl+Z")
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        else if (key == "Ctrl+A")
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        else
            QTest::keyClick(edit, key.at(0), mods);
    }

    // The same key straight into the control's key handler. An exception
    // that crosses Qt's event delivery skips Qt's own clean-up (LeakSanitizer
    // then reports a stale QPointer), so the error cases bypass the delivery.
    void PressDirect(const std::string& key) {
        const bool del = key == "Delete";
        QKeyEvent e(QEvent::KeyPress, del ? Qt::Key_Delete : Qt::Key_Backspace, Qt::NoModifier);
        edit->Key(&e);
    }

    std::vector<uint16_t> keyDowns;
    std::vector<Qt::KeyboardModifiers> keyDownMods;
    std::vector<char16_t> keyPresses;
};

// ---- rows of the key tables through the widget ------------------------------

// For every key of the tables, the first row of each way it can end (text
// changed or not, beep or not, selection kept or not): enough to show that
// each key's Qt event reaches the rules and each kind of outcome reaches the
// widget.
std::vector<Row> WidgetRows() {
    std::set<std::tuple<std::string, bool, bool, bool>> seen;
    std::vector<Row> rows;
    auto pick = [&](const Row& r) {
        const bool changed = std::string(r.before) != r.after;
        if (seen.emplace(r.key, changed, r.beep, r.selectionAfter > 0).second) rows.push_back(r);
    };
    for (const Row& r : testing::kPrecision2) pick(r);
    for (const Row& r : testing::kPrecision0) pick(r);
    return rows;
}

class KeyTable : public ::testing::TestWithParam<testing::LocaleRow> {};

void RunRow(const Row& r) {
    KeyboardFixture f;
    ASSERT_TRUE(f.active);
    ASSERT_TRUE(f.edit->EditMode());
    const QString before = Localised(r.before);
    const QString after = Localised(r.after);
    f.Prepare(r.precision, before, r.caret, r.selection);
    ASSERT_EQ(f.edit->text(), before);
    ASSERT_EQ(f.edit->SelStart(), r.caret);
    ASSERT_EQ(f.edit->SelLength(), r.selection);

    f.Press(r.key);

    EXPECT_EQ(f.edit->text(), after);
    EXPECT_EQ(f.edit->SelStart(), r.caretAfter);
    EXPECT_EQ(f.edit->SelLength(), r.selectionAfter);
    EXPECT_EQ(f.beeps, r.beep ? 1 : 0);  // the refusal of the edit itself is silent
    // The value is the number shown (a minus zero is 0).
    EXPECT_EQ(f.edit->Value(), NumberOfText(after));
    EXPECT_EQ(f.edit->isModified(), after != before);
    // The host hears only Ctrl+C of these keys.
    if (r.key == std::string("Ctrl+C"))
        EXPECT_EQ(f.keyPresses, std::vector<char16_t>{3});
    else
        EXPECT_TRUE(f.keyPresses.empty());
}

TEST_P(KeyTable, Row) {
    FormatSettingsGuard locale(GetParam().locale);
    RunRow(GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Widget, KeyTable, ::testing::ValuesIn(InBothLocales(WidgetRows())));

// ---- the conversion error ----------------------------------------------------

struct FailingRow {
    const char* before;
    int caret;
    int selection;
    const char* key;
};

void PrintTo(const FailingRow& r, std::ostream* os) {
    *os << '"' << r.before << "\" caret " << r.caret << " sel " << r.selection << " key " << r.key;
}

// At precision 0 deleting the single digit of a negative number leaves "-",
// which is no number: the error leaves the control exactly as it was.
class ConversionError : public ::testing::TestWithParam<FailingRow> {};

TEST_P(ConversionError, PropagatesWithTheStateIntact) {
    const FailingRow& r = GetParam();
    KeyboardFixture f;
    ASSERT_TRUE(f.active);
    f.Prepare(0, r.before, r.caret, r.selection);
    const long double value = f.edit->Value();

    EXPECT_THROW(f.PressDirect(r.key), EConvertError);

    EXPECT_EQ(f.edit->text(), QString::fromLatin1(r.before));
    EXPECT_EQ(f.edit->Value(), value);
    EXPECT_FALSE(f.edit->isModified());
    EXPECT_EQ(f.edit->SelStart(), r.caret);
    EXPECT_EQ(f.edit->SelLength(), r.selection);
    EXPECT_EQ(f.beeps, 0);

    // The control goes on working from the same text.
    f.edit->setCursorPosition(0);
    f.Press("+");
    EXPECT_EQ(f.edit->text(), QString::fromLatin1(r.before).mid(1));
}

INSTANTIATE_TEST_SUITE_P(
    Precision0, ConversionError,
    ::testing::Values(FailingRow{"-5", 2, 0, "Backspace"}, FailingRow{"-5", 1, 0, "Delete"},
                    FailingRow{"-5", 1, 1, "Delete"}, FailingRow{"-5", 1, 1, "Backspace"},
                    FailingRow{"-7", 1, 0, "Delete"},
                    // All digits of a longer number selected: the same lone "-".
                    FailingRow{"-25", 1, 2, "Delete"}, FailingRow{"-25", 1, 2, "Backspace"}));

// ---- Escape and Return -----------------------------------------------------

// The focus arrived on 12.00, then the user typed 7.50 and put the caret at 2.
class EscapeReturn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.active);
        f.edit->clearFocus();
        f.edit->setValue(12);
        f.edit->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(f.edit->OldText(), "12.00");
        for (const char* k : {"7", ".", "5"}) f.Press(k);
        f.edit->setCursorPosition(2);
        ASSERT_EQ(f.edit->text(), "7.50");
        ASSERT_TRUE(f.edit->isModified());
        f.beeps = 0;
        f.keyPresses.clear();
    }
    KeyboardFixture f;
};

TEST_F(EscapeReturn, EscapeRestoresTheEnteredText) {
    f.Press("Escape");
    EXPECT_EQ(f.edit->text(), "12.00");
    EXPECT_EQ(f.edit->SelStart(), 2);
    EXPECT_EQ(f.edit->Value(), 12);
    EXPECT_FALSE(f.edit->isModified());
    EXPECT_EQ(f.keyPresses, std::vector<char16_t>{27});
    EXPECT_EQ(f.beeps, 0);
}

TEST_F(EscapeReturn, EscapeWithoutRestoreOnlyReachesTheHost) {
    f.edit->setEscRestore(false);
    f.Press("Escape");
    EXPECT_EQ(f.edit->text(), "7.50");
    EXPECT_EQ(f.edit->SelStart(), 2);
    EXPECT_TRUE(f.edit->isModified());
    EXPECT_EQ(f.keyPresses, std::vector<char16_t>{27});
    EXPECT_EQ(f.beeps, 0);
}

TEST_F(EscapeReturn, ReturnMovesTheFocusOnLikeTab) {
    f.Press("Return");
    EXPECT_TRUE(f.next->hasFocus());
    EXPECT_FALSE(f.edit->EditMode());
    EXPECT_EQ(f.edit->Value(), 7.5);
    EXPECT_EQ(f.edit->text(), QStringLiteral("7.50 \u0441\u043C"));
    EXPECT_EQ(f.keyPresses, std::vector<char16_t>{0});  // the host sees it consumed
    EXPECT_EQ(f.beeps, 0);
}

TEST_F(EscapeReturn, ReturnWithoutWantReturnsReachesHostAndEdit) {
    f.edit->setWantReturns(false);
    f.Press("Return");
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.edit->text(), "7.50");  // the edit takes no character but digits
    EXPECT_EQ(f.edit->SelStart(), 2);
    EXPECT_EQ(f.keyPresses, std::vector<char16_t>{13});
    EXPECT_EQ(f.beeps, 0);
}

TEST_F(EscapeReturn, TabStaysWithTheFocusChain) {
    QTest::keyClick(f.edit, Qt::Key_Tab);
    EXPECT_TRUE(f.next->hasFocus());
    EXPECT_TRUE(f.keyPresses.empty());
    EXPECT_EQ(f.beeps, 0);
}

// ---- the rest of the key mapping -------------------------------------------

TEST(KeyMapping, ShiftAndCtrlDeleteActAsDeleteAndNeverCut) {
    for (const Qt::KeyboardModifiers mods :
         {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        KeyboardFixture f;
        ASSERT_TRUE(f.active);
        QGuiApplication::clipboard()->setText("untouched");
        f.Prepare(2, "123.00", 0, 2);
        f.Press("Delete", mods);
        EXPECT_EQ(f.edit->text(), "3.00");
        EXPECT_EQ(f.edit->SelStart(), 0);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
        // The host sees the modifier key go down, then the consumed Delete
        // with the shift state as it came.
        const uint16_t modifierKey = mods == Qt::ShiftModifier ? 16 : 17;
        EXPECT_EQ(f.keyDowns, (std::vector<uint16_t>{modifierKey, 0}));
        ASSERT_EQ(f.keyDownMods.size(), 2u);
        EXPECT_EQ(f.keyDownMods[1], mods);
    }
}

TEST(KeyMapping, CaretKeysMoveAndSelectThroughTheBaseEdit) {
    KeyboardFixture f;
    ASSERT_TRUE(f.active);
    f.Prepare(2, "123.45", 4, 0);
    QTest::keyClick(f.edit, Qt::Key_Home);
    EXPECT_EQ(f.edit->SelStart(), 0);
    QTest::keyClick(f.edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(f.edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->SelLength(), 2);
    f.Press("9");  // replaces the selected integer digits
    EXPECT_EQ(f.edit->text(), "93.45");
    EXPECT_EQ(f.edit->SelStart(), 1);
    QTest::keyClick(f.edit, Qt::Key_End);
    QTest::keyClick(f.edit, Qt::Key_Home, Qt::ShiftModifier);
    f.Press("5");  // the whole text, as after focus entry
    EXPECT_EQ(f.edit->text(), "5.00");
    // Host events see every key unchanged, as virtual-key codes (16: Shift).
    EXPECT_EQ(f.keyDowns, (std::vector<uint16_t>{36, 16, 39, 16, 39, '9', 35, 16, 36, '5'}));
    EXPECT_EQ(f.beeps, 0);
}

TEST(KeyMapping, HostClearingACaretKeyKeepsTheCaret) {
    KeyboardFixture f;
    ASSERT_TRUE(f.active);
    f.Prepare(2, "123.45", 4, 0);
    f.edit->OnKeyDown = [](uint16_t& key, Qt::KeyboardModifiers) { key = 0; };
    QTest::keyClick(f.edit, Qt::Key_Left);
    EXPECT_EQ(f.edit->SelStart(), 4);
}

TEST(KeyMapping, ReadOnlyIgnoresEverythingButCopy) {
    KeyboardFixture f;
    ASSERT_TRUE(f.active);
    f.Prepare(2, "12.34", 1, 0);
    f.edit->setReadOnly(true);
    for (const char* k : {"5", "0", "Delete", "Backspace", "-", "+", ".", "a", "Escape", "Return",
                          "Ctrl+V", "Ctrl+X"}) {
        f.Press(k);
        EXPECT_EQ(f.edit->text(), "12.34") << k;
        EXPECT_EQ(f.edit->SelStart(), 1) << k;
    }
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.beeps, 0);
    EXPECT_TRUE(f.keyDowns.empty());
    EXPECT_TRUE(f.keyPresses.empty());
    EXPECT_FALSE(f.edit->isModified());

    f.edit->setSelection(0, 2);
    QGuiApplication::clipboard()->setText("x");
    f.Press("Ctrl+C");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "12");
    EXPECT_EQ(f.keyPresses, std::vector<char16_t>{3});
}

TEST(KeyMapping, CtrlCCopiesAndTheHostSeesIt) {
    KeyboardFixture f;
    ASSERT_TRUE(f.active);
    f.Prepare(2, "12.34", 3, 2);
    f.Press("Ctrl+C");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "34");
    EXPECT_EQ(f.edit->text(), "12.34");
    EXPECT_EQ(f.edit->SelLength(), 2);
    EXPECT_EQ(f.keyPresses, std::vector<char16_t>{3});

    // A host that clears the character stops the copy.
    QGuiApplication::clipboard()->setText("x");
    f.edit->OnKeyPress = [](char16_t& key) { key = 0; };
    f.Press("Ctrl+C");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "x");
}

// The base edit's own editing keys never reach it: no paste, cut or undo.
TEST(KeyMapping, ClipboardAndUndoKeysNeverEdit) {
    KeyboardFixture f;
    ASSERT_TRUE(f.active);
    f.Prepare(2, "12.34", 0, 0);
    f.Press("7");  // something to undo
    ASSERT_EQ(f.edit->text(), "712.34");
    QGuiApplication::clipboard()->setText("99");
    f.edit->setSelection(0, 2);
    f.beeps = 0;
    QTest::keyClick(f.edit, Qt::Key_Insert, Qt::ShiftModifier);    // paste on most platforms
    QTest::keyClick(f.edit, Qt::Key_Insert, Qt::ControlModifier);  // copy on most platforms
    EXPECT_EQ(f.beeps, 0);
    for (const char* k : {"Ctrl+V", "Ctrl+X", "Ctrl+Z"}) f.Press(k);
    QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.edit->text(), "712.34");
    EXPECT_EQ(f.edit->SelLength(), 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "99");
    EXPECT_EQ(f.beeps, 4);
}

TEST(KeyMapping, TheLocalesOwnSeparatorKey) {
    FormatSettingsGuard locale({u'\u066B', u'\u066C'});  // Arabic decimal and thousands
    {
        KeyboardFixture f;
        ASSERT_TRUE(f.active);
        const QString text = QStringLiteral("12\u066B34");
        f.Prepare(2, text, 1, 0);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u066B"));
        QApplication::sendEvent(f.edit, &press);
        EXPECT_EQ(f.edit->SelStart(), 3);
        for (const char* k : {".", ","}) {  // among the decimals: refused
            f.Press(k);
            EXPECT_EQ(f.edit->SelStart(), 3);
        }
        EXPECT_EQ(f.edit->text(), text);
        EXPECT_EQ(f.beeps, 2);
    }
}

}  // namespace
}  // namespace tessik
