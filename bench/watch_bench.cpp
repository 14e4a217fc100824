// The watch view's costs: recording a trace, and painting one frame.
//   tessik_watch_bench   (runs offscreen unless QT_QPA_PLATFORM is set)
// The painting figures, as measured for the README:
//   taskset -c 2-3 tessik_watch_bench --benchmark_filter=PaintFrame --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true   (one command line)
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

#include "app/WatchPicture.h"
#include "shapes/Shapes.h"
#include "trace/Replay.h"
#include "trace/Trace.h"

namespace {

using namespace tessik;

// A trace of 10,000 random values; the target is under 50 ms.
void BM_RecordTrace(benchmark::State& state) {
    const auto sort = static_cast<TraceSort>(state.range(1));
    const std::vector<std::int32_t> values =
        MakeValues(Shape::Random, static_cast<std::int32_t>(state.range(0)), 1, 1000000);
    std::size_t events = 0;
    for (auto _ : state) {
        const Trace trace = RecordTrace(values, sort, false);
        events = trace.events.size();
        benchmark::DoNotOptimize(trace.events.data());
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_RecordTrace)
    ->ArgsProduct({{10000}, {static_cast<int>(TraceSort::Tessik), static_cast<int>(TraceSort::Power)}})
    ->Unit(benchmark::kMillisecond);

// The replay of a whole trace of 10,000 values (what a drag of the timeline
// from one end to the other costs).
void BM_ReplayWhole(benchmark::State& state) {
    TraceReplay replay(RecordTrace(MakeValues(Shape::Random, 10000, 1, 1000000), TraceSort::Tessik, false));
    for (auto _ : state) {
        replay.SeekTo(replay.EventCount());
        replay.SeekTo(0);
    }
}
BENCHMARK(BM_ReplayWhole)->Unit(benchmark::kMillisecond);

// One frame of a picture of 1,000 values, half way through the sort, at a
// scale of 1 and 2; the target is under 8 ms (60 frames a second with room).
void PaintFrame(benchmark::State& state, TraceSort sort) {
    const auto shape = static_cast<Shape>(state.range(0));
    const int scale = static_cast<int>(state.range(1));
    WatchPicture picture;
    picture.resize(640, 720);
    picture.setTrace(std::make_shared<TraceReplay>(RecordTrace(MakeValues(shape, 1000, 1, 1000), sort, false)),
                     QStringLiteral("bench"));
    picture.setPosition(picture.Replay()->EventCount() / 2);
    QImage image(640 * scale, 720 * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, 640, 720), Qt::white);
        picture.Paint(p, QRectF(8, 6, 624, 708));
    }
}
void BM_PaintFrame(benchmark::State& state) { PaintFrame(state, TraceSort::Tessik); }
BENCHMARK(BM_PaintFrame)
    ->ArgsProduct({{static_cast<int>(Shape::Random), static_cast<int>(Shape::ShrinkingRuns)}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

// The same for tessik::sort, half way through (its entry sort): the list,
// the entries lane and the memory lane.
void BM_PaintFramePhases(benchmark::State& state) { PaintFrame(state, TraceSort::Fast); }
BENCHMARK(BM_PaintFramePhases)
    ->ArgsProduct({{static_cast<int>(Shape::Random)}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
