// The numeric edit's value, properties, the two text forms and the switch
// between them on real focus changes (offscreen platform).
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FormatSettingsGuard.h"
#include "ProbeEdit.h"
#include "numeric_edit/NumberFormat.h"
#include "numeric_edit/ZelExtEdit.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives; inside tessik it would not be picked up and failure messages would lose the
// quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tessik {
namespace {

using testing::FormatSettingsGuard;
using testing::ProbeEdit;

const QString kCm = QStringLiteral("\u0441\u043C");

// The value the control should hold after it has read its own edit text: the long double for that
// decimal text, not the one first assigned. It parses with the separators in force at the call.
long double ReadBack(const char16_t* text) { return StrToFloat(text); }

// Records the focus events that reach a widget, with their reasons.
class FocusRecorder : public QObject {
public:
    std::vector<std::pair<QEvent::Type, Qt::FocusReason>> events;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            events.emplace_back(e->type(), static_cast<QFocusEvent*>(e)->reason());
        // Returning false lets the event go on to the watched widget, so the recorder observes
        // without changing the behaviour under test.
        return false;
    }
};

// A shown, active top-level window: a plain line edit that takes the first
// focus, then two numeric edits.
class FocusTest : public ::testing::Test {
protected:
    // Leaves the window active with the focus in parking, so a test's first Focus(a) is a real
    // enter. The plain edit is created first because it is meant to take the first focus; without
    // an active window, setFocus would deliver no focus events.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        parking = new QLineEdit(&window);
        a = new TZelExtEdit(&window);
        b = new TZelExtEdit(&window);
        layout->addWidget(parking);
        layout->addWidget(a);
        layout->addWidget(b);
        a->OnEnter = [this] { ++enters; };
        a->OnExit = [this] { ++exits; };
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(parking->hasFocus());
    }

    // Moves the focus and checks that it arrived. ASSERT_TRUE returns from this helper alone, so
    // after a failure here the calling test still runs on.
    void Focus(QWidget* w, Qt::FocusReason r = Qt::TabFocusReason) {
        w->setFocus(r);
        ASSERT_TRUE(w->hasFocus());
    }

    QWidget window;
    QLineEdit* parking = nullptr;
    TZelExtEdit* a = nullptr;
    TZelExtEdit* b = nullptr;
    // Counted by the hooks on a; b leaves both alone, and a test that replaces a hook must count
    // for itself.
    int enters = 0;
    int exits = 0;
};

TEST(NumericEdit, StartsWithItsConstructionValues) {
    TZelExtEdit e;
    EXPECT_EQ(e.text(), "0.00 " + kCm);
    EXPECT_EQ(e.Value(), 0.0L);
    EXPECT_EQ(e.Precision(), 2);
    EXPECT_EQ(e.MaxDigits(), 15);
    EXPECT_EQ(e.CurrencyStr(), kCm);
    EXPECT_TRUE(e.ThousandSep());
    EXPECT_TRUE(e.WantReturns());
    EXPECT_TRUE(e.EscRestore());
    EXPECT_FALSE(e.AllowNegative());
    EXPECT_FALSE(e.EditMode());
    EXPECT_EQ(e.GroupIndex(), 0);
    EXPECT_TRUE(e.OldText().isEmpty());
    EXPECT_EQ(e.Alignment(), TOrvCustomNumericEdit::TAlignment::Right);
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);
}

// One value with the texts for both states and the value that remains once the edit text has been
// read. The strings are UTF-8 and go through QString::fromUtf8.
struct FormRow {
    long double value;
    int16_t precision;
    bool thousandSep;
    const char* currency;
    const char* display;
    const char* edit;
    long double valueWhileEditing;
};

// Entering replaces the value by what the edit text says, and leaving keeps that. With two
// decimals 1234567.891 is untouched in the display form, becomes 1234567.89 on entering and is
// still 1234567.89 after leaving; -0.004 shows "0.00" and so becomes 0.
TEST_F(FocusTest, DisplayAndEditFormsFollowTheFocus) {
    const std::vector<FormRow> rows = {
        {1234567, 0, true, "ms", "1,234,567 ms", "1234567", 1234567},
        {-12.5L, 2, true, "см", "-12.50 см", "-12.50", -12.5L},
        {0, 2, true, "см", "0.00 см", "0.00", 0},
        {1000000, 0, true, " ", "1,000,000  ", "1000000", 1000000},
        {1234567.891L, 2, false, "см", "1234567.89 см", "1234567.89", ReadBack(u"1234567.89")},
        {999.999L, 2, true, "см", "1,000.00 см", "1000.00", 1000},
        {2.5L, 0, true, "ms", "3 ms", "3", 3},
        {-2.5L, 0, true, "ms", "-3 ms", "-3", -3},
        {0.125L, 2, true, "ms", "0.13 ms", "0.13", ReadBack(u"0.13")},
        {-0.004L, 2, true, "ms", "0.00 ms", "0.00", 0},
        {1e18L, 2, true, "см", "1E18 см", "1E18", 1e18L},
        {12.5L, 2, true, "", "12.50 ", "12.50", 12.5L},
    };
    for (const FormRow& row : rows) {
        SCOPED_TRACE(row.display);
        // b is reused: settings first, then the value, then a refresh so
        // that ThousandSep shows too.
        b->setThousandSep(row.thousandSep);
        b->setPrecision(row.precision);
        b->setCurrencyStr(QString::fromUtf8(row.currency));
        b->setValue(row.value);
        b->Update();
        // CurrencyStr follows one fixed space, even when it is empty: "" leaves "12.50 " and " "
        // gives "1,000,000" with two trailing spaces.
        EXPECT_EQ(b->text(), QString::fromUtf8(row.display));
        EXPECT_EQ(b->Value(), row.value) << "display form stores nothing";

        Focus(b);
        EXPECT_TRUE(b->EditMode());
        EXPECT_EQ(b->text(), QString::fromUtf8(row.edit));
        EXPECT_EQ(b->Value(), row.valueWhileEditing);

        Focus(parking);
        EXPECT_FALSE(b->EditMode());
        EXPECT_EQ(b->text(), QString::fromUtf8(row.display));
        EXPECT_EQ(b->Value(), row.valueWhileEditing);

        b->setValue(0);
    }
}

TEST_F(FocusTest, CommaLocaleFormatsAndReadsBackWithItsSeparators) {
    // Must stand before setValue: the control builds its text at the write and reads it back at
    // the enter, and both have to see the comma.
    FormatSettingsGuard locale({u',', u'.'});
    a->setValue(1234567.891L);
    EXPECT_EQ(a->text(), "1.234.567,89 " + kCm);
    Focus(a);
    EXPECT_EQ(a->text(), "1234567,89");
    EXPECT_EQ(a->Value(), 1234567.89L);
    Focus(parking);
    EXPECT_EQ(a->text(), "1.234.567,89 " + kCm);
}

TEST(NumericEdit, WritesThatChangeNothingRefreshNothing) {
    TZelExtEdit e;
    e.setPrecision(0);
    e.setCurrencyStr("ms");
    e.setValue(1234567);
    ASSERT_EQ(e.text(), "1,234,567 ms");
    // ThousandSep only shows from the next refresh, so an unchanged text
    // proves that a write refreshed nothing.
    e.setThousandSep(false);
    EXPECT_EQ(e.text(), "1,234,567 ms");
    e.setPrecision(0);
    e.setValue(1234567);
    // A NaN counts as no change: the old value stays and the text is not refreshed.
    e.setValue(std::numeric_limits<long double>::quiet_NaN());
    e.setCurrencyStr("ms");
    EXPECT_EQ(e.text(), "1,234,567 ms");
    EXPECT_EQ(e.Value(), 1234567.0L);
    e.setCurrencyStr("Ms");  // the comparison is case-sensitive
    EXPECT_EQ(e.text(), "1234567 Ms");
}

TEST(NumericEdit, PrecisionOutOfRangeBecomesTwo) {
    TZelExtEdit e;
    for (int16_t p : {int16_t(5), int16_t(100), int16_t(-1), int16_t(-32768)}) {
        // Puts the control at 0 first, since it may already hold 2 and a write that was simply
        // ignored would then pass.
        e.setPrecision(0);
        e.setPrecision(p);
        EXPECT_EQ(e.Precision(), 2) << p;
        EXPECT_EQ(e.text(), "0.00 " + kCm);
    }
    for (int16_t p : {int16_t(0), int16_t(1), int16_t(3), int16_t(4)}) {
        e.setPrecision(p);
        EXPECT_EQ(e.Precision(), p);
    }
    EXPECT_EQ(e.MaxDigits(), 15) << "no later Precision recomputes it";
}

// In edit mode a write leaves the value that its text denotes, in display mode the full one. With
// 12.5 and Precision 0 the text shows 13 in both modes, but the value stays 12.5 in b and becomes
// 13 in a.
TEST_F(FocusTest, WritesInEditModeRoundTheValueAndInDisplayModeOnlyTheText) {
    b->setValue(3.14159L);
    EXPECT_EQ(b->text(), "3.14 " + kCm);
    EXPECT_EQ(b->Value(), 3.14159L);
    b->setValue(12.5L);
    b->setPrecision(0);
    EXPECT_EQ(b->text(), "13 " + kCm);
    EXPECT_EQ(b->Value(), 12.5L);

    Focus(a);
    a->setValue(3.14159L);
    EXPECT_EQ(a->text(), "3.14");
    EXPECT_EQ(a->Value(), ReadBack(u"3.14"));
    a->setValue(12.5L);
    a->setPrecision(0);
    EXPECT_EQ(a->text(), "13");
    EXPECT_EQ(a->Value(), 13.0L);
}

TEST_F(FocusTest, EnterRoundsTheValueSelectsAllAndExitShowsTheDisplayForm) {
    a->setValue(1.239L);
    QString textSeenByOnEnter;
    // Replaces the hook from SetUp, so it counts the enter itself. It also pins the order inside
    // the enter: the edit text, EditMode and the selection are in place before OnEnter runs.
    a->OnEnter = [&] {
        ++enters;
        textSeenByOnEnter = a->text();
        EXPECT_TRUE(a->EditMode());
        EXPECT_EQ(a->selectedText(), a->text()) << "selected before OnEnter";
    };
    Focus(a);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(textSeenByOnEnter, "1.24");
    EXPECT_EQ(a->text(), "1.24");
    EXPECT_EQ(a->selectedText(), "1.24");
    EXPECT_EQ(a->SelStart(), 0);
    EXPECT_EQ(a->SelLength(), 4);
    EXPECT_EQ(a->OldText(), "1.24");
    EXPECT_EQ(a->Value(), ReadBack(u"1.24"));

    // Leaving never reads the text: whatever reached it is replaced.
    a->QLineEdit::setText("777");
    Focus(b);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(a->EditMode());
    EXPECT_EQ(a->text(), "1.24 " + kCm);
    EXPECT_EQ(a->Value(), ReadBack(u"1.24"));
}

TEST_F(FocusTest, ARefreshToTheSameTextLeavesCaretAndModifiedAlone) {
    a->setValue(12.5L);
    Focus(a);
    a->setSelStart(2);
    a->setModified(true);
    // QLineEdit::setText would move the cursor to the end and clear the modified flag, so both
    // survive only if the refresh skips writing an identical text.
    a->Update();
    a->setCurrencyStr("ms");  // refreshes the edit form, which has no suffix
    EXPECT_EQ(a->text(), "12.50");
    EXPECT_EQ(a->SelStart(), 2);
    EXPECT_TRUE(a->isModified());
}

TEST_F(FocusTest, PopupAndWindowDeactivationAreNoExit) {
    FocusRecorder rec;
    a->installEventFilter(&rec);
    a->setValue(42);
    Focus(a);
    ASSERT_EQ(enters, 1);
    a->setSelStart(1);  // a new enter would select all again

    QMenu menu(&window);
    menu.addAction("Copy");
    menu.popup(window.mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.close();
    QApplication::processEvents();

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Stops recording here, so that the real exit at the end is not part of the list compared
    // below.
    a->removeEventFilter(&rec);

    // The pauses really reached the control, with the reasons that make them
    // pauses.
    const std::vector<std::pair<QEvent::Type, Qt::FocusReason>> expected = {
        {QEvent::FocusIn, Qt::TabFocusReason},
        {QEvent::FocusOut, Qt::PopupFocusReason},
        {QEvent::FocusIn, Qt::PopupFocusReason},
        {QEvent::FocusOut, Qt::ActiveWindowFocusReason},
        {QEvent::FocusIn, Qt::ActiveWindowFocusReason},
    };
    EXPECT_EQ(rec.events, expected);
    // Of the five events the first alone counts as an enter; the two losses and returns leave the
    // text, the counters and the caret as they were.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(a->EditMode());
    EXPECT_EQ(a->text(), "42.00");
    EXPECT_EQ(a->SelLength(), 0);
    EXPECT_EQ(a->SelStart(), 1);

    Focus(b);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(a->text(), "42.00 " + kCm);
}

TEST_F(FocusTest, FocusMovedWhileTheWindowWasInactiveEndsThePause) {
    Focus(a);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Qt only notes b as the window's focus widget for now, so a gets no event and stays in edit
    // mode. Activation gives the focus to b, and a must finish its exit then, otherwise both edits
    // would be in edit mode.
    b->setFocus(Qt::OtherFocusReason);  // no focus events while inactive
    EXPECT_TRUE(a->EditMode());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(b->hasFocus());
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(a->EditMode());
    EXPECT_EQ(a->text(), "0.00 " + kCm);
    EXPECT_TRUE(b->EditMode());
    EXPECT_EQ(b->text(), "0.00");
}

// The first focus arrives with the same ActiveWindowFocusReason that marks the end of a pause, so
// the reason alone cannot decide. A control that was not paused has to treat it as an enter,
// switch to "7.00" and call OnEnter.
TEST(NumericEdit, FirstFocusOfAShownWindowIsARealEnter) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* e = new TZelExtEdit(&window);
    layout->addWidget(e);
    e->setValue(7);
    int enters = 0;
    e->OnEnter = [&] { ++enters; };
    FocusRecorder rec;
    e->installEventFilter(&rec);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    e->removeEventFilter(&rec);
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.front(),
              std::make_pair(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(e->EditMode());
    EXPECT_EQ(e->text(), "7.00");
}

TEST_F(FocusTest, InfinityIsShownButEnteringResetsTheValueAndFails) {
    // Lives on the stack although it has a parent: it is destroyed before the fixture's window and
    // leaves the parent's child list, so it is not deleted twice.
    ProbeEdit p(&window);
    window.layout()->addWidget(&p);
    p.show();
    p.setValue(5);
    // One complete visit leaves "5.00" in OldText, a mark that the failed enter below must not
    // overwrite.
    Focus(&p);
    Focus(parking);
    ASSERT_EQ(p.OldText(), "5.00");
    int pEnters = 0;
    p.OnEnter = [&] { ++pEnters; };

    p.setValue(std::numeric_limits<long double>::infinity());
    EXPECT_EQ(p.text(), "INF " + kCm);
    EXPECT_TRUE(std::isinf(p.Value()));

    try {
        // Sent through the probe so that the exception reaches this try block; Qt does not support
        // exceptions passing through its event delivery.
        p.SendFocusIn(Qt::TabFocusReason);
        FAIL() << "entering with an infinite value must fail";
    } catch (const ZelExtEditError& err) {
        EXPECT_STREQ(err.what(), "\"INF\" is not a valid value");
    }
    // The enter stops partway: the value is reset to zero and the edit form shown with EditMode
    // on, but the selection, the new OldText and the OnEnter call do not happen.
    EXPECT_EQ(p.Value(), 0.0L);
    EXPECT_EQ(p.text(), "0.00");
    EXPECT_EQ(p.OldText(), "5.00");
    EXPECT_FALSE(p.hasSelectedText());
    EXPECT_EQ(pEnters, 0);
    EXPECT_TRUE(p.EditMode());
}

TEST(NumericEdit, NegativeInfinityIsShownWithItsSign) {
    TZelExtEdit e;
    e.setCurrencyStr("ms");
    e.setValue(-std::numeric_limits<long double>::infinity());
    EXPECT_EQ(e.text(), "-INF ms");
}

// Drops the fraction towards zero, then keeps the low 32 bits of the 64-bit integer. 2^32 + 5
// leaves 5; 2^31 has just bit 31 set and reads as INT32_MIN; 2^63 - 1 has all its low bits set and
// reads as -1.
TEST(NumericEdit, AsIntegerTruncatesAndWrapsTo32Bits) {
    const std::vector<std::pair<long double, int32_t>> cases = {
        {2.9L, 2},
        {-2.9L, -2},
        {4294967296.0L + 5, 5},
        {2147483648.0L, INT32_MIN},
        {2147483647.0L, INT32_MAX},
        {-2147483649.0L, INT32_MAX},
        {-9223372036854775808.0L, 0},
        {9223372036854775807.0L, -1},
        {-9223372036854775808.5L, 0},  // truncates to -2^63, which still fits
    };
    TZelExtEdit e;
    for (const auto& [v, expected] : cases) {
        e.setValue(v);
        EXPECT_EQ(e.asInteger(), expected) << static_cast<double>(v);
    }
}

TEST(NumericEdit, AsIntegerFailsBeyond64Bits) {
    TZelExtEdit e;
    // 2^63 and -2^63 - 1 lie one step outside the int64 range. setValue accepts all of these
    // values; the error comes when the integer is asked for.
    for (long double v : {18446744073709551616.0L, 9223372036854775808.0L,
                          -9223372036854775809.0L, std::numeric_limits<long double>::infinity(),
                          -std::numeric_limits<long double>::infinity()}) {
        e.setValue(v);
        EXPECT_THROW((void)e.asInteger(), EInvalidOp) << static_cast<double>(v);
    }
}

// Overflow concerns finite values: 1e400 fits a long double but not a double and throws, whereas
// infinity exists as a double and passes through.
TEST(NumericEdit, AsFloatFailsBeyondTheDoubleRange) {
    TZelExtEdit e;
    e.setValue(1e300L);
    EXPECT_EQ(e.asFloat(), 1e300);
    e.setValue(1e400L);
    EXPECT_THROW((void)e.asFloat(), EOverflow);
    e.setValue(-1e400L);
    EXPECT_THROW((void)e.asFloat(), EOverflow);
    e.setValue(std::numeric_limits<long double>::infinity());
    EXPECT_EQ(e.asFloat(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(e.asExtended(), e.Value());
}

// Reads the stored value, not the shown text: with Precision 0 the display is rounded and has a
// suffix, but asString still gives "1234567.5".
TEST(NumericEdit, AsStringIsTheGeneralFormWhateverThePrecision) {
    TZelExtEdit e;
    e.setCurrencyStr("ms");
    for (int16_t p : {int16_t(0), int16_t(4)}) {
        e.setPrecision(p);
        e.setValue(1234567.5L);
        EXPECT_EQ(e.asString(), "1234567.5");
        e.setValue(0.00005L);
        EXPECT_EQ(e.asString(), "5E-5");
        e.setValue(1e20L);
        EXPECT_EQ(e.asString(), "1E20");
        e.setValue(0);
        EXPECT_EQ(e.asString(), "0");
    }
}

TEST(NumericEdit, SelectionHelpersClamp) {
    TZelExtEdit e;  // "0.00 см": 7 characters
    // Positions clamp to 0 and to the text length, and setting the start leaves nothing selected.
    e.setSelStart(100);
    EXPECT_EQ(e.SelStart(), 7);
    EXPECT_EQ(e.SelLength(), 0);
    e.setSelStart(-3);
    EXPECT_EQ(e.SelStart(), 0);
    e.setSelStart(2);
    // From position 2 just 5 of the 7 characters remain, so 100 becomes 5; a negative length below
    // becomes 0 and leaves the start where it is.
    e.setSelLength(100);
    EXPECT_EQ(e.SelStart(), 2);
    EXPECT_EQ(e.SelLength(), 5);
    EXPECT_EQ(e.selectedText(), "00 " + kCm);
    e.setSelLength(-1);
    EXPECT_EQ(e.SelStart(), 2);
    EXPECT_EQ(e.SelLength(), 0);
}

}  // namespace
}  // namespace tessik
