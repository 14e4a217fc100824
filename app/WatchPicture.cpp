#include "app/WatchPicture.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessik {

namespace {

constexpr std::array<QRgb, 7> kOkabeIto{0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442,
                                        0x0072B2, 0xD55E00, 0xCC79A7};
constexpr double kGap = 8;        // between sections
constexpr double kLabel = 15;     // a section's caption line
constexpr int kStackShown = 16;      // stack levels drawn at most; the rest counted left of them
constexpr double kLevelLine = 12;  // the run numbers above the stack's boxes
constexpr double kCostHeight = kLabel + 4 + 20;  // a rule, its caption and the line itself
constexpr std::size_t kEveryLink = 200;  // the memory lane draws each link as an arc up to this many nodes

QString Number(std::uint64_t v) { return QLocale().toString(static_cast<qulonglong>(v)); }

// A value short enough for a stack box: as it is up to four digits, else in
// thousands, millions or thousands of millions (32-bit values reach 2.1G).
QString ShortNumber(std::int32_t v) {
    const double a = std::abs(static_cast<double>(v));
    if (a < 10000) return QString::number(v);
    const auto [unit, suffix] = a < 1e6 ? std::pair{1e3, 'k'} : a < 1e9 ? std::pair{1e6, 'M'} : std::pair{1e9, 'G'};
    const double scaled = v / unit;
    return QString::number(scaled, 'f', std::abs(scaled) < 10 ? 1 : 0) + QChar(suffix);
}

// A colour between the palette's text and base colours, for what is drawn
// faintly on either a light or a dark desktop.
QColor Faint(const QPalette& pal, double textShare) {
    // Each channel is mixed on its own. With black text on a white base, a share of 0.75 gives 0 *
    // 0.75 + 1 * 0.25 = 0.25, a dark grey; a smaller share lies nearer the base.
    const QColor t = pal.color(QPalette::WindowText);
    const QColor b = pal.color(QPalette::Base);
    return QColor::fromRgbF(static_cast<float>(t.redF() * textShare + b.redF() * (1 - textShare)),
                            static_cast<float>(t.greenF() * textShare + b.greenF() * (1 - textShare)),
                            static_cast<float>(t.blueF() * textShare + b.blueF() * (1 - textShare)));
}

// The mark of a compared value: a triangle under its bar at x, pointing up
// at it, filled when comp answered true with it first.
void PaintComparedMark(QPainter& p, double x, double y, const QColor& ink, bool filled) {
    QPainterPath tri;
    tri.moveTo(x, y + 2);
    tri.lineTo(x - 5, y + 10);
    tri.lineTo(x + 5, y + 10);
    tri.closeSubpath();
    p.setPen(QPen(ink, 1.2));
    p.setBrush(filled ? QBrush(ink) : Qt::NoBrush);
    p.drawPath(tri);
    p.setBrush(Qt::NoBrush);
}

}  // namespace

QColor RunColour(int run) {
    // A negative number means that the value is not in a run yet, hence a neutral grey. The seven
    // colours repeat, so run 7 looks like run 0.
    if (run < 0) return QColor(0x9a, 0x9a, 0x9a);
    return QColor(kOkabeIto[static_cast<std::size_t>(run) % kOkabeIto.size()]);
}

WatchPicture::WatchPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

WatchPicture::~WatchPicture() = default;

void WatchPicture::setTrace(std::shared_ptr<TraceReplay> replay, const QString& inputTitle) {
    fReplay = std::move(replay);
    fInputTitle = inputTitle;
    if (fReplay) {
        const auto& values = fReplay->GetTrace().values;
        // The scale always holds zero, so that every bar stands on (or hangs
        // from) one baseline and its length is its value.
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        fLow = values.empty() ? 0 : std::min<double>(0, *low);
        fHigh = values.empty() ? 1 : std::max<double>(0, *high);
        if (fHigh <= fLow) fHigh = fLow + 1;
        fTreeHeight = 1;
        for (const MergeNode& node : fReplay->Tree()) fTreeHeight = std::max(fTreeHeight, node.height);
    }
    update();
}

void WatchPicture::setPosition(std::size_t position) {
    if (!fReplay) return;
    fReplay->SeekTo(std::min(position, fReplay->EventCount()));
    update();
}

void WatchPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    Paint(p, QRectF(rect()).adjusted(8, 6, -8, -6));
}

bool WatchPicture::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = TipAt(help->pos(), QRectF(rect()).adjusted(8, 6, -8, -6));
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(e);
}

WatchPicture::Layout WatchPicture::LayOut(const QRectF& area) const {
    Layout l;
    const double w = area.width();
    double y = area.top();
    const auto take = [&](double h) {
        const QRectF r(area.left(), y, w, h);
        y += h + kGap;
        return r;
    };
    // Every section's caption and gap, the title and the cost line are
    // counted before the lanes share the rest, and so is the least the run
    // stack (or the phases) takes: the cost line at the bottom then always
    // lies inside the picture, whatever its height.
    const double fixed = 34 + kGap + 4 * (kGap + kLabel) + kCostHeight;
    const double rest = std::max(200.0, area.height() - fixed);
    const double stackLeast = kLevelLine + 88.0;  // boxes and three lines of rule
    l.title = take(34);
    if (fReplay && fReplay->GetTrace().sort == TraceSort::Fast) {
        // The array beside the list; the phases where the run stack would be.
        const double phases = std::max(stackLeast, rest * 0.15) + rest * 0.02 - 4;
        const double share = (rest - phases - 4) / 0.83;  // what the three lanes share, as 0.28 : 0.33 : 0.22
        l.list = take(kLabel + share * 0.28);
        l.entries = take(kLabel + share * 0.33);
        l.memory = take(kLabel + share * 0.22);
        l.stack = take(kLabel + phases);
    } else {
        const double stack = std::max(stackLeast, rest * 0.15);
        const double share = (rest - stack) / 0.85;  // as 0.30 : 0.22 : 0.33
        l.list = take(kLabel + share * 0.30);
        l.memory = take(kLabel + share * 0.22);
        l.stack = take(kLabel + stack);
        l.tree = take(kLabel + share * 0.33 - 4);
    }
    l.cost = QRectF(area.left(), y, w, std::max(kCostHeight, area.bottom() - y));
    return l;
}

std::vector<QRectF> WatchPicture::SectionRects() const {
    const Layout l = LayOut(QRectF(rect()).adjusted(8, 6, -8, -6));
    std::vector<QRectF> sections{l.title, l.list};
    if (!l.entries.isEmpty()) sections.push_back(l.entries);
    sections.push_back(l.memory);
    sections.push_back(l.stack);
    if (!l.tree.isEmpty()) sections.push_back(l.tree);
    sections.push_back(l.cost);
    return sections;
}

double WatchPicture::Baseline(const QRectF& r) const { return r.bottom() + fLow / (fHigh - fLow) * r.height(); }

std::pair<double, double> WatchPicture::BarSpan(const QRectF& r, std::int32_t element) const {
    const double v = fReplay->GetTrace().values[static_cast<std::size_t>(element)];
    const double zero = Baseline(r);
    // At least a pixel, so that a zero (or a tiny value) is seen to be there.
    const double length = std::max(1.0, std::abs(v) / (fHigh - fLow) * r.height());
    return v < 0 ? std::pair{zero, zero + length} : std::pair{zero - length, zero};
}

void WatchPicture::Paint(QPainter& p, const QRectF& area) const {
    const QPalette& pal = palette();
    p.save();
    p.setFont(font());
    if (!fReplay) {
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(area, Qt::AlignCenter, tr("No sort"));
        p.restore();
        return;
    }
    const TraceReplay& replay = *fReplay;
    const Layout l = LayOut(area);

    // Title and counters.
    const ReplayCounters& c = replay.Counters();
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(pal.color(QPalette::WindowText));
    const QString sortTitle = QString::fromUtf8(TraceSortTitle(replay.GetTrace().sort).data(),
                                                static_cast<int>(TraceSortTitle(replay.GetTrace().sort).size()));
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignTop, sortTitle);
    const double titleWidth = p.fontMetrics().horizontalAdvance(sortTitle);
    p.setFont(font());
    p.drawText(l.title.adjusted(titleWidth + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, fInputTitle);
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignBottom,
               tr("comparisons %1   moves %2   runs %3   merges %4   step %5 of %6")
                   .arg(Number(c.comparisons), Number(c.moves), Number(c.runs), Number(c.merges),
                        Number(replay.Position()), Number(replay.EventCount())));

    const std::vector<std::int32_t> order = replay.Order();
    std::vector<std::int32_t> placeOf(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) placeOf[static_cast<std::size_t>(order[i])] = static_cast<std::int32_t>(i);
    const ListMarks marks = replay.Marks();

    const auto caption = [&](const QRectF& r, const QString& text) {
        p.setPen(Faint(pal, 0.75));
        p.drawText(QRectF(r.left(), r.top(), r.width(), kLabel), Qt::AlignLeft | Qt::AlignTop, text);
        return r.adjusted(0, kLabel, 0, 0);
    };
    PaintListLane(p, caption(l.list, tr("List, in list order (colour: the run each value was found in)")),
                  order, placeOf, marks);
    // Beyond kEveryLink nodes the lane writes its own caption, with a count.
    PaintMemoryLane(p,
                    caption(l.memory, replay.Size() <= kEveryLink
                                          ? tr("Memory, in address order, with each node's link to the next")
                                          : QString()),
                    marks);
    if (replay.GetTrace().sort == TraceSort::Fast) {
        PaintEntriesLane(p, caption(l.entries, tr("Entries: the array, slot 0 at the left (brackets: the sorted parts)")),
                         marks);
        PaintPhases(p, caption(l.stack, tr("Phases")));
    } else {
        PaintStack(p, caption(l.stack, tr("Run stack (bottom left)")));
        PaintTree(p, caption(l.tree, tr("Merge tree")));
    }
    PaintCost(p, l.cost);
    p.restore();
}

// tessik::sort's array: a bar a slot, for the value its entry holds (none
// before the fill reaches it). The stretch the last entry event changed is
// shaded, the two runs of a merge bracketed bold, the parts sorted so far
// bracketed beneath, the compared entries marked as in the list lane.
void WatchPicture::PaintEntriesLane(QPainter& p, const QRectF& area, const ListMarks& marks) const {
    const QPalette& pal = palette();
    const TraceReplay& replay = *fReplay;
    const auto held = replay.Slots();
    const std::size_t n = held.size();
    if (n == 0) return;
    const QRectF bars(area.left(), area.top(), area.width(), area.height() - 22);
    const double w = bars.width() / static_cast<double>(n);
    const auto& events = replay.GetTrace().events;
    const std::size_t at = replay.Position();
    const TraceEvent* last = at > 0 ? &events[at - 1] : nullptr;

    QColor highlight = pal.color(QPalette::Highlight);
    highlight.setAlphaF(0.22f);
    if (last && last->kind == TraceEventKind::Fill)
        p.fillRect(QRectF(bars.left() + last->y * w, bars.top(), w, bars.height()), highlight);
    if (last && IsStretchEvent(last->kind))
        p.fillRect(QRectF(bars.left() + last->run.first * w, bars.top(), last->run.count * w, bars.height()), highlight);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Faint(pal, 0.3), 1.0));
    p.drawLine(QPointF(bars.left(), Baseline(bars)), QPointF(bars.right(), Baseline(bars)));
    const double barWidth = w > 3 ? w - 1 : w;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t e = held[i];
        if (e < 0) continue;
        const auto [top, bottom] = BarSpan(bars, e);
        p.fillRect(QRectF(bars.left() + static_cast<double>(i) * w, top, std::max(barWidth, 0.6), bottom - top),
                   RunColour(replay.RunOf(e)));
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    const double bracketY = bars.bottom() + 4;
    const auto bracket = [&](double from, double count, double y, const QPen& pen) {
        p.setPen(pen);
        const double x0 = bars.left() + from * w + 0.5;
        const double x1 = bars.left() + (from + count) * w - 0.5;
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        p.drawLine(QPointF(x0, y - 3), QPointF(x0, y));
        p.drawLine(QPointF(x1, y - 3), QPointF(x1, y));
    };
    // The parts in order so far (found by the events up to here).
    for (std::size_t j = 0; j < at; ++j)
        if (events[j].kind == TraceEventKind::EntryPart)
            bracket(events[j].run.first, events[j].run.count, bracketY, QPen(Faint(pal, 0.45), 1.0));
    if (last && last->kind == TraceEventKind::EntryMerge) {
        const QPen bold(pal.color(QPalette::WindowText), 2.0);
        bracket(last->run.first, last->other.count, bracketY + 6, bold);
        bracket(last->run.first + last->other.count, last->run.count - last->other.count, bracketY + 6, bold);
    }

    // The compared pair, once the comparisons are of entries.
    if (marks.compared && held[0] >= 0) {
        const QColor ink = pal.color(QPalette::WindowText);
        for (const std::int32_t e : {marks.compared->x, marks.compared->y}) {
            const auto it = std::find(held.begin(), held.end(), e);
            if (it == held.end()) continue;
            const double cx = bars.left() + static_cast<double>(it - held.begin()) * w + w / 2;
            PaintComparedMark(p, cx, bracketY, ink, marks.compared->result && e == marks.compared->x);
        }
    }
}

// The three phases of tessik::sort, the one under way in bold, with what it
// does in a line.
void WatchPicture::PaintPhases(QPainter& p, const QRectF& r) const {
    const QPalette& pal = palette();
    const TraceReplay& replay = *fReplay;
    const auto& events = replay.GetTrace().events;
    const std::size_t at = replay.Position();
    // The phase: that of the event just done, or, for comparisons, of the
    // event they lead to (those before the fill check the order).
    const auto phaseOf = [](TraceEventKind k) {
        return k == TraceEventKind::Fill ? 1 : k == TraceEventKind::Relink ? 3 : IsStretchEvent(k) ? 2 : 0;
    };
    const bool filled = replay.Filled();
    std::size_t next = at;
    while (next < events.size() && events[next].kind == TraceEventKind::Compare) ++next;
    int phase = 0;  // 0 the check, 1 the fill, 2 the entry sort, 3 the relink, 4 done
    if (at == events.size() && at > 0) phase = 4;
    else if (at > 0 && events[at - 1].kind != TraceEventKind::Compare) phase = phaseOf(events[at - 1].kind);
    else if (filled) phase = next < events.size() ? phaseOf(events[next].kind) : 3;
    const QString names[] = {tr("Check the order"), tr("1 Fill"), tr("2 Entry sort"), tr("3 Relink")};
    const QString about[] = {
        tr("In order already costs n - 1 comparisons and nothing else; a list wholly descending is reversed, and one "
           "of 32 values or fewer sorted without the array."),
        tr("The list is read into an array of entries, one a node, from both ends at once."),
        tr("The entries are sorted in the array in parts, by runs merged in the powersort order."),
        tr("The sorted parts are merged straight into the list: each node's links are written once."),
        tr("Sorted.")};
    QFont bold = font();
    bold.setBold(true);
    double x = r.left();
    const double y = r.top() + 2;
    for (int i = 0; i < 4; ++i) {
        p.setFont(i == phase ? bold : font());
        p.setPen(i == phase ? pal.color(QPalette::WindowText) : Faint(pal, 0.55));
        const QString text = names[i] + (i < 3 ? QStringLiteral("   →   ") : QString());
        p.drawText(QPointF(x, y + p.fontMetrics().ascent()), text);
        x += p.fontMetrics().horizontalAdvance(text);
    }
    QString text = about[std::clamp(phase, 0, 4)];
    if (phase == 3 && filled) {
        // The relink compares a buffer's worth ahead, then writes those
        // nodes' links: which of the two this step is, and how far it got.
        std::size_t placed = 0;
        for (std::size_t j = 0; j < at; ++j) placed += events[j].kind == TraceEventKind::Relink;
        const bool linking = events[at - 1].kind == TraceEventKind::Relink;
        text = (linking ? tr("Links written: the buffer's nodes go into the list in order, each node's links written "
                             "once.")
                        : tr("Comparing: the sorted parts are merged into a buffer ahead of the list; no link is "
                             "written until the buffer's nodes are placed.")) +
               tr(" %1 of %2 nodes placed.").arg(placed).arg(replay.Size());
    }
    p.setFont(font());
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(QRectF(r.left(), y + 22, r.width(), r.height() - 24), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               text);
}

void WatchPicture::PaintListLane(QPainter& p, const QRectF& area, const std::vector<std::int32_t>& order,
                                  const std::vector<std::int32_t>& placeOf, const ListMarks& marks) const {
    const QPalette& pal = palette();
    const TraceReplay& replay = *fReplay;
    const std::size_t n = order.size();
    if (n == 0) return;
    // Bars above, then a band for the pending runs, then the links that change.
    const QRectF bars(area.left(), area.top(), area.width(), area.height() - 22);
    const double w = bars.width() / static_cast<double>(n);
    const auto xOf = [&](std::int32_t element) { return bars.left() + placeOf[static_cast<std::size_t>(element)] * w; };

    // The block about to move (where it is) or just moved (where it went).
    const auto band = [&](const TraceEvent& e, const QColor& colour) {
        const double x0 = xOf(e.run.first);
        const double x1 = xOf(e.run.last) + w;
        p.fillRect(QRectF(x0, bars.top(), x1 - x0, bars.height()), colour);
    };
    QColor highlight = pal.color(QPalette::Highlight);
    highlight.setAlphaF(0.22f);
    if (marks.moving) band(*marks.moving, highlight);
    if (marks.moved) band(*marks.moved, highlight);

    p.setRenderHint(QPainter::Antialiasing, false);
    if (fLow < 0) {  // under the bars, which all touch it
        p.setPen(QPen(Faint(pal, 0.6), 1.0));
        p.drawLine(QPointF(bars.left(), Baseline(bars)), QPointF(bars.right(), Baseline(bars)));
    }
    const double barWidth = w > 3 ? w - 1 : w;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t e = order[i];
        const auto [top, bottom] = BarSpan(bars, e);
        p.fillRect(QRectF(bars.left() + static_cast<double>(i) * w, top, std::max(barWidth, 0.6), bottom - top),
                   RunColour(replay.RunOf(e)));
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    // The pending runs: brackets under the bars; the two being merged bold.
    const double bracketY = bars.bottom() + 4;
    const auto stack = replay.Stack();
    for (std::size_t level = 0; level < stack.size(); ++level) {
        const MergeNode& node = replay.Tree()[static_cast<std::size_t>(stack[level])];
        const bool merging = marks.mergeLevel && (level == *marks.mergeLevel || level == *marks.mergeLevel + 1);
        p.setPen(QPen(merging ? pal.color(QPalette::WindowText) : Faint(pal, 0.45), merging ? 2.0 : 1.0));
        const double x0 = bars.left() + node.start * w + 0.5;
        const double x1 = bars.left() + (node.start + node.run.count) * w - 0.5;
        p.drawLine(QPointF(x0, bracketY), QPointF(x1, bracketY));
        p.drawLine(QPointF(x0, bracketY - 3), QPointF(x0, bracketY));
        p.drawLine(QPointF(x1, bracketY - 3), QPointF(x1, bracketY));
    }

    // The compared pair: a triangle under each bar, filled when comp was true.
    if (marks.compared) {
        const QColor ink = pal.color(QPalette::WindowText);
        for (const std::int32_t e : {marks.compared->x, marks.compared->y}) {
            const double cx = xOf(e) + w / 2;
            PaintComparedMark(p, cx, bracketY, ink, marks.compared->result && e == marks.compared->x);
            p.setPen(QPen(ink, 1.0, Qt::DotLine));
            p.drawLine(QPointF(cx, BarSpan(bars, e).first - 2), QPointF(cx, bars.top()));
        }
        p.setBrush(Qt::NoBrush);
    }

    // The links that change: dashed where they go, solid where they come.
    const auto links = [&](const std::vector<ListLink>& ls, Qt::PenStyle style) {
        QColor colour = pal.color(QPalette::Highlight);
        p.setPen(QPen(colour, 1.6, style));
        const double y = area.bottom() - 4;
        for (const ListLink& link : ls) {
            const double x0 = link.from < 0 ? bars.left() - 4 : xOf(link.from) + w / 2;
            const double x1 = link.to == kEndOfList ? bars.right() + 4 : xOf(link.to) + w / 2;
            QPainterPath arc;
            arc.moveTo(x0, bars.bottom());
            arc.cubicTo(x0, y, x1, y, x1, bars.bottom());
            p.drawPath(arc);
        }
    };
    links(marks.oldLinks, Qt::DashLine);
    links(marks.newLinks, Qt::SolidLine);
}

void WatchPicture::PaintMemoryLane(QPainter& p, const QRectF& area, const ListMarks& marks) const {
    const QPalette& pal = palette();
    const TraceReplay& replay = *fReplay;
    const std::size_t n = replay.Size();
    if (n == 0) return;
    // Nodes as short bars along the bottom; links as arcs above them.
    const double nodeH = std::min(24.0, area.height() * 0.3);
    const QRectF nodes(area.left(), area.bottom() - nodeH, area.width(), nodeH);
    const double w = nodes.width() / static_cast<double>(n);
    const auto cx = [&](std::int32_t e) { return nodes.left() + (e + 0.5) * w; };

    p.setRenderHint(QPainter::Antialiasing, false);
    const double barWidth = w > 3 ? w - 1 : w;
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = static_cast<std::int32_t>(i);
        const auto [top, bottom] = BarSpan(nodes, e);
        p.fillRect(QRectF(nodes.left() + static_cast<double>(i) * w, top, std::max(barWidth, 0.6), bottom - top),
                   RunColour(replay.RunOf(e)));
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    const double base = nodes.top() - 2;
    const double room = base - area.top();
    if (n <= kEveryLink) {
        // A link to the neighbour in memory is a short step; any other an arc
        // as high as it is long (up to the lane's height).
        QPainterPath near, far;
        for (std::int32_t e = replay.First(); e != kEndOfList;) {
            const std::int32_t next = replay.Next(e);
            if (next == kEndOfList) break;
            if (next == e + 1) {
                near.moveTo(cx(e), base);
                near.lineTo(cx(next), base);
            } else {
                const double x0 = cx(e), x1 = cx(next);
                const double h = std::min(room, std::abs(x1 - x0) * 0.5 + 3);
                far.moveTo(x0, base);
                far.cubicTo(x0, base - h * 1.33, x1, base - h * 1.33, x1, base);
            }
            e = next;
        }
        p.setPen(QPen(Faint(pal, 0.35), 1.0));
        p.drawPath(near);
        p.setPen(QPen(Faint(pal, 0.55), 1.0));
        p.drawPath(far);
    } else {
        // Hundreds of arcs cross into a tangle that says nothing (and cost
        // most of the frame). Each node shows instead how far its link jumps:
        // a bar above it, the lane's height for a jump across the whole list,
        // none for a step to its neighbour. A list in memory order is flat;
        // a scattered one stands tall.
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor ink = Faint(pal, 0.55);
        std::size_t neighbours = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto e = static_cast<std::int32_t>(i);
            const std::int32_t next = replay.Next(e);
            if (next == kEndOfList) continue;
            if (next == e + 1) {
                ++neighbours;
                continue;
            }
            const double h = std::max(1.0, room * std::abs(next - e) / static_cast<double>(n));
            p.fillRect(QRectF(nodes.left() + static_cast<double>(i) * w, base - h, std::max(w, 0.6), h), ink);
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Faint(pal, 0.75));
        p.drawText(QRectF(area.left(), area.top() - kLabel, area.width(), kLabel), Qt::AlignLeft | Qt::AlignTop,
                   tr("Memory, in address order: how far each link jumps (%1 % to the next node)")
                       .arg(std::llround(100.0 * static_cast<double>(neighbours) / static_cast<double>(n - 1))));
    }

    // The links the move changes, as in the list lane.
    const auto links = [&](const std::vector<ListLink>& ls, Qt::PenStyle style) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1.8, style));
        for (const ListLink& link : ls) {
            if (link.from < 0 || link.to == kEndOfList) continue;
            const double x0 = cx(link.from), x1 = cx(link.to);
            const double h = std::min(room, std::abs(x1 - x0) * 0.5 + 3);
            QPainterPath arc;
            arc.moveTo(x0, base);
            arc.cubicTo(x0, base - h * 1.33, x1, base - h * 1.33, x1, base);
            p.drawPath(arc);
        }
    };
    links(marks.oldLinks, Qt::DashLine);
    links(marks.newLinks, Qt::SolidLine);
}

std::vector<QRectF> WatchPicture::StackBoxes(const QRectF& r) const {
    const auto stack = fReplay->Stack();
    const double gap = fReplay->GetTrace().sort == TraceSort::Power ? 22 : 8;
    const double width = 76;  // room for "-1.4G…-2.0G"
    const auto fit = static_cast<std::size_t>(std::max(1.0, (r.width() - 20 + gap) / (width + gap)));
    const std::size_t shown = std::min({stack.size(), fit, static_cast<std::size_t>(kStackShown)});
    std::vector<QRectF> boxes;
    // The top levels, when there are more than fit: the top is what moves.
    const double left = r.left() + (stack.size() > shown ? 20 : 0);
    for (std::size_t i = 0; i < shown; ++i)
        boxes.emplace_back(left + static_cast<double>(i) * (width + gap), r.top() + kLevelLine, width, 36);
    return boxes;
}

void WatchPicture::PaintStack(QPainter& p, const QRectF& r) const {
    const QPalette& pal = palette();
    const TraceReplay& replay = *fReplay;
    const auto stack = replay.Stack();
    const auto powers = replay.Powers();
    const std::vector<QRectF> boxes = StackBoxes(r);
    const std::size_t skip = stack.size() - boxes.size();
    const std::optional<std::uint32_t> merging = replay.Marks().mergeLevel;
    const auto& values = replay.GetTrace().values;
    const bool power = replay.GetTrace().sort == TraceSort::Power;

    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.9);
    p.setFont(small);
    if (skip > 0) {
        p.setPen(Faint(pal, 0.7));
        p.drawText(QRectF(r.left(), r.top() + kLevelLine, 20, 36), Qt::AlignCenter, QStringLiteral("+%1").arg(skip));
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::size_t level = skip + i;
        const MergeNode& node = replay.Tree()[static_cast<std::size_t>(stack[level])];
        const bool inMerge = merging && (level == *merging || level == *merging + 1);
        p.setPen(QPen(inMerge ? pal.color(QPalette::Highlight) : Faint(pal, 0.5), inMerge ? 2.0 : 1.0));
        p.setBrush(pal.color(QPalette::AlternateBase));
        p.drawRoundedRect(boxes[i], 3, 3);
        // Numbered from 1 at the bottom, as the narration names the runs.
        p.setPen(Faint(pal, 0.7));
        p.drawText(QRectF(boxes[i].left(), r.top(), boxes[i].width(), kLevelLine), Qt::AlignHCenter | Qt::AlignBottom,
                   tr("run %1").arg(level + 1));
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(boxes[i].adjusted(2, 1, -2, 0), Qt::AlignHCenter | Qt::AlignTop, Number(node.run.count));
        p.setPen(Faint(pal, 0.7));
        const QString span = ShortNumber(values[static_cast<std::size_t>(node.run.first)]) + QStringLiteral("…") +
                             ShortNumber(values[static_cast<std::size_t>(node.run.last)]);
        p.drawText(boxes[i].adjusted(1, 0, -1, -1), Qt::AlignHCenter | Qt::AlignBottom,
                   p.fontMetrics().elidedText(span, Qt::ElideMiddle, static_cast<int>(boxes[i].width()) - 2));
        if (power && level + 1 < stack.size() && powers[level] >= 0) {
            p.setPen(pal.color(QPalette::WindowText));
            p.drawText(QRectF(boxes[i].right(), boxes[i].top(), 22, 36), Qt::AlignCenter,
                       QString::number(powers[level]));
        }
    }
    p.setBrush(Qt::NoBrush);

    // The rule, with the values it is now applied to.
    QString rule;
    if (replay.GetTrace().sort == TraceSort::TopDown) {
        rule = tr("Rule: the list is cut in halves, and those in halves, down to single values; two halves merge "
                  "as soon as both are sorted");
        if (merging) rule += tr(" (merging runs %1 and %2)").arg(*merging + 1).arg(*merging + 2);
    } else if (!power) {
        if (stack.size() >= 2) {
            const auto below = replay.Tree()[static_cast<std::size_t>(stack[stack.size() - 2])].run.count;
            const auto top = replay.Tree()[static_cast<std::size_t>(stack.back())].run.count;
            rule = tr("Rule: while the run below the top is not longer than the top, they merge.   Now: %1 ≤ %2 is %3")
                       .arg(below)
                       .arg(top)
                       .arg(below <= top ? tr("true: merge") : tr("false: find the next run"));
            if (merging)
                rule = tr("Rule: while the run below the top is not longer than the top, they merge.   Merging runs "
                          "%1 and %2").arg(*merging + 1).arg(*merging + 2);
        } else {
            rule = tr("Rule: while the run below the top is not longer than the top, they merge (so the lengths "
                      "fall from the bottom up)");
        }
    } else {
        rule = tr("Rule: between the boxes, each boundary's power; a new boundary of power p first "
                  "merges the runs below it across boundaries of power > p");
        if (merging) rule += tr(" (merging runs %1 and %2)").arg(*merging + 1).arg(*merging + 2);
    }
    p.setFont(font());
    p.setPen(pal.color(QPalette::WindowText));
    const double ruleTop = kLevelLine + 40;
    p.drawText(QRectF(r.left(), r.top() + ruleTop, r.width(), r.height() - ruleTop),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, rule);
}

void WatchPicture::PaintTree(QPainter& p, const QRectF& r) const {
    const QPalette& pal = palette();
    const TraceReplay& replay = *fReplay;
    const std::size_t n = replay.Size();
    if (n == 0) return;
    const double w = r.width() / static_cast<double>(n);
    const double leafH = 6;
    const double dy = (r.height() - leafH - 4) / fTreeHeight;
    const auto yOf = [&](const MergeNode& node) { return r.bottom() - leafH - node.height * dy; };
    const auto mid = [&](const MergeNode& node) { return r.left() + (node.start + node.run.count / 2.0) * w; };

    // Each merge a bracket of three straight lines. As lines, drawn without
    // smoothing (they are upright or level, so it shows nothing): as one
    // smoothed path of a thousand runs' brackets this took 15 ms a frame at
    // a scale of 2, three quarters of the whole picture.
    std::vector<QLineF> edges;
    const auto tree = replay.Tree();
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const MergeNode& node = tree[i];
        if (!replay.Made(static_cast<std::int32_t>(i))) continue;
        if (node.left < 0) {
            p.fillRect(QRectF(r.left() + node.start * w, r.bottom() - leafH, std::max(node.run.count * w - 1, 0.8), leafH),
                       RunColour(static_cast<int>(node.runNumber)));
            continue;
        }
        const double y = yOf(node);
        const MergeNode& a = tree[static_cast<std::size_t>(node.left)];
        const MergeNode& b = tree[static_cast<std::size_t>(node.right)];
        const double ya = a.left < 0 ? r.bottom() - leafH : yOf(a);
        const double yb = b.left < 0 ? r.bottom() - leafH : yOf(b);
        edges.insert(edges.end(), {QLineF(mid(a), ya, mid(a), y), QLineF(mid(a), y, mid(b), y),
                                   QLineF(mid(b), y, mid(b), yb)});
    }
    p.setPen(QPen(pal.color(QPalette::WindowText), 1.0));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawLines(edges.data(), static_cast<int>(edges.size()));
    p.setRenderHint(QPainter::Antialiasing, true);
}

QString WatchPicture::CostText() const {
    if (!fReplay) return {};
    const TraceReplay& replay = *fReplay;
    const double bound = replay.EntropyBound();
    const double cost = static_cast<double>(replay.Counters().mergeCost);
    return tr("Merge cost so far %1   n·H of the run lengths %2%3")
        .arg(Number(replay.Counters().mergeCost), Number(static_cast<std::uint64_t>(std::llround(bound))),
             bound > 0 ? QStringLiteral("   (%1 × n·H)").arg(cost / bound, 0, 'f', 2) : QString());
}

// A section of its own, ruled off from the one above and captioned as the
// lanes are: as a bare line under the phases' text or the merge tree it was
// read as the end of them.
void WatchPicture::PaintCost(QPainter& p, const QRectF& r) const {
    const QPalette& pal = palette();
    p.setPen(QPen(Faint(pal, 0.3), 1.0));
    p.drawLine(QPointF(r.left(), r.top() + 1.5), QPointF(r.right(), r.top() + 1.5));
    p.setPen(Faint(pal, 0.75));
    p.drawText(QRectF(r.left(), r.top() + 4, r.width(), kLabel), Qt::AlignLeft | Qt::AlignTop,
               tr("Merge cost: the merged runs' lengths added up, against n·H"));
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(QRectF(r.left(), r.top() + 4 + kLabel, r.width(), r.height() - 4 - kLabel),
               Qt::AlignLeft | Qt::AlignVCenter, CostText());
}

QString WatchPicture::TipAt(const QPointF& at, const QRectF& area) const {
    if (!fReplay || fReplay->Size() == 0) return {};
    const TraceReplay& replay = *fReplay;
    const Layout l = LayOut(area);
    const auto& values = replay.GetTrace().values;
    const std::size_t n = replay.Size();
    const auto slot = [&](const QRectF& r) {
        return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0.0, (at.x() - r.left()) / r.width() * n)), 0, n - 1);
    };
    const auto describe = [&](std::int32_t e) {
        const std::int32_t run = replay.RunOf(e);
        return tr("value %1 (input element %2), %3")
            .arg(values[static_cast<std::size_t>(e)])
            .arg(e)
            .arg(run < 0 ? tr("not yet in a run") : tr("found in run %1").arg(run));
    };
    if (l.list.contains(at)) {
        const std::vector<std::int32_t> order = replay.Order();
        const std::int32_t e = order[slot(l.list)];
        QString tip = tr("List place %1: %2").arg(slot(l.list)).arg(describe(e));
        const ListMarks marks = replay.Marks();
        if (marks.compared && (marks.compared->x == e || marks.compared->y == e))
            tip += tr("\nJust compared: comp(%1, %2) was %3")
                       .arg(values[static_cast<std::size_t>(marks.compared->x)])
                       .arg(values[static_cast<std::size_t>(marks.compared->y)])
                       .arg(marks.compared->result ? tr("true") : tr("false"));
        if (marks.moving) tip += tr("\nShaded: the block about to be moved; dashed: the links that go");
        if (marks.moved) tip += tr("\nShaded: the block just moved; solid: the links it made");
        tip += tr("\nBrackets under the bars: the runs on the stack");
        return tip;
    }
    if (l.memory.contains(at)) {
        const auto e = static_cast<std::int32_t>(slot(l.memory));
        const std::int32_t next = replay.Next(e);
        return tr("Node %1, the %2th allocated: %3\nIts next link goes to %4")
            .arg(e)
            .arg(e + 1)
            .arg(describe(e))
            .arg(next == kEndOfList ? tr("the end of the list") : tr("node %1").arg(next));
    }
    if (!l.entries.isEmpty() && l.entries.contains(at)) {
        const std::size_t i = slot(l.entries);
        const std::int32_t e = replay.Slots()[i];
        return tr("Slot %1 of the array: %2").arg(i).arg(e < 0 ? tr("not filled yet") : describe(e)) +
               tr("\nShaded: the slots the last step wrote; brackets: the parts sorted so far, bold: two runs just "
                  "merged");
    }
    if (!l.entries.isEmpty() && l.stack.contains(at))
        return tr("tessik::sort's phases: the check, the fill, the entry sort, the relink");
    if (l.stack.contains(at)) {
        const std::vector<QRectF> boxes = StackBoxes(l.stack.adjusted(0, kLabel, 0, 0));
        const std::size_t skip = replay.Stack().size() - boxes.size();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].contains(at)) {
                const MergeNode& node = replay.Tree()[static_cast<std::size_t>(replay.Stack()[skip + i])];
                return tr("Run %1 of the stack, from the bottom: a pending run of %2 values, from %3 to %4")
                    .arg(skip + i + 1)
                    .arg(node.run.count)
                    .arg(values[static_cast<std::size_t>(node.run.first)])
                    .arg(values[static_cast<std::size_t>(node.run.last)]);
            }
        return tr("The run stack: the runs found and not yet merged, bottom first");
    }
    if (l.tree.contains(at))
        return tr("The merge tree: runs as coloured leaves, each merge joins two runs; it grows "
                  "as the merges happen");
    if (l.cost.contains(at))
        return tr("Merge cost: the lengths of all merged runs added up. n·H: the entropy of the "
                  "run lengths times n, a lower bound on the cost of any order of merging these runs");
    return {};
}

}  // namespace tessik
