#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "app/MainForm.h"
#include "app/Program.h"
#include "app/WatchPicture.h"
#include "app/WatchWindow.h"
#include "trace/Narration.h"
#include "trace/Replay.h"
#include "trace/TraceJson.h"
#include "shapes/Shapes.h"
#include "engine/Integer.h"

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

// A window opened at its own size shows the merge cost line whole, for two
// sorts of 1,000 values (the longest counts) at their ends, in a desktop's
// larger font too.
TEST(WatchWindowSize, DefaultSizeHoldsTheMergeCostLineOfBothSorts) {
    const QFont was = QApplication::font();
    QFont large = was;
    large.setPointSize(11);
    QApplication::setFont(large);
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{was};
    WatchWindow window;
    window.Watch(Shape::Random, 1000, 1, TraceSort::Tessik, TraceSort::Power, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.SeekTo(window.Length());
    for (WatchPicture* picture : {window.PictureA, window.PictureB}) {
        const int needs = picture->fontMetrics().horizontalAdvance(picture->CostText());
        EXPECT_LE(needs, picture->width() - 16) << picture->CostText().toStdString();
    }
}

// Every section of both pictures, the merge cost line last, lies whole in
// its picture, one below the other, and inside the window: at the window's
// own size, fitted to the screen's height (app_watch_small_screen runs this on a
// 1280 x 690 one), and at the least size its layout allows.
TEST(WatchWindowSize, DefaultSizeFitsTheScreenAndShowsEverySection) {
    for (const TraceSort first : {TraceSort::Tessik, TraceSort::Fast}) {
        SCOPED_TRACE(std::string(TraceSortName(first)));
        WatchWindow window;
        window.Watch(Shape::Random, 100, 1, first, TraceSort::Power, false);
        const QRect room = window.screen()->availableGeometry();
        EXPECT_LE(window.height(), room.height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const QSize size : {window.size(), window.minimumSizeHint()}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
            window.resize(size);
            QApplication::processEvents();
            for (WatchPicture* picture : {window.PictureA, window.PictureB}) {
                const std::vector<QRectF> sections = picture->SectionRects();
                ASSERT_EQ(sections.size(), 6u);  // the entries and the phases in place of the stack and the tree
                for (std::size_t i = 0; i < sections.size(); ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_TRUE(QRectF(picture->rect()).contains(sections[i]));
                    EXPECT_GE(sections[i].height(), 30);  // a caption and something under it
                    if (i > 0) {
                        EXPECT_LE(sections[i - 1].bottom(), sections[i].top());
                    }
                }
                const QRect cost = sections.back().toAlignedRect().translated(picture->mapTo(&window, QPoint(0, 0)));
                EXPECT_TRUE(window.rect().contains(cost)) << cost.y() << " " << cost.height();
            }
        }
    }
}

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

// tessik::sort stepped by comparison: after the check's comparisons the
// fill's start and end, then the entry sort's and the relink's comparisons,
// and the relink's first link once its comparisons are done.
TEST(WatchWindowPhases, StepByComparisonShowsTheFillAndTheLinksWritten) {
    WatchWindow window;
    window.Watch(Shape::Random, 100, 1, TraceSort::Fast, std::nullopt, false);
    window.cmbStep->setCurrentIndex(static_cast<int>(WatchWindow::StepUnit::Comparison));
    const auto& events = window.PictureA->Replay()->GetTrace().events;
    std::vector<std::string> between;  // what is said at each stop after no comparison
    while (window.Position() < window.Length()) {
        QTest::keyClick(&window, Qt::Key_Right);
        const std::size_t at = window.Position();
        ASSERT_GT(at, 0u);
        if (events[at - 1].kind != TraceEventKind::Compare)
            between.push_back(window.lblNarrationA->text().toStdString());
    }
    // The fill's first and last entry, the first link written, the end.
    ASSERT_EQ(between.size(), 4u);
    EXPECT_TRUE(between[0].starts_with("The fill reads the list")) << between[0];
    EXPECT_TRUE(between[1].ends_with("the list is not touched until the relink.")) << between[1];
    EXPECT_TRUE(between[2].starts_with("The relink takes")) << between[2];
    EXPECT_TRUE(between[3].starts_with("Sorted:")) << between[3];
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

TEST_F(WatchWindowTest, SoundIsOffUntilAskedAndWithoutAnOutputSaysSo) {
    EXPECT_FALSE(window.chbSound->isChecked());
    EXPECT_FALSE(window.sldVolume->isEnabled());
    window.chbSound->setChecked(true);
    // Here there may or may not be a sound card: on, with its volume, or off
    // again with the reason in the tooltip.
    if (window.chbSound->isChecked()) {
        EXPECT_TRUE(window.sldVolume->isEnabled());
    } else {
        EXPECT_TRUE(window.chbSound->toolTip().contains("sound output")) << window.chbSound->toolTip().toStdString();
        EXPECT_FALSE(window.sldVolume->isEnabled());
        // and the box itself says so, greyed out
        EXPECT_FALSE(window.chbSound->isEnabled());
        EXPECT_TRUE(window.chbSound->text().contains("none here"));
    }
    window.Step(1, WatchWindow::StepUnit::Comparison);
    EXPECT_GT(window.Position(), 0u);
    window.chbSound->setChecked(false);
    EXPECT_FALSE(window.sldVolume->isEnabled());
}

TEST_F(WatchWindowTest, ChangingTheInputRecordsAgainAndOneSortHidesTheSecondPicture) {
    // No wait follows, so the new trace must be in place by the time setValue returns.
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

TEST_F(WatchWindowTest, WatchesValuesTypedInAndRefusesTextThatIsNone) {
    EXPECT_EQ(window.WatchText("5, -3 7\n2", "typed in"), QString());
    EXPECT_EQ(window.PictureA->Replay()->GetTrace().values, (std::vector<std::int32_t>{5, -3, 7, 2}));
    EXPECT_EQ(window.PictureB->Replay()->GetTrace().values, (std::vector<std::int32_t>{5, -3, 7, 2}));
    EXPECT_TRUE(window.lblInput->isVisible());
    EXPECT_TRUE(window.lblInput->text().contains("4 values typed in")) << window.lblInput->text().toStdString();
    EXPECT_FALSE(window.cmbShape->isEnabled());
    // Another sort records the same values again.
    window.cmbSort->setCurrentIndex(2);
    EXPECT_EQ(window.PictureA->Replay()->GetTrace().values.size(), 4u);

    const QString error = window.WatchText("5 x 7", "typed in");
    EXPECT_TRUE(error.contains("'x' is not a whole number")) << error.toStdString();
    EXPECT_EQ(window.PictureA->Replay()->GetTrace().values.size(), 4u);  // nothing lost

    // More than the window watches: the first of them, and it says so.
    QString many;
    for (int i = 0; i < 1500; ++i) many += QString::number(1500 - i) + " ";
    EXPECT_EQ(window.WatchText(many, "typed in"), QString());
    EXPECT_EQ(window.PictureA->Replay()->Size(), WatchWindow::kMaxValues);
    EXPECT_EQ(window.PictureA->Replay()->GetTrace().values.front(), 1500);
    EXPECT_TRUE(window.lblInput->text().contains("the first 1,000 of 1,500")) << window.lblInput->text().toStdString();
}

TEST_F(WatchWindowTest, SavedTraceOpensAgainIdenticalAndABadFileChangesNothing) {
    QTemporaryDir dir;
    // A trace as `tessik trace` writes it, with its shape and seed.
    Trace written = RecordTrace(MakeValues(Shape::Random32, 50, 9, 1000), TraceSort::Power, true);
    written.shape = "random32";
    written.seed = 9;
    const QString path = dir.filePath("cli.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(TraceToJson(written)));
    }
    ASSERT_EQ(window.OpenTrace(path), QString());
    EXPECT_EQ(window.PictureA->Replay()->GetTrace(), written);
    EXPECT_EQ(window.Settings().first, TraceSort::Power);
    EXPECT_TRUE(window.Settings().descending);
    EXPECT_TRUE(window.lblInput->text().contains("cli.json (50 values, random32, seed 9)"));
    EXPECT_EQ(window.PictureB->Replay()->GetTrace().values, written.values);  // the other sort, same input

    const QString saved = dir.filePath("saved.json");
    ASSERT_EQ(window.SaveTrace(saved), QString());
    WatchWindow other;
    ASSERT_EQ(other.OpenTrace(saved), QString());
    EXPECT_EQ(other.PictureA->Replay()->GetTrace(), written);
    const QString again = dir.filePath("again.json");
    ASSERT_EQ(other.SaveTrace(again), QString());
    QFile a(saved), b(again);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // Not JSON, not a trace, a trace that does not replay, no file at all.
    Trace spoilt = written;
    std::find_if(spoilt.events.begin(), spoilt.events.end(), [](const TraceEvent& e) {
        return e.kind == TraceEventKind::Move;
    })->run.first = 99;  // no such element
    const std::pair<const char*, std::string> bad[] = {
        {"text.json", "1 2 3"}, {"other.json", "{\"format\": \"x\"}"}, {"spoilt.json", TraceToJson(spoilt)}};
    for (const auto& [name, text] : bad) {
        SCOPED_TRACE(name);
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(text));
        f.close();
        EXPECT_TRUE(window.OpenTrace(f.fileName()).contains("is not a trace the window can show"));
        EXPECT_EQ(window.PictureA->Replay()->GetTrace(), written);
    }
    EXPECT_TRUE(window.OpenTrace(dir.filePath("none.json")).startsWith("Cannot open"));
}

// An opened trace is what the title and the greyed shape boxes speak of:
// its shape, count and seed where it has them, else its file and nothing.
TEST_F(WatchWindowTest, AnOpenedTraceIsWhatTheTitleAndTheGreyedBoxesShow) {
    QTemporaryDir dir;
    Trace withShape = RecordTrace(MakeValues(Shape::Random32, 50, 9, 1000), TraceSort::Power, false);
    withShape.shape = "random32";
    withShape.seed = 9;
    const Trace bare = RecordTrace(std::vector<std::int32_t>{5, 1, 4, 2, 3}, TraceSort::Fast, false);
    struct Case {
        const char* file;
        const Trace& trace;
        QString heading, shape, count, seed;
    };
    const Case cases[] = {
        {"shaped.json", withShape, "random32 from shaped.json, n = 50, ascending", "random32", "50", "9"},
        {"bare.json", bare, "trace bare.json, n = 5, ascending", "", "5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(dir.filePath(c.file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(TraceToJson(c.trace)));
        f.close();
        ASSERT_EQ(window.OpenTrace(f.fileName()), QString());
        EXPECT_EQ(window.PictureA->InputTitle(), c.heading);
        EXPECT_EQ(window.cmbShape->currentText(), c.shape);
        EXPECT_EQ(window.spnCount->text(), c.count);
        EXPECT_EQ(window.spnSeed->text(), c.seed);
        EXPECT_FALSE(window.cmbShape->isEnabled() || window.spnCount->isEnabled() || window.spnSeed->isEnabled());
    }
    // Typed values after a trace are "your values", of no shape.
    ASSERT_EQ(window.WatchText("3 1 2", "typed in"), QString());
    EXPECT_EQ(window.PictureA->InputTitle(), "your values, n = 3, ascending");
    EXPECT_EQ(window.cmbShape->currentText(), "");
}

TEST(WatchButton, TakesTheMainWindowsListAndSaysWhenItIsCut) {
    TForm2 form;
    form.edtGenerateCount->setValue(1500);
    form.edtGenerateRange->setValue(100);
    form.btnGenerateClick(nullptr);
    form.btnWatchClick(nullptr);
    WatchWindow& watch = *form.Watch();
    ASSERT_EQ(watch.TakeListSource(), QString());
    std::vector<std::int32_t> first;
    for (auto* p = form.List().First(); p && first.size() < 1000; p = p->Next()) first.push_back(p->Data()->Value());
    EXPECT_EQ(watch.PictureA->Replay()->GetTrace().values, first);
    EXPECT_TRUE(watch.lblInput->text().contains("the first 1,000 of its 1,500 values"))
        << watch.lblInput->text().toStdString();

    form.edtGenerateCount->setValue(0);
    form.btnGenerateClick(nullptr);
    EXPECT_TRUE(watch.TakeListSource().contains("empty"));
    EXPECT_EQ(watch.PictureA->Replay()->Size(), 1000u);
}

TEST(WatchButton, WatchWithATraceFileOnTheCommandLineShowsItOrSaysWhyNot) {
    QTemporaryDir dir;
    Trace written = RecordTrace(MakeValues(Shape::OrganPipe, 40, 1, 1000), TraceSort::Power, false);
    written.shape = "organ-pipe";
    written.seed = 1;
    const QString good = dir.filePath("t.json"), bad = dir.filePath("bad.json");
    for (const auto& [path, text] : {std::pair{good, TraceToJson(written)}, std::pair{bad, std::string("{}")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(text));
    }
    {
        TForm2 form;
        const QByteArray path = good.toLocal8Bit();
        const char* argv[] = {"tessik-sort", "--watch", path.constData(), "-platform", "offscreen"};
        OpenWatchArguments(form, 5, argv);
        ASSERT_NE(form.Watch(), nullptr);
        EXPECT_EQ(form.Watch()->PictureA->Replay()->GetTrace(), written);
    }
    {
        TForm2 form;
        const QByteArray path = bad.toLocal8Bit();
        const char* argv[] = {"tessik-sort", "--watch", path.constData()};
        OpenWatchArguments(form, 3, argv);
        ASSERT_NE(form.Watch(), nullptr);
        const auto boxes = form.Watch()->findChildren<QMessageBox*>();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0]->text().contains("is not a trace the window can show")) << boxes[0]->text().toStdString();
        EXPECT_EQ(form.Watch()->PictureA->Replay()->Size(), 64u);  // its own input, as without the file
    }
    {
        TForm2 form;
        const char* argv[] = {"tessik-sort", "--watch", "-platform", "offscreen"};
        OpenWatchArguments(form, 4, argv);
        ASSERT_NE(form.Watch(), nullptr);
        EXPECT_TRUE(form.Watch()->findChildren<QMessageBox*>().isEmpty());
    }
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
    // Between the title and the lane's caption above and the rule's text
    // below, whose smoothed letters may hold that grey.
    const int below = 60, above = image.height() / 2;
    std::vector<Bar> bars;
    bool inBar = false;
    for (int x = 0; x < image.width(); ++x) {
        int y = below;
        while (y < above && image.pixel(x, y) != grey) ++y;
        if (y == above) {
            inBar = false;
            continue;
        }
        const int top = y;
        while (y < above && image.pixel(x, y) == grey) ++y;
        if (!inBar) bars.push_back({top, y - 1});
        inBar = true;
    }
    return bars;
}

TEST(WatchPicture, DrawsNegativeAndPositiveValuesFromOneBaseline) {
    WatchPicture picture;
    picture.resize(592, 640);  // bars of whole pixels, 9 a value (8 margins)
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

// The rows of a lane of the picture painted into area: those whose tooltip
// at x starts with `tip`.
std::pair<int, int> RowsOf(const WatchPicture& picture, const QRectF& area, const QString& tip, double x = 100) {
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        if (picture.TipAt({x, double(y)}, area).startsWith(tip)) {
            if (top < 0) top = y;
            bottom = y;
        }
    return {top, bottom};
}

// At 1,000 values the memory lane draws, over each node, how far its link
// jumps: nothing for a list in memory order, a forest of bars once sorted.
TEST(WatchPicture, MemoryLaneAtAThousandValuesShowsHowFarTheLinksJump) {
    WatchPicture picture;
    picture.resize(640, 720);
    picture.setTrace(std::make_shared<TraceReplay>(
                         RecordTrace(MakeValues(Shape::Random, 1000, 1, 1000), TraceSort::Power, false)),
                     "random");
    const QRectF area(8, 6, 624, 708);
    // The lane's rows, from its tooltips; below its caption line, above its nodes.
    const auto [top, bottom] = RowsOf(picture, area, "Node");
    ASSERT_GT(bottom - top, 60);
    const auto marked = [&] {
        const QImage image = picture.grab().toImage();
        std::set<QRgb> ink;  // neither the background nor a node's colour
        std::set<QRgb> nodes{RunColour(-1).rgb()};
        for (int run = 0; run < 7; ++run) nodes.insert(RunColour(run).rgb());
        int count = 0;
        for (int y = top + 18; y < bottom - 30; ++y)
            for (int x = 8; x < 632; ++x) {
                const QRgb c = image.pixel(x, y);
                count += c != picture.palette().color(QPalette::Base).rgb() && !nodes.count(c);
            }
        return count;
    };
    EXPECT_EQ(marked(), 0);
    picture.setPosition(picture.Replay()->EventCount());
    EXPECT_GT(marked(), 2000);
}

// tessik::sort's entries lane: empty before the fill, every slot a grey bar
// once filled (no entry run yet), and at the end every slot coloured by the
// entry run its value was taken in.
TEST(WatchPicture, EntriesLaneIsEmptyThenFilledThenColouredByEntryRuns) {
    WatchPicture picture;
    picture.resize(592, 720);  // 9 pixels a slot
    const std::vector<std::int32_t> values = MakeValues(Shape::Random, 64, 1, 1000);
    picture.setTrace(std::make_shared<TraceReplay>(RecordTrace(values, TraceSort::Fast, false)), "random");
    const QRectF area(8, 6, 576, 708);
    const auto [top, bottom] = RowsOf(picture, area, "Slot");
    ASSERT_GT(bottom - top, 60);
    // Slots holding a bar of a run's colour, or grey (before any run).
    const auto barsIn = [&](bool grey) {
        const QImage image = picture.grab().toImage();
        std::set<QRgb> colours;
        if (grey) colours.insert(RunColour(-1).rgb());
        else
            for (int run = 0; run < 7; ++run) colours.insert(RunColour(run).rgb());
        int shown = 0;
        for (int k = 0; k < 64; ++k) {
            const int x = 8 + k * 9 + 4;
            bool found = false;
            for (int y = top + 18; y <= bottom && !found; ++y) found = colours.count(image.pixel(x, y)) > 0;
            shown += found;
        }
        return shown;
    };
    EXPECT_EQ(barsIn(true) + barsIn(false), 0);
    const std::vector<std::size_t> fills = picture.Replay()->PositionsAfter(TraceEventKind::Fill);
    ASSERT_EQ(fills.size(), 64u);
    picture.setPosition(fills.back());
    EXPECT_EQ(barsIn(true), 64);
    EXPECT_EQ(barsIn(false), 0);
    picture.setPosition(picture.Replay()->EventCount());
    EXPECT_EQ(barsIn(true), 0);
    EXPECT_EQ(barsIn(false), 64);
}

TEST(WatchPicture, Random32ShowsBarsOfManyHeights) {
    WatchPicture picture;
    picture.resize(592, 640);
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
