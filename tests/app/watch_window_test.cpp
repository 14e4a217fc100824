#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "app/MainForm.h"
#include "app/WatchPicture.h"
#include "app/WatchWindow.h"
#include "trace/Narration.h"
#include "trace/Replay.h"

using namespace tessik;

namespace {

TEST(WatchButton, SitsUnderDataCountOutsideTheTabCycleAndOpensTheWindow) {
    TForm2 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.btnWatch->parentWidget(), form.Panel1);
    EXPECT_EQ(form.btnWatch->geometry(), QRect(47, 345, 89, 25));
    // Below every other control of the panel, and overlapping none.
    for (QWidget* w : form.Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == form.btnWatch) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->geometry().intersects(form.btnWatch->geometry()));
        EXPECT_LT(w->geometry().bottom(), form.btnWatch->geometry().top());
    }
    EXPECT_EQ(form.btnWatch->focusPolicy(), Qt::ClickFocus);

    EXPECT_EQ(form.Watch(), nullptr);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
    // The key clicks the button as the mouse would, after its short press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Watch() != nullptr; }));
    EXPECT_TRUE(form.Watch()->isVisible());
    EXPECT_EQ(form.Watch()->spnCount->value(), 64);
    EXPECT_EQ(form.Watch()->PictureA->Replay()->Size(), 64u);
    // A second click shows the same window again.
    WatchWindow* first = form.Watch();
    first->close();
    QTest::mouseClick(form.btnWatch, Qt::LeftButton);
    EXPECT_EQ(form.Watch(), first);
    EXPECT_TRUE(first->isVisible());
}

class WatchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.Watch(Shape::ShrinkingRuns, 12, 1, TraceSort::Tessik, TraceSort::Power, false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    WatchWindow window;
};

TEST_F(WatchWindowTest, PaintsEveryStepOfBothSorts) {
    const std::size_t length = window.Length();
    ASSERT_EQ(length, std::max(window.PictureA->Replay()->EventCount(), window.PictureB->Replay()->EventCount()));
    for (std::size_t k = 0; k <= length; ++k) {
        window.SeekTo(k);
        for (WatchPicture* pic : {window.PictureA, window.PictureB}) {
            const QImage image = pic->grab().toImage();
            ASSERT_FALSE(image.isNull()) << k;
        }
    }
    // At the end the two lists are sorted the same way.
    EXPECT_EQ(window.PictureA->Replay()->OrderedValues(), window.PictureB->Replay()->OrderedValues());
}

TEST_F(WatchWindowTest, KeysAndStepsMoveBothSortsTogether) {
    window.chbSameStep->setChecked(true);
    TraceReplay& a = *window.PictureA->Replay();
    const auto press = [&](Qt::Key key) { QTest::keyClick(&window, key); };
    window.cmbStep->setCurrentIndex(static_cast<int>(WatchWindow::StepUnit::Merge));
    press(Qt::Key_Right);
    // The first merge of either sort: powersort merges while Tessik's rule still pushes.
    const std::size_t firstMerge = std::min(*a.PositionsAfter(TraceEventKind::MergeEnd).begin(),
                                            *window.PictureB->Replay()->PositionsAfter(TraceEventKind::MergeEnd).begin());
    EXPECT_EQ(window.Position(), firstMerge);
    EXPECT_EQ(window.PictureB->Replay()->Position(), firstMerge);

    // By comparison: two steps forward and one back land after the first.
    window.cmbStep->setCurrentIndex(static_cast<int>(WatchWindow::StepUnit::Comparison));
    press(Qt::Key_Right);
    const std::size_t afterOne = window.Position();
    ASSERT_GT(afterOne, firstMerge);
    const auto compared = [&](WatchPicture* pic) {
        const auto& events = pic->Replay()->GetTrace().events;
        return afterOne <= events.size() && events[afterOne - 1].kind == TraceEventKind::Compare;
    };
    EXPECT_TRUE(compared(window.PictureA) || compared(window.PictureB));
    press(Qt::Key_Right);
    EXPECT_GT(window.Position(), afterOne);
    press(Qt::Key_Left);
    EXPECT_EQ(window.Position(), afterOne);

    press(Qt::Key_End);
    EXPECT_EQ(window.Position(), window.Length());
    EXPECT_EQ(a.Position(), a.EventCount());
    press(Qt::Key_Home);
    EXPECT_EQ(window.Position(), 0u);

    press(Qt::Key_Space);
    EXPECT_TRUE(window.Playing());
    QTest::qWait(100);
    press(Qt::Key_Space);
    EXPECT_FALSE(window.Playing());
    EXPECT_GT(window.Position(), 0u);
}

TEST_F(WatchWindowTest, EachSortStepsToItsOwnNextEventAndStopsAtItsOwnEnd) {
    struct Unit {
        WatchWindow::StepUnit unit;
        TraceEventKind kind;
    };
    const Unit units[] = {{WatchWindow::StepUnit::Merge, TraceEventKind::MergeEnd},
                          {WatchWindow::StepUnit::Run, TraceEventKind::Run},
                          {WatchWindow::StepUnit::Comparison, TraceEventKind::Compare},
                          {WatchWindow::StepUnit::Move, TraceEventKind::Move}};
    for (const Unit& u : units) {
        SCOPED_TRACE(static_cast<int>(u.unit));
        window.SeekTo(0);
        std::vector<std::vector<std::size_t>> seen(2);
        for (int k = 0; k < 2000 && window.Position() < window.Length(); ++k) {
            window.Step(1, u.unit);
            for (int side = 0; side < 2; ++side) {
                const TraceReplay& r = *(side ? window.PictureB : window.PictureA)->Replay();
                if (seen[side].empty() || seen[side].back() != r.Position()) seen[side].push_back(r.Position());
            }
        }
        for (int side = 0; side < 2; ++side) {
            const TraceReplay& r = *(side ? window.PictureB : window.PictureA)->Replay();
            // Every event of the kind, in turn, then the sort's own end.
            std::vector<std::size_t> expected = r.PositionsAfter(u.kind);
            if (expected.empty() || expected.back() != r.EventCount()) expected.push_back(r.EventCount());
            EXPECT_EQ(seen[side], expected) << side;
        }
        // And back: each to its own previous one.
        window.Step(-1, u.unit);
        for (WatchPicture* pic : {window.PictureA, window.PictureB}) {
            const auto at = pic->Replay()->PositionsAfter(u.kind);
            const std::size_t last = pic->Replay()->EventCount();
            EXPECT_EQ(pic->Replay()->Position(), at.back() == last && at.size() > 1 ? at[at.size() - 2] : at.back());
        }
    }
}

TEST_F(WatchWindowTest, NarratesEachSortsStepAndShowsTheLegendUntilAsked) {
    EXPECT_TRUE(window.lblNarrationA->text().startsWith("The input: 12 values"));
    window.cmbStep->setCurrentIndex(static_cast<int>(WatchWindow::StepUnit::Merge));
    QTest::keyClick(&window, Qt::Key_Right);
    // Each side at its own first merge says so, in the picture's terms.
    for (QLabel* said : {window.lblNarrationA, window.lblNarrationB})
        EXPECT_TRUE(said->text().contains("are one run now")) << said->text().toStdString();
    EXPECT_EQ(window.lblNarrationA->text().toStdString(), Narrate(*window.PictureA->Replay()));
    EXPECT_TRUE(window.lblNarrationA->isVisible());

    EXPECT_TRUE(window.lblLegend->isVisible());
    for (const char* mark : {"Triangles", "Dashed links", "Memory lane", "boundary power", "n&middot;H"})
        EXPECT_TRUE(window.lblLegend->text().contains(mark)) << mark;
    QTest::keyClick(&window, Qt::Key_L);
    EXPECT_FALSE(window.lblLegend->isVisible());
}

TEST_F(WatchWindowTest, ChangingTheInputRecordsAgainAndOneSortHidesTheSecondPicture) {
    window.spnCount->setValue(40);
    EXPECT_EQ(window.PictureA->Replay()->Size(), 40u);
    EXPECT_EQ(window.Position(), 0u);
    window.cmbSecondSort->setCurrentIndex(0);
    EXPECT_FALSE(window.PictureB->isVisible());
    EXPECT_EQ(window.Length(), window.PictureA->Replay()->EventCount());
}

TEST_F(WatchWindowTest, ExportsPngAndSvg) {
    window.SeekTo(window.Length() / 2);
    QTemporaryDir dir;
    const QString png = dir.filePath("watch.png");
    const QString svg = dir.filePath("watch.svg");
    ASSERT_TRUE(window.ExportPicture(png));
    ASSERT_TRUE(window.ExportPicture(svg));
    const QImage image(png);
    // Both pictures, at twice the scale.
    EXPECT_EQ(image.width(), 2 * (window.PictureA->width() + 2 + window.PictureB->width()));
    EXPECT_EQ(image.height(), 2 * window.PictureA->height());
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("Merge tree"));
}

TEST(WatchPicture, TooltipsNameTheMarks) {
    WatchPicture picture;
    picture.resize(560, 640);
    const std::vector<std::int32_t> values{1, 3, 2};
    picture.setTrace(std::make_shared<TraceReplay>(RecordTrace(values, TraceSort::Tessik, false)), "hand");
    picture.setPosition(7);  // the block [2] is about to move in front of 3
    const QRectF area(0, 0, 560, 640);
    QString listTip, memoryTip;
    for (double y = 0; y < 640 && (listTip.isEmpty() || memoryTip.isEmpty()); y += 4) {
        const QString tip = picture.TipAt({5, y}, area);
        if (tip.startsWith("List place 0")) listTip = tip;
        if (tip.startsWith("Node 0")) memoryTip = tip;
    }
    EXPECT_TRUE(listTip.contains("value 1 (input element 0), found in run 0")) << listTip.toStdString();
    EXPECT_TRUE(listTip.contains("about to be moved")) << listTip.toStdString();
    EXPECT_TRUE(memoryTip.contains("next link goes to node 1")) << memoryTip.toStdString();
}

}  // namespace

namespace {

// The grey bars of the list lane before the sort (no run found yet), left to
// right: the top and bottom row of the first grey stretch of each column,
// neighbouring columns taken as one bar.
struct Bar {
    int top, bottom;
    int Length() const { return bottom - top + 1; }
};
std::vector<Bar> ListLaneBars(const QImage& image) {
    const QRgb grey = RunColour(-1).rgb();
    const int below = 60;  // the title and the lane's caption, whose smoothed text may hold that grey
    std::vector<Bar> bars;
    bool inBar = false;
    for (int x = 0; x < image.width(); ++x) {
        int y = below;
        while (y < image.height() && image.pixel(x, y) != grey) ++y;
        if (y == image.height()) {
            inBar = false;
            continue;
        }
        const int top = y;
        while (y < image.height() && image.pixel(x, y) == grey) ++y;
        if (!inBar) bars.push_back({top, y - 1});
        inBar = true;
    }
    return bars;
}

TEST(WatchPicture, DrawsNegativeAndPositiveValuesFromOneBaseline) {
    WatchPicture picture;
    picture.resize(560, 640);
    // Two negative values, two positive, and the 32-bit extremes.
    const std::vector<std::int32_t> values{-1000, 500, INT32_MIN, 1000, -250, INT32_MAX, 0, 2000};
    picture.setTrace(std::make_shared<TraceReplay>(RecordTrace(values, TraceSort::Tessik, false)), "hand");
    const std::vector<Bar> distinct = ListLaneBars(picture.grab().toImage());
    ASSERT_EQ(distinct.size(), values.size());
    // The zero line: where INT32_MAX's bar ends and INT32_MIN's begins.
    const int zero = distinct[5].bottom;
    EXPECT_NEAR(distinct[2].top, zero, 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const Bar& b = distinct[i];
        if (values[i] < 0) EXPECT_NEAR(b.top, zero, 1);
        else EXPECT_NEAR(b.bottom, zero, 1);
    }
    // Lengths in proportion to the values: the extremes reach the lane's
    // ends, and the small values are marks at the zero line.
    const auto length = [&](std::size_t i) { return distinct[i].Length(); };
    EXPECT_NEAR(length(2), length(5), 1);
    EXPECT_GT(length(5), 50);  // half the lane
    for (std::size_t i : {0, 1, 3, 4, 6, 7}) EXPECT_LE(length(i), 2) << values[i];
}

TEST(WatchPicture, Random32ShowsBarsOfManyHeights) {
    WatchPicture picture;
    picture.resize(560, 640);
    const std::vector<std::int32_t> values = MakeValues(Shape::Random32, 64, 1, 1000);
    picture.setTrace(std::make_shared<TraceReplay>(RecordTrace(values, TraceSort::Tessik, false)), "random32");
    const std::vector<Bar> bars = ListLaneBars(picture.grab().toImage());
    ASSERT_EQ(bars.size(), values.size());
    std::set<int> lengths;
    int below = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        lengths.insert(bars[i].Length());
        below += values[i] < 0;
    }
    EXPECT_GT(lengths.size(), 24u);  // of about 60 rows each way
    EXPECT_GT(below, 16);  // the shape's values are of both signs
    EXPECT_LT(below, 48);
}

}  // namespace
