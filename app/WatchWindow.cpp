/*
 * Shows one or two recorded sorts of the same input side by side and moves them through their
 * traces by button, key, timeline or timer. A change of a control is written to fSettings and
 * Rebuild then makes new replays, sets the common length fLength and goes back to step 0. From
 * there each movement sets the pictures' positions first and then calls Moved once, which brings
 * the timeline, the narration and the sound into line. The replays held by the pictures are the
 * only record of where each sort stands. Rebuild must have run before anything asks for a
 * position, since PictureA has no replay until then.
 */
#include "app/WatchWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/WatchPicture.h"
#include "app/WatchSound.h"
#include "trace/Narration.h"
#include "trace/Replay.h"
#include "trace/Tones.h"

namespace tessik {

namespace {

constexpr int kDefaultCount = 64;
constexpr std::uint32_t kRange = 1000;  // values of the random shapes: 0 .. 999
// Both the timer's interval and the time Tick reckons for each call, so the two cannot drift
// apart.
constexpr int kFrameMs = 16;

// The length is passed along because a string_view need not end in a null character.
QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Events a second at a speed slider position: 1 to 10,000, evenly in log.
double EventsPerSecond(int slider) { return std::pow(10.0, slider / 25.0); }

// What every mark of the pictures means, in the order they are drawn.
QString Legend() {
    return QCoreApplication::translate("WatchWindow", R"(<b>What the marks mean</b>
<p><b>Bars</b>: one a value, up from the zero line when positive, down when negative. Colour: the run the value was
found in (grey: not yet in a run).</p>
<p><b>Brackets</b> under the bars: the runs waiting on the stack; <b>bold</b>: the two being merged.</p>
<p><b>&#9650; &#9651; Triangles</b>: the two values just compared, comp(x, y). The first is <b>filled</b> (&#9650;)
when the answer was true (it comes before the other), <b>hollow</b> (&#9651;) when false; the second is always
hollow.</p>
<p><b>Shaded band</b>: the block of values about to move, or just moved.</p>
<p><b>Dashed links</b> (&#8943;): the three links a move is about to cut; <b>solid</b>: the three it made. A move
relinks a whole block at once: no value is copied.</p>
<p><b>Memory lane</b>: the list's nodes in the order they lie in memory, each arc a node's link to the next in the
list. Short steps are neighbours; long arcs are the jumps a processor waits for, so the lane shows how scattered
the list has become. Beyond 200 values a bar above each node stands for its link instead, as tall as the jump is
long (none for a step to the neighbour); only the current move's links are arcs.</p>
<p><b>Run stack</b>: the runs found and not yet merged, run 1 at the bottom (left): length above, first and last
value below. Powersort writes each <b>boundary power</b> between two boxes: the higher it is, the closer the two
runs' middles lie in the list, and boundaries of higher power merge first.</p>
<p><b>Merge tree</b>: the runs as coloured leaves; each bracket joins the two runs a merge made one.</p>
<p><b>Entries</b> (tessik::sort): its array, one entry a node, slot 0 at the left; empty until the <b>fill</b> reads
the list into it from both ends. The <b>entry sort</b> sorts the array in parts (brackets beneath: the parts sorted;
<b>bold</b>: the two runs just merged; shaded: the slots the last step wrote) while the list stays as it was; the
<b>relink</b> then merges the parts straight into the list, a buffer ahead of the links, each node's links written
once.</p>
<p><b>Phases</b> (tessik::sort): the check, the fill, the entry sort, the relink; the one under way in bold.</p>
<p><b>Merge cost</b> (the line at the foot of each picture): the lengths of the merged runs added up.
<b>n&middot;H</b>: the sum of l&middot;log2(n/l) over
the run lengths l, the least that any order of merging these runs must cost; the ratio says how near the sort
came.</p>
<p><b>Timeline</b>: a tick at each merge, the first sort's above, the second's below.</p>
<p><b>Sound</b> (off at first): each comparison a short tone, high for a large value, low for a small one; a chime
when a run is found; a rising sweep when a merge ends.</p>
<p><b>Keys</b>: Space play/pause, Left/Right step, Home/End start/end, L this legend.</p>)");
}

}  // namespace

// ---------------------------------------------------------------- timeline

WatchTimeline::WatchTimeline(QWidget* parent) : QWidget(parent) {
    setToolTip(tr("Timeline: drag to any step. Ticks: merges of the first sort (above) and the second (below)"));
    setMinimumWidth(200);
    setFocusPolicy(Qt::NoFocus);
}

// Call this before setPositions when the trace changes: positions are clamped to the length stored
// here.
void WatchTimeline::setMarks(std::vector<std::size_t> first, std::vector<std::size_t> second, std::size_t length) {
    fFirst = std::move(first);
    fSecond = std::move(second);
    fLength = length;
    update();
}

// A shorter sort may be asked about steps past its end, hence the clamp. No second position means
// a single sort, which paintEvent shows as one round knob instead of two halves.
void WatchTimeline::setPositions(std::size_t first, std::optional<std::size_t> second) {
    fFirstAt = std::min(first, fLength);
    fSecondAt = second ? std::optional(std::min(*second, fLength)) : std::nullopt;
    update();
}

// The inverse of xOf in paintEvent, with the same margin of 6 at both ends. In a widget 212 wide
// with fLength 80, x = 106 gives a share of 100 / 200 and so step 40. Points beyond the ends give
// 0 or fLength, and the max keeps the divisor above zero in a very narrow widget.
std::size_t WatchTimeline::PositionAt(double x) const {
    const double share = std::clamp((x - 6) / std::max(1.0, width() - 12.0), 0.0, 1.0);
    return static_cast<std::size_t>(std::llround(share * static_cast<double>(fLength)));
}

// The timeline only asks for a step here. Its knobs move when the window has sought there and
// calls setPositions in return.
void WatchTimeline::mousePressEvent(QMouseEvent* e) { emit moved(PositionAt(e->position().x())); }

void WatchTimeline::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) emit moved(PositionAt(e->position().x()));
}

void WatchTimeline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // The margin equals the knobs' radius, so a knob at either end is drawn whole.
    const double left = 6, right = width() - 6.0, mid = height() / 2.0;
    // With no events there is nothing to divide by, and everything falls on the left end.
    const auto xOf = [&](std::size_t k) {
        return fLength ? left + (right - left) * static_cast<double>(k) / static_cast<double>(fLength) : left;
    };
    p.setPen(QPen(pal.color(QPalette::Mid), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(left, mid), QPointF(right, mid));
    p.setPen(QPen(pal.color(QPalette::Highlight), 3, Qt::SolidLine, Qt::RoundCap));
    // The coloured part reaches only as far as the sort that is further back, the part both have
    // passed.
    p.drawLine(QPointF(left, mid), QPointF(xOf(std::min(fFirstAt, fSecondAt.value_or(fFirstAt))), mid));
    p.setPen(QPen(pal.color(QPalette::WindowText), 1));
    for (std::size_t k : fFirst) p.drawLine(QPointF(xOf(k), mid - 9), QPointF(xOf(k), mid - 3));
    for (std::size_t k : fSecond) p.drawLine(QPointF(xOf(k), mid + 3), QPointF(xOf(k), mid + 9));
    p.setBrush(pal.color(QPalette::Button));
    // Each sort's knob: a half above the line for the first, below for the second.
    if (!fSecondAt) {
        p.drawEllipse(QPointF(xOf(fFirstAt), mid), 6, 6);
        return;
    }
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock: 0 to 180 *
    // 16 is the upper half, and the next call draws the lower.
    p.drawPie(QRectF(xOf(fFirstAt) - 6, mid - 6, 12, 12), 0, 180 * 16);
    p.drawPie(QRectF(xOf(*fSecondAt) - 6, mid - 6, 12, 12), 180 * 16, 180 * 16);
}

// ------------------------------------------------------------------ window

WatchWindow::WatchWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(tr("Watch the sort"));
    // Closing only hides the window, so its owner may show the same object again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    cmbSort = new QComboBox;
    cmbSecondSort = new QComboBox;
    // This extra item shifts the second combo by one against the catalogue: index 0 is no sort,
    // and index i is sort i - 1. ShowSettings and the combo's handler below both allow for it.
    cmbSecondSort->addItem(tr("none"));
    // The combos list the catalogues in their order: an item's index is its
    // place there.
    for (const TraceSortInfo& s : AllTraceSorts()) {
        cmbSort->addItem(Text(s.title));
        cmbSecondSort->addItem(Text(s.title));
    }
    cmbSort->setToolTip(tr("The sort shown on the left"));
    cmbSecondSort->setToolTip(tr("A second sort of the same input, shown on the right"));
    cmbShape = new QComboBox;
    for (const ShapeInfo& s : AllShapes()) cmbShape->addItem(Text(s.name));
    cmbShape->setToolTip(tr("The order of the input"));
    spnCount = new QSpinBox;
    spnCount->setRange(8, 1000);
    spnCount->setValue(kDefaultCount);
    spnCount->setToolTip(tr("How many values"));
    spnSeed = new QSpinBox;
    spnSeed->setRange(0, 999999);
    spnSeed->setValue(1);
    spnSeed->setToolTip(tr("The seed of the values' random draws"));
    chbDescending = new QCheckBox(tr("Descending"));

    btnPlay = new QPushButton(tr("Play"));
    btnPlay->setToolTip(tr("Play or pause (Space)"));
    btnBack = new QPushButton(tr("◀ Step"));
    btnBack->setToolTip(tr("One step back (Left)"));
    btnForward = new QPushButton(tr("Step ▶"));
    btnForward->setToolTip(tr("One step forward (Right); Home and End jump to the start and the end"));
    cmbStep = new QComboBox;
    // The index is cast straight to StepUnit by the step buttons and the keys, so the items must
    // stay in the order of that enum.
    cmbStep->addItems({tr("by event"), tr("by comparison"), tr("by move"), tr("by merge"), tr("by run")});
    cmbStep->setCurrentIndex(1);
    cmbStep->setToolTip(tr("What a step goes to: each sort to its own next such event"));
    chbSameStep = new QCheckBox(tr("Same step"));
    chbSameStep->setToolTip(tr("Keep both sorts at the same step, to see which is ahead; otherwise each steps "
                               "to its own next comparison, move, merge or run"));
    Timeline = new WatchTimeline;
    sldSpeed = new QSlider(Qt::Horizontal);
    sldSpeed->setRange(0, 100);
    sldSpeed->setValue(50);
    sldSpeed->setFixedWidth(110);
    sldSpeed->setToolTip(tr("Speed of play"));
    lblSpeed = new QLabel;
    // Room for the longest text at the top speed, so that the row does not shift as the slider
    // moves.
    lblSpeed->setMinimumWidth(lblSpeed->fontMetrics().horizontalAdvance(QStringLiteral("10,000 steps/s")));
    chbSound = new QCheckBox(tr("S&ound"));
    chbSound->setToolTip(tr("Each comparison a short tone, its pitch the value; a chime when a run is found; "
                            "a sweep when a merge ends"));
    sldVolume = new QSlider(Qt::Horizontal);
    sldVolume->setRange(0, 100);
    sldVolume->setValue(50);
    sldVolume->setFixedWidth(70);
    sldVolume->setToolTip(tr("Volume"));
    sldVolume->setEnabled(false);
    fSound = new WatchSound(this);
    btnExport = new QPushButton(tr("Export…"));
    btnExport->setToolTip(tr("Save the picture as PNG or SVG"));
    btnInput = new QPushButton(tr("&Input"));
    btnInput->setToolTip(tr("Your own values, the main window's list, or a trace file"));
    lblInput = new QLabel;
    lblInput->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BuildInputMenu();

    PictureA = new WatchPicture;
    PictureB = new WatchPicture;
    lblNarrationA = new QLabel;
    lblNarrationB = new QLabel;
    fPictures = new QWidget;
    auto* pictures = new QHBoxLayout(fPictures);
    pictures->setContentsMargins(0, 0, 0, 0);
    // The same gap as in the narration row below, and as the 2 that ExportPicture adds between the
    // pictures. Change them together.
    pictures->setSpacing(2);
    pictures->addWidget(PictureA);
    pictures->addWidget(PictureB);
    // The narration under each picture, three lines high whatever it says, so
    // that the pictures do not jump as it changes.
    auto* narration = new QHBoxLayout;
    narration->setSpacing(2);
    for (QLabel* l : {lblNarrationA, lblNarrationB}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setFixedHeight(3 * l->fontMetrics().lineSpacing() + 6);
        l->setContentsMargins(8, 2, 8, 2);
        l->setAutoFillBackground(true);
        l->setBackgroundRole(QPalette::AlternateBase);
    }
    narration->addWidget(lblNarrationA, 1);
    narration->addWidget(lblNarrationB, 1);

    lblLegend = new QLabel(Legend());
    lblLegend->setWordWrap(true);
    lblLegend->setTextFormat(Qt::RichText);
    lblLegend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblLegend->setContentsMargins(6, 0, 6, 0);
    // Scrolled where the window is too low for all of it.
    auto* legendArea = new QScrollArea;
    legendArea->setWidget(lblLegend);
    legendArea->setWidgetResizable(true);
    legendArea->setFrameShape(QFrame::NoFrame);
    legendArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legendArea->setFixedWidth(290);
    btnLegend = new QPushButton(tr("&Legend"));
    btnLegend->setCheckable(true);
    btnLegend->setChecked(true);
    btnLegend->setToolTip(tr("Show or hide what each mark means (L)"));
    connect(btnLegend, &QPushButton::toggled, legendArea, &QWidget::setVisible);

    auto* top = new QHBoxLayout;
    // The buddy makes the caption's & letter a shortcut that puts the focus on the control.
    const auto labelled = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption);
        l->setBuddy(w);
        top->addWidget(l);
        top->addWidget(w);
    };
    labelled(tr("&Sort"), cmbSort);
    labelled(tr("&against"), cmbSecondSort);
    labelled(tr("S&hape"), cmbShape);
    labelled(tr("&n"), spnCount);
    labelled(tr("S&eed"), spnSeed);
    top->addWidget(chbDescending);
    top->addWidget(btnInput);
    top->addWidget(lblInput, 1);
    // lblInput is hidden unless the learner's own values are shown. This stretch then takes up the
    // free room and keeps the legend button at the right edge.
    top->addStretch(1);
    top->addWidget(btnLegend);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnPlay);
    bottom->addWidget(btnBack);
    bottom->addWidget(btnForward);
    bottom->addWidget(cmbStep);
    bottom->addWidget(chbSameStep);
    bottom->addWidget(Timeline, 1);
    bottom->addWidget(sldSpeed);
    bottom->addWidget(lblSpeed);
    bottom->addWidget(chbSound);
    bottom->addWidget(sldVolume);
    bottom->addWidget(btnExport);

    auto* middle = new QHBoxLayout;
    auto* watched = new QVBoxLayout;
    watched->setSpacing(2);
    watched->addWidget(fPictures, 1);
    watched->addLayout(narration);
    middle->addLayout(watched, 1);
    middle->addWidget(legendArea);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    fTimer = new QTimer(this);
    fTimer->setInterval(kFrameMs);
    connect(fTimer, &QTimer::timeout, this, [this] { Tick(); });
    connect(btnPlay, &QPushButton::clicked, this, [this] { setPlaying(!Playing()); });
    connect(btnBack, &QPushButton::clicked, this, [this] { Step(-1, static_cast<StepUnit>(cmbStep->currentIndex())); });
    connect(btnForward, &QPushButton::clicked, this, [this] { Step(1, static_cast<StepUnit>(cmbStep->currentIndex())); });
    connect(Timeline, &WatchTimeline::moved, this, [this](std::size_t k) { SeekTo(k); });
    // Also called once by hand below, because the slider got its first value before the signal was
    // connected.
    const auto speed = [this] {
        lblSpeed->setText(tr("%1 steps/s").arg(QLocale().toString(std::llround(EventsPerSecond(sldSpeed->value())))));
    };
    connect(sldSpeed, &QSlider::valueChanged, this, speed);
    connect(chbSound, &QCheckBox::toggled, this, [this](bool on) {
        const QString error = fSound->setEnabled(on);
        if (!error.isEmpty()) {
            // Said where it is seen: a box that looks live but never checks puzzles.
            const QSignalBlocker quiet(chbSound);
            // With signals on, this would run the handler a second time with on = false.
            chbSound->setChecked(false);
            chbSound->setToolTip(error);
            chbSound->setText(tr("S&ound: none here"));
            chbSound->setEnabled(false);
        }
        sldVolume->setEnabled(fSound->Enabled());
    });
    // The slider's starting value of 50 is never sent, being set before this connection. It agrees
    // with the 0.5 that WatchSound starts with, and the two should be kept equal.
    connect(sldVolume, &QSlider::valueChanged, this, [this](int v) { fSound->setVolume(v / 100.0); });
    speed();
    connect(btnExport, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Export the picture"), QStringLiteral("watch.png"),
                                                          tr("PNG image (*.png);;SVG drawing (*.svg)"));
        if (!path.isEmpty()) ExportPicture(path);
    });
    // Makes a slot from a function that writes one setting: the slot stores the new value in
    // fSettings and rebuilds both traces from step 0. These connections come after the controls
    // are filled, so that filling them does not set off a Rebuild each time.
    const auto changed = [this](auto write) {
        return [this, write](auto value) {
            write(fSettings, value);
            Rebuild();
        };
    };
    connect(cmbSort, &QComboBox::currentIndexChanged, this,
            changed([](WatchSettings& s, int i) { s.first = AllTraceSorts()[static_cast<std::size_t>(i)].sort; }));
    connect(cmbSecondSort, &QComboBox::currentIndexChanged, this, changed([](WatchSettings& s, int i) {
                s.second = i > 0 ? std::optional(AllTraceSorts()[static_cast<std::size_t>(i - 1)].sort) : std::nullopt;
            }));
    connect(cmbShape, &QComboBox::currentIndexChanged, this,
            changed([](WatchSettings& s, int i) { s.shape = AllShapes()[static_cast<std::size_t>(i)].shape; }));
    connect(spnCount, &QSpinBox::valueChanged, this, changed([](WatchSettings& s, int v) { s.count = v; }));
    connect(spnSeed, &QSpinBox::valueChanged, this,
            changed([](WatchSettings& s, int v) { s.seed = static_cast<std::uint32_t>(v); }));
    connect(chbDescending, &QCheckBox::toggled, this, changed([](WatchSettings& s, bool v) { s.descending = v; }));

    // Wide enough for two pictures' merge cost lines at their longest (1,000
    // values) in the desktop's font, beside the legend: the line is a
    // picture's widest text.
    const QString longest = tr("Merge cost so far %1   n·H of the run lengths %2   (%3 × n·H)")
                                .arg(QLocale().toString(99999), QLocale().toString(99999), QStringLiteral("9.99"));
    // The 16 is the 8 that Paint's area is inset by on the left and on the right, as in
    // ExportPicture.
    const int picture = PictureA->fontMetrics().horizontalAdvance(longest) + 16 + 8;  // its margins, and a little room
    const int wide = legendArea->maximumWidth() + 30 + 2 * picture;
    // Fitted to the screen's free room less a frame (not known before the
    // window is shown): a window taller than the screen is cut by the window
    // manager, and the cost line at the pictures' foot goes first. Never
    // below the layout's least (every lane and line still drawn), nor
    // narrower than the cost lines.
    const QRect room = screen()->availableGeometry().adjusted(0, 0, -16, -40);
    const QSize least = layout->minimumSize();
    // With 1366 x 728 free, room is 1350 x 688: the height becomes 688 unless the layout needs
    // more, and the width 1180 unless the cost lines need more.
    resize(std::max(wide, std::min(1180, room.width())), std::max(least.height(), std::min(760, room.height())));
    // The controls are set from the default settings first, then the first traces are made. Only
    // after Rebuild may the pictures' replays be read.
    ShowSettings();
    Rebuild();
    // A combo, spin box or button with the focus would take Space or the arrow keys for itself,
    // before the window's keyPressEvent could use them.
    PictureA->setFocus();
}

WatchWindow::~WatchWindow() = default;

void WatchWindow::Watch(Shape shape, int n, std::uint32_t seed, TraceSort first, std::optional<TraceSort> second,
                        bool descending) {
    // Starts from fresh settings, not from fSettings, so that nothing of an earlier call, such as
    // the learner's own values, is carried over.
    WatchSettings s;
    s.shape = shape;
    s.count = n;
    s.seed = seed;
    s.first = first;
    s.second = second;
    s.descending = descending;
    Watch(s);
}

void WatchWindow::Watch(const WatchSettings& settings) {
    fSettings = settings;
    ShowSettings();
    Rebuild();
}

// Copies fSettings to the controls, and never the other way. Callers follow it with Rebuild, since
// it makes no trace itself.
void WatchWindow::ShowSettings() {
    // Without the blockers each assignment below would write to fSettings and rebuild halfway
    // through. The -1 given to cmbShape further down would also reach its handler, which uses the
    // index to look up AllShapes.
    const QSignalBlocker b1(cmbSort), b2(cmbSecondSort), b3(cmbShape), b4(spnCount), b5(spnSeed), b6(chbDescending);
    const auto sortIndex = [](TraceSort sort) {
        const auto sorts = AllTraceSorts();
        return static_cast<int>(std::find_if(sorts.begin(), sorts.end(), [&](const TraceSortInfo& s) { return s.sort == sort; }) -
                                sorts.begin());
    };
    const auto shapes = AllShapes();
    cmbSort->setCurrentIndex(sortIndex(fSettings.first));
    cmbSecondSort->setCurrentIndex(fSettings.second ? sortIndex(*fSettings.second) + 1 : 0);
    cmbShape->setCurrentIndex(static_cast<int>(
        std::find_if(shapes.begin(), shapes.end(), [&](const ShapeInfo& s) { return s.shape == fSettings.shape; }) -
        shapes.begin()));
    // The shape's controls make no input while the learner's values are shown.
    const bool own = fSettings.values.has_value();
    // Shapes are drawn from 8 to 1,000 values; the learner's own may be any count.
    spnCount->setRange(own ? 1 : 8, own ? std::max(1000, static_cast<int>(fSettings.values->size())) : 1000);
    // Set after the range, because a spin box forces its value into the range in force at the
    // time.
    spnCount->setValue(fSettings.count);
    spnSeed->setValue(static_cast<int>(fSettings.seed));
    chbDescending->setChecked(fSettings.descending);
    for (QWidget* w : {static_cast<QWidget*>(cmbShape), static_cast<QWidget*>(spnCount), static_cast<QWidget*>(spnSeed)})
        w->setEnabled(!own);
    if (own) {
        // Greyed, they show what is watched: its count, and its shape and
        // seed where known, else nothing.
        spnCount->setValue(static_cast<int>(fSettings.values->size()));
        // An index of -1 leaves the combo blank, for values whose shape is not known.
        if (fSettings.ownShape) cmbShape->setCurrentIndex(static_cast<int>(
            std::find_if(shapes.begin(), shapes.end(), [&](const ShapeInfo& s) { return s.shape == *fSettings.ownShape; }) -
            shapes.begin()));
        else cmbShape->setCurrentIndex(-1);
        // clear() empties only the text of the box. Its value stays, and fSettings.seed is
        // untouched.
        if (fSettings.ownSeed) spnSeed->setValue(static_cast<int>(*fSettings.ownSeed));
        else spnSeed->clear();
    }
    lblInput->setVisible(own);
    lblInput->setText(own ? tr("Input: %1").arg(QString::fromStdString(fSettings.source)) : QString());
}

// Makes new replays from fSettings and starts them at step 0. Both sorts get the same values, so
// their pictures can be compared. Call it after each change of fSettings.
void WatchWindow::Rebuild() {
    // Stopped first, so that no tick plays on through the change of traces.
    setPlaying(false);
    const WatchSettings& s = fSettings;
    const Shape shape = s.shape;
    const std::uint32_t seed = s.seed;
    const std::vector<std::int32_t> values = s.values ? *s.values : MakeValues(shape, s.count, seed, kRange);
    const bool descending = s.descending;
    const QString title = tr("%1, n = %2, %3")
                              .arg(!s.values ? Text(ShapeName(shape))
                                   : s.heading.empty() ? tr("your values")
                                                       : QString::fromStdString(s.heading))
                              .arg(values.size())
                              .arg(descending ? tr("descending") : tr("ascending"));
    const auto make = [&](TraceSort sort) {
        // An opened trace is shown as it was recorded for as long as the sort, the direction and
        // the values all match it. Any difference means recording anew. It is not moved from, so a
        // later Rebuild can match it again.
        if (fOpened && fOpened->sort == sort && fOpened->descending == descending && fOpened->values == values)
            return std::make_shared<TraceReplay>(*fOpened);
        Trace trace = RecordTrace(values, sort, descending);
        // The shape and the seed describe only values drawn from them. The learner's own values
        // leave both unset here.
        if (!s.values) {
            trace.shape = std::string(ShapeName(shape));
            trace.seed = seed;
        }
        return std::make_shared<TraceReplay>(std::move(trace));
    };
    PictureA->setTrace(make(s.first), title);
    const bool two = s.second.has_value();
    // A null replay in PictureB is how the other methods know that there is one sort only: Shown,
    // Moved and ShowNarration all test it.
    PictureB->setTrace(two ? make(*s.second) : nullptr, title);
    PictureB->setVisible(two);
    lblNarrationB->setVisible(two);

    fLength = PictureA->Replay()->EventCount();
    std::vector<std::size_t> second;
    if (two) {
        // The timeline spans the longer trace. With 300 and 420 events fLength is 420, and a seek
        // to 350 leaves the first sort at its last state, 300.
        fLength = std::max(fLength, PictureB->Replay()->EventCount());
        second = PictureB->Replay()->PositionsAfter(TraceEventKind::MergeEnd);
    }
    Timeline->setMarks(PictureA->Replay()->PositionsAfter(TraceEventKind::MergeEnd), std::move(second), fLength);
    SeekTo(0);
}

// PictureA comes first and is always included, as Rebuild gives it a replay each time.
std::vector<WatchPicture*> WatchWindow::Shown() const {
    if (PictureB->Replay()) return {PictureA, PictureB};
    return {PictureA};
}

// The step of the sort furthest back among those still running, or fLength once all have ended.
// With one at 300 of 300 and the other at 350 of 420 the answer is 350. Counting the finished sort
// would give 300, and play at the same step would then never get beyond it.
std::size_t WatchWindow::Position() const {
    std::optional<std::size_t> behind;
    for (WatchPicture* pic : Shown()) {
        const TraceReplay& r = *pic->Replay();
        if (r.Position() < r.EventCount()) behind = std::min(behind.value_or(r.Position()), r.Position());
    }
    return behind.value_or(fLength);
}

// Takes any position: each picture stops at its own last state, so callers need not check the
// upper end.
void WatchWindow::SeekTo(std::size_t position) {
    for (WatchPicture* pic : Shown()) pic->setPosition(position);
    Moved();
}

// Call it once after all pictures have been moved, not once for each. The tones of both sorts then
// go to the output as one mix, and the timeline never shows one sort moved and the other not.
void WatchWindow::Moved() {
    std::optional<std::size_t> second;
    if (PictureB->Replay()) second = PictureB->Replay()->Position();
    Timeline->setPositions(PictureA->Replay()->Position(), second);
    ShowNarration();
    Sound();
}

// At most one tone a sort, for the event it has just reached. In play the limit is one event's
// time but at least one frame: 0.1 s at 10 events a second, 0.016 s at 100, where an event takes
// only 0.01 s. A step made while paused may sound for up to 1 s.
void WatchWindow::Sound() {
    if (!fSound->Enabled()) return;
    std::vector<Tone> tones;
    for (WatchPicture* pic : Shown())
        if (const std::optional<Tone> t = ToneOf(*pic->Replay())) tones.push_back(*t);
    // In play, a tone lasts no longer than one event's time.
    fSound->Play(tones, Playing() ? std::max(kFrameMs / 1000.0, 1 / EventsPerSecond(sldSpeed->value())) : 1.0);
}

void WatchWindow::ShowNarration() {
    lblNarrationA->setText(Text(Narrate(*PictureA->Replay())));
    if (PictureB->Replay()) lblNarrationB->setText(Text(Narrate(*PictureB->Replay())));
}

void WatchWindow::Step(int direction, StepUnit unit) {
    // StepUnit::Event also falls through to MergeEnd, which does no harm: both branches below deal
    // with it before kind is used.
    const TraceEventKind kind = unit == StepUnit::Comparison ? TraceEventKind::Compare
                                : unit == StepUnit::Move     ? TraceEventKind::Move
                                : unit == StepUnit::Run      ? TraceEventKind::Run
                                                             : TraceEventKind::MergeEnd;
    if (chbSameStep->isChecked()) {
        // Both to the nearest such event of either, at the same step.
        const std::size_t at = Position();
        // Going back from 0 must stay at 0, since the unsigned position would wrap round to a huge
        // one. Going forward needs no such check, as the pictures stop at their ends.
        if (unit == StepUnit::Event) return SeekTo(direction > 0 ? at + 1 : (at > 0 ? at - 1 : 0));
        std::optional<std::size_t> to;
        for (WatchPicture* pic : Shown()) {
            const TraceReplay& r = *pic->Replay();
            if (direction > 0 && at >= r.EventCount()) continue;
            const std::optional<std::size_t> k = direction > 0 ? r.NextAfter(kind) : r.PreviousAfter(kind);
            // The nearest event wins: the smallest position going forward, the largest going back.
            // If the next comparisons end at steps 42 and 45, both sorts go to 42; if the previous
            // ones lie at 35 and 38, both go to 38.
            if (k && (!to || (direction > 0 ? *k < *to : *k > *to))) to = k;
        }
        // With no such event left in either sort, go to the very end or the very start.
        return SeekTo(to ? *to : (direction > 0 ? fLength : 0));
    }
    // Each sort to its own next (previous) such event, or to its end (start).
    for (WatchPicture* pic : Shown()) {
        // The sort's own position counts here, not Position(), so the two may come to stand at
        // different steps. A sort that has ended stays at its end when stepped forward.
        const TraceReplay& r = *pic->Replay();
        const std::size_t at = r.Position();
        std::size_t to = 0;
        if (unit == StepUnit::Event) to = direction > 0 ? at + 1 : (at > 0 ? at - 1 : 0);
        else if (direction > 0) to = r.NextAfter(kind).value_or(r.EventCount());
        else to = r.PreviousAfter(kind).value_or(0);
        pic->setPosition(to);
    }
    Moved();
}

// The timer is the only record of whether the window is playing. There is no flag to keep in step
// with it.
bool WatchWindow::Playing() const { return fTimer->isActive(); }

void WatchWindow::setPlaying(bool playing) {
    // Play pressed at the end starts over. The test of playing comes first for a reason: the
    // constructor's Rebuild calls setPlaying(false) before PictureA has a replay, and Position()
    // would read through a null pointer.
    if (playing && Position() >= fLength) SeekTo(0);
    if (playing) fTimer->start();
    else fTimer->stop();
    // The part of a step left over from earlier play must not count towards the next.
    fCarry = 0;
    btnPlay->setText(playing ? tr("Pause") : tr("Play"));
}

// Turns speed into whole steps and carries the fraction on. With the slider at 50, 100 events a
// second make 1.6 a tick: the first tick goes 1 step and keeps 0.6, the second has 2.2, goes 2 and
// keeps 0.2. Each tick counts as kFrameMs however late it comes, so slow painting slows the play
// instead of making it skip.
void WatchWindow::Tick() {
    fCarry += EventsPerSecond(sldSpeed->value()) * kFrameMs / 1000.0;
    const auto steps = static_cast<std::size_t>(fCarry);
    fCarry -= static_cast<double>(steps);
    // At low speeds most ticks have no whole step yet. They must not reach Moved, which would
    // sound the same tone again.
    if (steps && chbSameStep->isChecked()) SeekTo(Position() + steps);
    else if (steps) {
        // Each sort goes on from its own position, so a lead gained by stepping them apart is
        // kept. At 10,000 events a second this is 160 steps at once, and only the last of them is
        // narrated and sounded.
        for (WatchPicture* pic : Shown()) pic->setPosition(pic->Replay()->Position() + steps);
        Moved();
    }
    // True only when every sort shown has ended, so the longer one plays to its end.
    if (Position() >= fLength) setPlaying(false);
}

void WatchWindow::keyPressEvent(QKeyEvent* e) {
    const auto unit = static_cast<StepUnit>(cmbStep->currentIndex());
    switch (e->key()) {
        case Qt::Key_Space: setPlaying(!Playing()); break;
        case Qt::Key_Right: Step(1, unit); break;
        case Qt::Key_Left: Step(-1, unit); break;
        case Qt::Key_Home: SeekTo(0); break;
        case Qt::Key_End: SeekTo(fLength); break;
        case Qt::Key_L: btnLegend->toggle(); break;
        // Returns before the accept below, so that keys not used here go on to the parent as
        // usual.
        default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

// Paints the pictures again through Paint instead of copying the screen, so an SVG keeps its lines
// and text as drawing commands. The path's ending chooses the format, and false means that nothing
// usable was written.
bool WatchWindow::ExportPicture(const QString& path) const {
    const QSize size = fPictures->size();
    const auto paint = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        int x = 0;
        for (WatchPicture* pic : {PictureA, PictureB}) {
            // isVisible() is also false while the window itself is not shown. PictureA is exempt,
            // so that there is always a picture to export.
            if (!pic->isVisible() && pic != PictureA) continue;
            const QRectF area(x, 0, pic->width(), pic->height());
            // An SVG starts out empty, so each picture brings its own background.
            p.fillRect(area, pic->palette().color(QPalette::Base));
            pic->Paint(p, area.adjusted(8, 6, -8, -6));
            x += pic->width() + 2;
        }
    };
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(windowTitle());
        QPainter p;
        // begin() is called by hand, not through the painter's constructor, so that a file that
        // cannot be opened is reported.
        if (!p.begin(&svg)) return false;
        paint(p);
        return p.end();
    }
    // At least two pixels a unit, even on a plain screen: pictures of 880 x 640 give an image of
    // 1760 x 1280. With the ratio set on the image, paint can go on using the same logical
    // coordinates as for SVG.
    const qreal scale = std::max<qreal>(2, devicePixelRatioF());
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(palette().color(QPalette::Window));
    {
        // The block ends the painter before the image is saved.
        QPainter p(&image);
        paint(p);
    }
    // Qt takes the format from the path's suffix, and the result is false where it has no writer
    // for it or the write fails.
    return image.save(path);
}

}  // namespace tessik
