/*
 * Drives the TForm2 window through simulated clicks and keys, and compares what it then shows with
 * values and sort results worked out apart from it. The fixture seeds the program's generator with
 * kSeed, shows a fresh form and collects reported errors in a string list instead of letting them
 * reach the previous reporter. A typical test draws a list through the Generate button, sorts it
 * through the Sort button, then holds the form's list, list boxes and result edits against
 * DrawValues and SortWithEngine. Expected draws start at kSeed, so a test that draws more than
 * once either reseeds or accounts for the continued sequence.
 */
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "ValueLists.h"
#include "app/MainForm.h"
#include "app/MemoryGuard.h"
#include "app/Randomize.h"
#include "platform/ErrorBoundary.h"

// Readable failure output for Qt strings and string lists.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace tessik;
using namespace tessik::program;

namespace {

// The value itself does not matter, but the form and DrawValues must start from the same one or
// their sequences differ.
constexpr uint32_t kSeed = 0x1234ABCDu;
// One more than the largest int32_t. With kTwo32 it builds counts and ranges that do not fit 32
// bits; long double holds them exactly, as the edits' values are long double too.
constexpr long double kTwo31 = 2147483648.0L;
constexpr long double kTwo32 = 4294967296.0L;

// What Generate must draw, and the same sort done apart from the window.
using tessik::testing::DrawValues;
using tessik::testing::SortRun;
using tessik::testing::SortWithEngine;

// The listing a box should show for these values: one decimal number a line, cut off at
// kMaxListedLines. A list of 10,002 values therefore gives 10,001 lines, while the list itself
// keeps the last value.
QStringList Lines(const std::vector<int32_t>& values) {
    QStringList lines;
    for (std::size_t i = 0; i < values.size() && i < TForm2::kMaxListedLines; ++i)
        lines.append(QString::number(values[i]));
    return lines;
}

// Builds a new form for each test, so no list, edit value or listing carries over from one test to
// the next. The generator, the error reporter and the memory source outlive the form, which is why
// SetUp and TearDown set them explicitly.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Errors land in the list, so a test can count them and read their text. The reporter
        // captures this fixture, so the old one must be back in place before the fixture is
        // destroyed.
        previousReporter =
            SetErrorReporter([this](const std::string& m) { errors << QString::fromStdString(m); });
        Generator().setState(kSeed);
        form = std::make_unique<TForm2>();
        form->show();
        // Clicks and geometry checks need a window that is really on screen and laid out; a fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override {
        // The form goes first, while the collecting reporter is still installed, so an error
        // during its destruction would still end up in this fixture.
        form.reset();
        SetErrorReporter(previousReporter);
        // Tests install sources that refer to their own local variables. Those are gone by now, so
        // the source must not stay for the next test.
        SetAvailableMemorySource({});
    }

    // Both edits are written on each call, so a range set by an earlier call does not linger:
    // without a second argument it is 10,000,000 again. The click then takes the same path as a
    // user's.
    void Generate(long double count, long double range = 10000000) {
        form->edtGenerateCount->setValue(count);
        form->edtGenerateRange->setValue(range);
        QTest::mouseClick(form->btnGenerate, Qt::LeftButton);
    }

    // The check box is clicked only when its state differs, since a click toggles it. The
    // assertion below leaves just this helper when it fails, not the calling test.
    void Sort(bool ascending = true) {
        if (form->chbAscending->isChecked() != ascending)
            QTest::mouseClick(form->chbAscending, Qt::LeftButton);
        ASSERT_EQ(form->chbAscending->isChecked(), ascending);
        QTest::mouseClick(form->btnSort, Qt::LeftButton);
    }

    // Reads the form's own linked list from First() until Next() gives null, so the order seen is
    // that of the links and not that of a list box.
    std::vector<int32_t> ListValues() const {
        std::vector<int32_t> v;
        for (auto* p = form->List().First(); p; p = p->Next()) v.push_back(p->Data()->Value());
        return v;
    }

    // Compares the counts in the edits, the order of the list and the listing in ListBox2 with the
    // separate run. The run must have started from the same values in the same order, because the
    // numbers of comparisons and moves depend on the input order.
    void ExpectResults(const SortRun& run) {
        EXPECT_EQ(form->edtComparesCount->Value(), run.comparisons);
        EXPECT_EQ(form->edtMovesCount->Value(), static_cast<long double>(run.moves));
        EXPECT_EQ(form->edtDataCount->Value(), run.dataCount);
        EXPECT_EQ(ListValues(), run.sorted);
        EXPECT_EQ(form->ListBox2->Items(), Lines(run.sorted));
    }

    std::unique_ptr<TForm2> form;
    QStringList errors;
    ErrorReporter previousReporter;
};

// The widgets sit inside splitters and panels, where pos() is relative to the parent; mapping the
// top left corner gives form coordinates that can be compared across columns.
QPoint PosInForm(const QWidget* w, const QWidget* form) { return w->mapTo(form, QPoint(0, 0)); }

TEST_F(MainFormTest, LayoutIsAsDesigned) {
    EXPECT_EQ(form->windowTitle(), "Tessik sort - linked list sort");
    EXPECT_EQ(form->size(), QSize(834, 586));
    EXPECT_EQ(form->font().pointSize(), 8);
    // Without the font installed, the system substitutes another family, so the name is checked
    // only where it can hold.
    if (QFontDatabase::families().contains("Tahoma")) {
        EXPECT_EQ(form->font().family(), "Tahoma");
    }

    struct Column {
        const QWidget* w;
        int left, width;
    };
    // The columns adjoin without gaps and fill the 834 pixels: 0 + 287 = 287, + 12 = 299, + 177 =
    // 476, + 12 = 488, + 346 = 834. Changing one width shifts each column to its right.
    const Column columns[] = {{form->ListBox1, 0, 287},
                              {form->Splitter1, 287, 12},
                              {form->Panel1, 299, 177},
                              {form->Splitter2, 476, 12},
                              {form->ListBox2, 488, 346}};
    for (const Column& c : columns) {
        SCOPED_TRACE(c.w->objectName().toStdString() + std::to_string(c.left));
        EXPECT_EQ(PosInForm(c.w, form.get()), QPoint(c.left, 0));
        EXPECT_EQ(c.w->size(), QSize(c.width, 586));
    }
    // Dragging a splitter handle must not be able to shrink a column to nothing.
    EXPECT_FALSE(form->Splitters()->childrenCollapsible());

    struct Child {
        const QWidget* w;
        QRect rect;
        QString caption;
    };
    // The rectangles are relative to Panel1, which is why the loop also checks the parent. The
    // empty captions of the edits are placeholders and are not compared; their text is checked in
    // the next table.
    const Child children[] = {
        {form->lblGenerateCount, {13, 19, 29, 13}, "Count"},
        {form->edtGenerateCount, {71, 16, 90, 21}, ""},
        {form->lbaGenerateRange, {13, 46, 31, 13}, "Range"},
        {form->edtGenerateRange, {71, 43, 90, 21}, ""},
        {form->btnGenerate, {47, 70, 89, 25}, "Generate"},
        {form->chbAscending, {6, 154, 148, 17}, "Ascending"},
        {form->btnSort, {47, 177, 89, 25}, "Sort"},
        {form->lblCompares, {13, 211, 48, 13}, "Compares"},
        {form->edtComparesCount, {71, 208, 90, 21}, ""},
        {form->lblMoves, {13, 238, 31, 13}, "Moves"},
        {form->edtMovesCount, {71, 235, 90, 21}, ""},
        {form->lblDuration, {13, 286, 41, 13}, "Duration"},
        {form->edtDuration, {71, 283, 90, 21}, ""},
        {form->lblDataCount, {13, 313, 53, 13}, "Data count"},
        {form->edtDataCount, {71, 310, 90, 21}, ""},
    };
    for (const Child& c : children) {
        SCOPED_TRACE(c.w->objectName().toStdString());
        EXPECT_EQ(c.w->parentWidget(), form->Panel1);
        if (auto* label = qobject_cast<const QLabel*>(c.w)) {
            // A label is as wide as its caption needs, at least the width
            // it was drawn with.
            EXPECT_EQ(label->text(), c.caption);
            EXPECT_EQ(label->pos(), c.rect.topLeft());
            EXPECT_EQ(label->height(), c.rect.height());
            EXPECT_GE(label->width(), c.rect.width());
            EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        } else {
            EXPECT_EQ(c.w->geometry(), c.rect);
            // A check box is a QAbstractButton as well, so this covers the caption of chbAscending
            // along with the two push buttons.
            if (auto* b = qobject_cast<const QAbstractButton*>(c.w)) {
                EXPECT_EQ(b->text(), c.caption);
            }
        }
    }
    EXPECT_TRUE(form->chbAscending->isChecked());

    struct Edit {
        const TZelExtEdit* e;
        long double value;
        QString currency, text;
    };
    // The text is the value with thousand separators, one space, then the currency string. A
    // currency of one space therefore ends the text in two spaces, while "ms" gives "10 ms".
    const Edit edits[] = {
        {form->edtGenerateCount, 1000000, " ", "1,000,000  "},
        {form->edtGenerateRange, 10000000, " ", "10,000,000  "},
        {form->edtComparesCount, 10, " ", "10  "},
        {form->edtMovesCount, 10, " ", "10  "},
        {form->edtDuration, 10, "ms", "10 ms"},
        {form->edtDataCount, 10, " ", "10  "},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.e->objectName().toStdString());
        EXPECT_EQ(e.e->Value(), e.value);
        EXPECT_EQ(e.e->CurrencyStr(), e.currency);
        EXPECT_EQ(e.e->text(), e.text);
        EXPECT_EQ(e.e->Precision(), 0);
        EXPECT_TRUE(e.e->ThousandSep());
        EXPECT_TRUE(e.e->WantReturns());
        EXPECT_TRUE(e.e->EscRestore());
        EXPECT_EQ(e.e->GroupIndex(), 0);
        EXPECT_FALSE(e.e->AllowNegative());
        EXPECT_FALSE(e.e->isReadOnly());
    }

    // A wider window widens ListBox2 alone.
    form->resize(1034, 600);
    // Lets the pending resize and layout events run before sizes are read. The 200 extra pixels go
    // to ListBox2: 346 + 200 = 546.
    QApplication::processEvents();
    EXPECT_EQ(form->ListBox1->size(), QSize(287, 600));
    EXPECT_EQ(form->Panel1->size(), QSize(177, 600));
    EXPECT_EQ(form->ListBox2->size(), QSize(546, 600));
}

TEST_F(MainFormTest, ListBoxesHaveUniformLinesOf13Pixels) {
    Generate(5);
    for (const TListBox* box : {form->ListBox1, form->ListBox2})
        EXPECT_TRUE(box->uniformItemSizes());
    // Fatal, because the next line asks for the rectangle of row 1, which must exist.
    ASSERT_EQ(form->ListBox1->Count(), 5);
    EXPECT_EQ(form->ListBox1->visualRect(form->ListBox1->model()->index(1, 0)).height(), 13);
}

TEST_F(MainFormTest, GenerateListsTheDrawnValuesUpTo10001Lines) {
    // The smallest list, a list that just fills the box, and one value more than the box shows.
    for (int count : {1, 10001, 10002}) {
        SCOPED_TRACE(count);
        // Without reseeding, the second pass would continue the sequence of the first and no
        // longer match a draw that starts at kSeed.
        Generator().setState(kSeed);
        Generate(count);
        const std::vector<int32_t> expected = DrawValues(kSeed, count, 10000000);
        EXPECT_EQ(ListValues(), expected);
        EXPECT_EQ(form->ListBox1->Count(), std::min(count, 10001));
        EXPECT_EQ(form->ListBox1->Items(), Lines(expected));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, CountOfZeroOrLessEmptiesListAndBox) {
    // Each pass first draws and sorts 50 values, so that there is a list, a listing and results
    // which the empty Generate could disturb.
    for (long double count : {0.0L, -5.0L}) {
        SCOPED_TRACE(static_cast<double>(count));
        Generate(50);
        Sort();
        ASSERT_EQ(form->ListBox2->Count(), 50);
        const long double compares = form->edtComparesCount->Value();

        Generate(count);
        EXPECT_EQ(form->List().First(), nullptr);
        EXPECT_EQ(form->ListBox1->Count(), 0);
        // Generate leaves the results and the sorted listing alone.
        EXPECT_EQ(form->ListBox2->Count(), 50);
        EXPECT_EQ(form->edtComparesCount->Value(), compares);

        Sort();
        // An empty input gives the reference run, so the zeros written by Sort replace the counts
        // kept from the 50 values.
        ExpectResults(SortWithEngine({}, true));
        EXPECT_EQ(form->edtComparesCount->Value(), 0);
        EXPECT_EQ(form->edtMovesCount->Value(), 0);
        EXPECT_EQ(form->ListBox2->Count(), 0);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, CountAndRangeGoThroughThe32BitConversion) {
    // The fields drawn and rangeUsed hold what count and range become once only their low 32 bits
    // are kept, the count read as signed and the range as unsigned. For example, 2^32 + 3 leaves
    // 3, while 2^31 becomes -2147483648 and draws nothing.
    struct Case {
        long double count, range;
        int drawn;
        uint32_t rangeUsed;
    };
    const Case cases[] = {
        {5, 0, 5, 0},                          // range 0: all zero
        {5, 1, 5, 1},                          // range 1: all zero
        {kTwo32 + 3, 100, 3, 100},             // the count wraps to 3
        {kTwo31, 100, 0, 0},                   // the count wraps negative: nothing drawn
        {kTwo32, 100, 0, 0},                   // the count wraps to 0
        {50, kTwo32 + 7, 50, 7},               // the range wraps to 7
        {2000, kTwo32 - 1, 2000, 0xFFFFFFFFu}  // taken unsigned: negative values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.count));
        SCOPED_TRACE(static_cast<double>(c.range));
        Generator().setState(kSeed);
        Generate(c.count, c.range);
        const std::vector<int32_t> expected = DrawValues(kSeed, c.drawn, c.rangeUsed);
        EXPECT_EQ(ListValues(), expected);
        EXPECT_EQ(form->ListBox1->Items(), Lines(expected));
        if (c.rangeUsed <= 1) {
            for (int32_t v : expected) EXPECT_EQ(v, 0);
        }
        // Makes sure that the case does what it is there for: with nearly the full unsigned range,
        // some of the 2000 draws lie at 2^31 or above and read as negative int32_t values.
        if (c.rangeUsed == 0xFFFFFFFFu) {
            EXPECT_TRUE(
                std::any_of(expected.begin(), expected.end(), [](int32_t v) { return v < 0; }));
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, SortMatchesTheEngineOnTheSameValuesBothWays) {
    // More values than a list box shows, so the listings are compared in their cut form while
    // ListValues covers the whole list.
    Generate(20000, 1000000);
    const QStringList drawnListing = form->ListBox1->Items();
    std::vector<int32_t> values = ListValues();

    // The sequence gives four kinds of input: the drawn order, an ascending list to be turned
    // round, a descending list already in the wanted order, and a descending list to be turned
    // round.
    for (bool ascending : {true, false, false, true}) {
        SCOPED_TRACE(ascending);
        // The reference run must be made before the click, from the values the list holds at that
        // moment.
        const SortRun expected = SortWithEngine(values, ascending);
        Sort(ascending);
        ExpectResults(expected);
        // Checks the reference itself, so that form and engine cannot pass by agreeing on a wrong
        // order.
        EXPECT_TRUE(
            std::is_sorted(expected.sorted.begin(), expected.sorted.end(),
                           [&](int32_t a, int32_t b) { return ascending ? a < b : a > b; }));
        // The time varies from run to run, so only its form is checked: whole milliseconds, not
        // negative, and under a generous minute.
        const long double ms = form->edtDuration->Value();
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 60000);
        EXPECT_EQ(ms, std::trunc(ms));
        EXPECT_TRUE(form->edtDuration->text().endsWith(" ms"));
        // Sort never touches the listing of the drawn order.
        EXPECT_EQ(form->ListBox1->Items(), drawnListing);
        // The next Sort (no Generate between) sorts what this one left.
        values = ListValues();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, SortBeforeAnyGenerateSortsTheEmptyList) {
    Sort();
    ExpectResults(SortWithEngine({}, true));
    // The edits of a new form show 10, so a zero here proves that Sort wrote its result even for
    // an empty list.
    EXPECT_EQ(form->edtComparesCount->Value(), 0);
    EXPECT_EQ(form->edtMovesCount->Value(), 0);
    EXPECT_EQ(form->ListBox1->Count(), 0);
    EXPECT_EQ(form->ListBox2->Count(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, TwoGeneratesContinueOneSequence) {
    Generate(1000);
    const std::vector<int32_t> first = ListValues();
    Generate(1000);
    const std::vector<int32_t> second = ListValues();
    EXPECT_NE(first, second);
    // One draw of 2000 values from the seed must split into the two lists, which shows that
    // Generate neither reseeds nor uses up extra values between the clicks.
    const std::vector<int32_t> both = DrawValues(kSeed, 2000, 10000000);
    EXPECT_EQ(first, std::vector<int32_t>(both.begin(), both.begin() + 1000));
    EXPECT_EQ(second, std::vector<int32_t>(both.begin() + 1000, both.end()));
}

TEST_F(MainFormTest, MemoryGuardRefusesACountThatCannotFit) {
    const uint64_t perValue = BytesPerListValue();

    // Exactly enough passes; one byte less does not. What the core's arena
    // already holds once the list is released counts as available.
    constexpr uint64_t kCount = 200000;
    // Releases whatever list there is, so that the spare bytes read next are what the arena holds
    // with no list in use.
    Generate(0);
    const uint64_t spare = ArenaSpareBytes();
    // The subtraction below is unsigned: with more spare than needed it would wrap to a huge
    // amount, and nothing would be refused.
    ASSERT_LT(spare, kCount * perValue);
    // The arena's spare bytes are added to what the source reports, so the source gives the need
    // less the spare. One byte less again makes the sum fall just short.
    SetAvailableMemorySource([&] { return std::optional<uint64_t>(kCount * perValue - spare - 1); });
    Generate(kCount);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(form->List().First(), nullptr);

    SetAvailableMemorySource([&] { return std::optional<uint64_t>(kCount * perValue - spare); });
    Generate(kCount);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(ListValues().size(), kCount);

    SetAvailableMemorySource([] { return std::optional<uint64_t>(1024 * 1024); });
    Generate(100);
    const QStringList previous = form->ListBox1->Items();
    Generate(1000000);
    ASSERT_EQ(errors.size(), 2);
    // The list of 100 is still there: what the arena will hold once it is
    // released counts as available.
    const uint64_t arenaHolds = ArenaSpareBytes() + ArenaBytesInUse();
    // Rounds up to whole megabytes by adding 1 MB less one byte before dividing: a shortfall of
    // 1,048,577 bytes counts as 2 MB, one of 1,048,576 as 1 MB. The refusal changed nothing, so
    // the arena figures read after it still match those in the message.
    const uint64_t neededMB = (1000000 * perValue - arenaHolds + 1024 * 1024 - 1) / (1024 * 1024);
    EXPECT_EQ(
        errors[1],
        QString("Not enough memory to generate 1000000 values: about %1 MB needed, 1 MB available")
            .arg(neededMB));
    // Refused before the old list goes: the list and its listing stay.
    EXPECT_EQ(Lines(ListValues()), previous);
    EXPECT_EQ(form->ListBox1->Items(), previous);
    // The busy cursor must be taken away on the failing path too, or it would stay over the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The window works on.
    SetAvailableMemorySource({});
    Generate(10);
    EXPECT_EQ(form->ListBox1->Count(), 10);
    Sort();
    EXPECT_EQ(form->ListBox2->Count(), 10);
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(MainFormTest, ErrorsFromCommandsReachTheErrorBoxAndTheWindowWorksOn) {
    Generate(100);
    const QStringList previous = form->ListBox1->Items();

    // A count or a range beyond 64 bits cannot be converted: the command is
    // refused before the old list goes.
    const long double tooBig = 1e30L;
    // The count is too big here and the range in the next call, so each conversion is seen to fail
    // by itself; 1e30 is far above 2^64, about 1.8e19.
    Generate(tooBig);
    Generate(5, tooBig);
    ASSERT_EQ(errors.size(), 2);
    for (const QString& e : errors) EXPECT_FALSE(e.isEmpty());
    EXPECT_EQ(Lines(ListValues()), previous);
    EXPECT_EQ(form->ListBox1->Items(), previous);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    Generate(7);
    Sort();
    EXPECT_EQ(form->ListBox1->Count(), 7);
    EXPECT_EQ(form->ListBox2->Count(), 7);
    EXPECT_EQ(errors.size(), 2);
}

// A refused count once left the box showing values the list no longer held
// (and a Sort then counted nothing beside them). Whatever the refusal, the box
// shows what the list holds: here the sorted list the refusal kept.
TEST_F(MainFormTest, AfterARefusedGenerateTheBoxShowsWhatTheListHolds) {
    // The three refusals come from different places: the memory check, the conversion of a finite
    // number, and that of infinity. 1e19 lies between 2^63 (about 9.2e18) and 2^64 (about 1.8e19),
    // so it is refused only if the limit is that of a signed 64-bit integer.
    const struct {
        const char* what;
        long double count;
        std::optional<uint64_t> available;
    } refusals[] = {
        {"beyond memory", 10000000, 1024 * 1024},
        {"beyond 64 bits", 1e19L, std::nullopt},
        {"infinite", std::numeric_limits<long double>::infinity(), std::nullopt},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        // Errors gather over the passes; clearing them lets each pass expect exactly one.
        errors.clear();
        SetAvailableMemorySource({});
        Generate(100);
        // Sorting descending makes the list differ from ListBox1, which keeps the drawn order.
        // Without that difference the check after the refusal would prove nothing.
        Sort(false);
        const std::vector<int32_t> sorted = ListValues();
        ASSERT_NE(form->ListBox1->Items(), Lines(sorted));  // still the drawn order

        if (r.available) SetAvailableMemorySource([&] { return r.available; });
        Generate(r.count);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(ListValues(), sorted);
        EXPECT_EQ(form->ListBox1->Items(), Lines(sorted));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // A Sort sorts the same list and counts its comparisons.
        Sort(true);
        ExpectResults(SortWithEngine(sorted, true));
        // Rules out that both runs agree merely because both had an empty list.
        EXPECT_GT(form->edtComparesCount->Value(), 0);
        EXPECT_EQ(errors.size(), 1);
    }
}

TEST_F(MainFormTest, ErrorFromAnEditReachesTheErrorBox) {
    // Entering an edit that shows INF fails to produce its edit form.
    form->edtComparesCount->setValue(std::numeric_limits<long double>::infinity());
    QTest::mouseClick(form->edtComparesCount, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "\"INF\" is not a valid value");

    Generate(3);
    Sort();
    EXPECT_EQ(form->ListBox2->Count(), 3);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(MainFormTest, BusyCursorWhileACommandRuns) {
    std::vector<int> shapes;
    // Notes the cursor in force at the moment a list box is refilled, with -1 when no override is
    // set. Looking after the click would be too late, as the command has removed it by then.
    auto record = [&] {
        const QCursor* c = QApplication::overrideCursor();
        shapes.push_back(c ? c->shape() : -1);
    };
    // A listing happens inside the command.
    QObject::connect(form->ListBox1->model(), &QAbstractItemModel::modelReset, form.get(), record);
    QObject::connect(form->ListBox2->model(), &QAbstractItemModel::modelReset, form.get(), record);
    Generate(10);
    Sort();
    // Two entries also mean that each command refilled its own box exactly once.
    EXPECT_EQ(shapes, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Key tests need an active window as well as a visible one: without it the application has no
// focus widget to send keys to.
class MainFormKeysTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Looks up the focus widget anew for each key, so a run of Tabs moves on from wherever the
    // last one led.
    static void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
};

TEST_F(MainFormKeysTest, TabWalksTheOrderTheControlsWerePlacedIn) {
    EXPECT_EQ(QApplication::focusWidget(), form->ListBox1);
    // Starting in ListBox1, eleven Tabs pass through the other controls and come back to it, so
    // the closing of the circle is checked too.
    const std::vector<QWidget*> order = {
        form->ListBox2,         form->btnSort,          form->btnGenerate,   form->edtGenerateCount,
        form->edtComparesCount, form->edtGenerateRange, form->edtMovesCount, form->chbAscending,
        form->edtDuration,      form->edtDataCount,     form->ListBox1};
    for (QWidget* expected : order) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
}

TEST_F(MainFormKeysTest, TypedCountChangesWhatGenerateDraws) {
    form->btnGenerate->setFocus();
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->edtGenerateCount);
    // Entering the edit drops the separators and selects the whole number, so the typed digits
    // replace it rather than being added to it.
    EXPECT_EQ(form->edtGenerateCount->selectedText(), "1000000");

    QTest::keyClicks(form->edtGenerateCount, "25");
    EXPECT_EQ(form->edtGenerateCount->text(), "25");
    Press(Qt::Key_Return);
    // Return moves on to the next control in the tab order, and leaving the edit puts the display
    // form back: the number, a space and the one-space currency.
    EXPECT_EQ(QApplication::focusWidget(), form->edtComparesCount);
    EXPECT_EQ(form->edtGenerateCount->text(), "25  ");

    Generator().setState(kSeed);
    QTest::mouseClick(form->btnGenerate, Qt::LeftButton);
    EXPECT_EQ(ListValues(), DrawValues(kSeed, 25, 10000000));
    EXPECT_EQ(form->ListBox1->Count(), 25);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormKeysTest, ErrorFromAKeyReachesTheErrorBoxWithTheEditIntact) {
    // At no decimals, deleting the only digit of a negative number leaves "-",
    // which is no number: the key fails and the edit stays as it was.
    TZelExtEdit* edit = form->edtGenerateCount;
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->EditMode());
    // Set from code, as typing would not be a sure way to a negative number in an edit that has
    // AllowNegative off. The cursor then goes behind the digit, so Backspace would delete the 5.
    edit->setValue(-5);
    edit->setCursorPosition(2);
    // Cleared first, so that the check at the end shows whether the failed key marked the edit as
    // changed.
    edit->setModified(false);

    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(edit->text(), "-5");
    EXPECT_EQ(edit->Value(), -5);
    EXPECT_FALSE(edit->isModified());

    // The edit and the window go on.
    QTest::keyClick(edit, Qt::Key_Plus);
    // Plus turns -5 into 5, which shows that the edit still takes keys after the error.
    EXPECT_EQ(edit->text(), "5");
    EXPECT_EQ(errors.size(), 1);
}

}  // namespace
