// Timing harness for the window's commands, each against a baseline measured
// in the same run. Needs a QApplication; runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/Randomize.h"
#include "shapes/Shapes.h"
#include "workbench/Contenders.h"

namespace tessik {
// Reaches the window's private listing so that it can be timed alone.
struct Form2Access {
    static void ShowList(TForm2& form, TListBox& box) { form.ShowList(box); }
};
}  // namespace tessik

using namespace tessik;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMillion = 1000000;
constexpr uint32_t kRange = 10000000;
constexpr uint32_t kSeed = 0x5EEDu;

TForm2* gForm = nullptr;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::vector<int32_t> Draw(uint32_t seed, int n) {
    return MakeValues(Shape::Random, n, seed, kRange);
}

void SetUpWindow(int32_t count) {
    gForm->edtGenerateCount->setValue(count);
    gForm->edtGenerateRange->setValue(kRange);
    gForm->chbAscending->setChecked(true);
}

// The machine is shared, so each comparison is paired: every iteration times
// the command and its baseline back to back, and the ratio is taken between
// the fastest of each, the figure least disturbed by other load.
struct BestPair {
    double best = 1e300, baseBest = 1e300;
    void Add(double t, double base) {
        best = std::min(best, t);
        baseBest = std::min(baseBest, base);
    }
    void Report(benchmark::State& state) const {
        state.counters["best_ms"] = best * 1e3;
        state.counters["base_best_ms"] = baseBest * 1e3;
        state.counters["ratio"] = best / baseBest;
    }
};
std::map<std::string, BestPair> gPairs;

// The listing has no baseline: its fastest time alone, and with the layout
// and paint of the view that follow it.
struct ListingTimes {
    double best = 1e300, withPaintBest = 1e300;
    bool measured = false;
};
ListingTimes gListing;

// Generate of a million right after a Sort of the previous million (it
// releases a sorted list, draws, lists), against a sorted std::list<int32_t>
// of a million destroyed and a new one filled with the same values.
void BM_GenerateAfterSort_vs_StdList(benchmark::State& state) {
    SetUpWindow(kMillion);
    const std::vector<int32_t> values = Draw(kSeed, kMillion);
    BestPair& pair = gPairs["generate"];
    for (auto _ : state) {
        Generator().setState(kSeed);
        gForm->btnGenerate->click();
        gForm->btnSort->click();
        Generator().setState(kSeed);
        const auto t0 = Clock::now();
        gForm->btnGenerate->click();
        const auto t1 = Clock::now();

        auto sorted = std::make_unique<std::list<int32_t>>(values.begin(), values.end());
        sorted->sort();
        const auto b0 = Clock::now();
        sorted.reset();
        auto fresh = std::make_unique<std::list<int32_t>>();
        for (int32_t v : values) fresh->push_back(v);
        benchmark::DoNotOptimize(fresh->back());
        const auto b1 = Clock::now();

        pair.Add(Seconds(t0, t1), Seconds(b0, b1));
        state.SetIterationTime(Seconds(t0, t1));
    }
    pair.Report(state);
}

// A listing of 10001 lines from a list of a million: the listing alone, and
// with the layout and paint of the view that follow it.
void BM_Listing10001(benchmark::State& state) {
    SetUpWindow(kMillion);
    Generator().setState(kSeed);
    gForm->btnGenerate->click();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Form2Access::ShowList(*gForm, *gForm->ListBox1);
        const auto t1 = Clock::now();
        gForm->ListBox1->doItemsLayout();
        gForm->ListBox1->viewport()->repaint();
        const auto t2 = Clock::now();
        gListing.best = std::min(gListing.best, Seconds(t0, t1));
        gListing.withPaintBest = std::min(gListing.withPaintBest, Seconds(t0, t2));
        state.SetIterationTime(Seconds(t0, t1));
    }
    gListing.measured = true;
    state.counters["best_ms"] = gListing.best * 1e3;
    state.counters["with_paint_best_ms"] = gListing.withPaintBest * 1e3;
}

// The Sort click against the engine alone on the same values, in a list built
// the way Generate builds it.
void BM_SortClick_vs_Engine(benchmark::State& state) {
    SetUpWindow(kMillion);
    const std::vector<int32_t> values = Draw(kSeed, kMillion);
    BestPair& pair = gPairs["sort"];
    for (auto _ : state) {
        Generator().setState(kSeed);
        gForm->btnGenerate->click();
        const auto t0 = Clock::now();
        gForm->btnSort->click();
        const auto t1 = Clock::now();
        // Empty the window's list, so that both lists start from the same
        // state of the allocator.
        gForm->edtGenerateCount->setValue(0);
        gForm->btnGenerate->click();
        gForm->edtGenerateCount->setValue(kMillion);

        // The engine alone on the same values, as the workbench runs it.
        auto base = bench::Prepare(bench::Contender::Engine, values, false);
        const auto b0 = Clock::now();
        base->Sort();
        const auto b1 = Clock::now();
        base.reset();
        pair.Add(Seconds(t0, t1), Seconds(b0, b1));
        state.SetIterationTime(Seconds(t0, t1));
    }
    pair.Report(state);
}

BENCHMARK(BM_GenerateAfterSort_vs_StdList)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing10001)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortClick_vs_Engine)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // No display needed unless QT_QPA_PLATFORM names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    TForm2 form;
    form.show();
    QApplication::processEvents();
    gForm = &form;

    benchmark::RunSpecifiedBenchmarks();
    gForm = nullptr;

    if (gPairs.count("generate")) {
        const BestPair& p = gPairs["generate"];
        std::printf(
            "Generate after Sort: %.1f ms, std::list destroy+refill: %.1f ms, ratio %.2f (limit "
            "1.5)\n",
            p.best * 1e3, p.baseBest * 1e3, p.best / p.baseBest);
    }
    if (gListing.measured) {
        std::printf("Listing of 10001 lines: %.2f ms (limit 10); with layout and paint: %.2f ms\n",
                    gListing.best * 1e3, gListing.withPaintBest * 1e3);
    }
    if (gPairs.count("sort")) {
        const BestPair& p = gPairs["sort"];
        std::printf("Sort click: %.1f ms, engine sort: %.1f ms, ratio %.3f (limit 1.1)\n",
                    p.best * 1e3, p.baseBest * 1e3, p.best / p.baseBest);
    }
    return 0;
}
