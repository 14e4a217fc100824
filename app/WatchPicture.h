#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "trace/Replay.h"

namespace tessik {

// The run colours: the Okabe-Ito palette (told apart with the common forms
// of colour blindness), without its black, cycled by run number.
QColor RunColour(int run);

// One sort as it stands at a step of its trace: the list lane, the memory
// lane, the run stack, the merge tree and the counters. Painted in logical
// coordinates, so that it is as sharp at a scale of 2 as at 1, and in the
// colours of the widget's palette (the run colours aside).
class WatchPicture : public QWidget {
    Q_OBJECT

public:
    explicit WatchPicture(QWidget* parent = nullptr);
    ~WatchPicture() override;

    // Takes the trace to show (replayed from its start), or none.
    void setTrace(std::shared_ptr<TraceReplay> replay, const QString& inputTitle);
    TraceReplay* Replay() const { return fReplay.get(); }
    // What the title says of the input ("random, n = 64, ascending").
    const QString& InputTitle() const { return fInputTitle; }
    // Shows the state after `position` events (the last state past its end).
    void setPosition(std::size_t position);

    // Paints the picture into `area`; what the widget paints, and what the
    // export and the benchmark paint.
    void Paint(QPainter& painter, const QRectF& area) const;

    // The text of the tooltip at a point of the picture painted into area,
    // or an empty text where nothing is marked.
    QString TipAt(const QPointF& at, const QRectF& area) const;

    // The merge cost line as it stands, which the picture must be wide enough for.
    QString CostText() const;

    // The picture's sections, top to bottom, as painted into the widget:
    // the title, the lanes (the list, the entries of tessik::sort, memory),
    // the run stack or the phases, the merge tree, the merge cost line.
    std::vector<QRectF> SectionRects() const;

    QSize sizeHint() const override { return {560, 640}; }
    QSize minimumSizeHint() const override { return {320, 420}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    struct Layout {
        QRectF title, list, memory, stack, tree, cost;
        QRectF entries;  // tessik::sort: its array, in place of the run stack and the tree
    };
    Layout LayOut(const QRectF& area) const;
    void PaintListLane(QPainter& p, const QRectF& r, const std::vector<std::int32_t>& order,
                       const std::vector<std::int32_t>& placeOf, const ListMarks& marks) const;
    void PaintMemoryLane(QPainter& p, const QRectF& r, const ListMarks& marks) const;
    void PaintEntriesLane(QPainter& p, const QRectF& r, const ListMarks& marks) const;
    void PaintPhases(QPainter& p, const QRectF& r) const;
    void PaintStack(QPainter& p, const QRectF& r) const;
    void PaintTree(QPainter& p, const QRectF& r) const;
    void PaintCost(QPainter& p, const QRectF& r) const;
    // Where the zero line lies in a lane, and an element's bar from it.
    double Baseline(const QRectF& r) const;
    std::pair<double, double> BarSpan(const QRectF& r, std::int32_t element) const;
    std::vector<QRectF> StackBoxes(const QRectF& r) const;

    std::shared_ptr<TraceReplay> fReplay;
    QString fInputTitle;
    double fLow = 0;  // the bars' scale, holding zero and every value
    double fHigh = 1;
    std::uint32_t fTreeHeight = 1;
};

}  // namespace tessik
