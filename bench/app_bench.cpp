// Timing harness for the window's commands, each against a baseline measured
// in the same run. Needs a QApplication; runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IntegerClassComparator.h"
#include "LinkedListTessikSort.h"
#include "MainForm.h"
#include "Randomize.h"

namespace tessik {
// Reaches the window's private listing so that it can be timed alone.
struct TForm2Access {
    static void ShowList(TForm2& form, TListBox& box) { form.ShowList(box); }
};
}  // namespace tessik

using namespace tessik;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMillion = 1000000;
constexpr uint32_t kRange = 10000000;
constexpr uint32_t kSeed = 0x5EEDu;
constexpr int kIterations = 5;

TForm2* gForm = nullptr;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::vector<int32_t> Draw(uint32_t seed, int n) {
    TRandomGenerator g(seed);
    std::vector<int32_t> v(n);
    for (int32_t& x : v) x = g.draw(kRange);
    return v;
}

void SetUpWindow(int32_t count) {
    gForm->edtGenerateCount->setValue(count);
    gForm->edtGenerateRange->setValue(kRange);
    gForm->chbAscending->setChecked(true);
}

// Baseline of Generate: a sorted std::list<int32_t> of a million goes, a new
// one is filled with the same values.
void BM_StdListDestroyAndRefill(benchmark::State& state) {
    const std::vector<int32_t> values = Draw(kSeed, kMillion);
    for (auto _ : state) {
        auto sorted = std::make_unique<std::list<int32_t>>(values.begin(), values.end());
        sorted->sort();
        const auto t0 = Clock::now();
        sorted.reset();
        auto fresh = std::make_unique<std::list<int32_t>>();
        for (int32_t v : values) fresh->push_back(v);
        benchmark::DoNotOptimize(fresh->back());
        const auto t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
    }
}

// Generate of a million right after a Sort of the previous million: releases a
// sorted list, draws, lists.
void BM_GenerateAfterSort(benchmark::State& state) {
    SetUpWindow(kMillion);
    for (auto _ : state) {
        Generator().setState(kSeed);
        gForm->btnGenerate->click();
        gForm->btnSort->click();
        const auto t0 = Clock::now();
        gForm->btnGenerate->click();
        const auto t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
    }
}

// A listing of 10001 lines (from a list of a million), alone and with the
// view's layout and paint that follow it.
void BM_Listing10001(benchmark::State& state) {
    SetUpWindow(kMillion);
    Generator().setState(kSeed);
    gForm->btnGenerate->click();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TForm2Access::ShowList(*gForm, *gForm->ListBox1);
        const auto t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
    }
}

void BM_Listing10001WithLayoutAndPaint(benchmark::State& state) {
    SetUpWindow(kMillion);
    Generator().setState(kSeed);
    gForm->btnGenerate->click();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TForm2Access::ShowList(*gForm, *gForm->ListBox1);
        gForm->ListBox1->doItemsLayout();
        gForm->ListBox1->viewport()->repaint();
        const auto t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
    }
}

// Baseline of the Sort click: the engine alone on the same values, in a list
// built the way Generate builds it.
void BM_EngineSort(benchmark::State& state) {
    const std::vector<int32_t> values = Draw(kSeed, kMillion);
    for (auto _ : state) {
        TLinkedList<TInteger> list;
        for (int32_t v : values) list.add(new TInteger(v));
        const auto t0 = Clock::now();
        {
            TIntegerClassComparator comparator(true);
            TLinkedListTessikSort<TInteger> engine;
            engine.sort(&list, &comparator);
            benchmark::DoNotOptimize(engine.movesCount);
        }
        const auto t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
        for (auto* p = list.First(); p; p = p->Next()) delete p->Data();
    }
}

void BM_SortClick(benchmark::State& state) {
    SetUpWindow(kMillion);
    for (auto _ : state) {
        Generator().setState(kSeed);
        gForm->btnGenerate->click();
        const auto t0 = Clock::now();
        gForm->btnSort->click();
        const auto t1 = Clock::now();
        state.SetIterationTime(Seconds(t0, t1));
    }
}

BENCHMARK(BM_StdListDestroyAndRefill)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateAfterSort)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing10001)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing10001WithLayoutAndPaint)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineSort)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortClick)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps each one's mean time for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            ms[r.benchmark_name()] = r.real_accumulated_time * 1e3 / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

double Get(const TRatioReporter& r, const char* name) {
    for (const auto& [k, v] : r.ms)
        if (k.rfind(name, 0) == 0) return v;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    TForm2 form;
    form.show();
    QApplication::processEvents();
    gForm = &form;

    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    gForm = nullptr;

    const double base = Get(reporter, "BM_StdListDestroyAndRefill");
    const double generate = Get(reporter, "BM_GenerateAfterSort");
    const double listing = Get(reporter, "BM_Listing10001/");
    const double listingPainted = Get(reporter, "BM_Listing10001WithLayoutAndPaint");
    const double engine = Get(reporter, "BM_EngineSort");
    const double click = Get(reporter, "BM_SortClick");
    if (base > 0 && generate > 0)
        std::printf("Generate after Sort / std::list destroy+refill: %.2f x (limit 1.5)\n", generate / base);
    if (listing > 0) std::printf("Listing of 10001 lines: %.2f ms (limit 10)\n", listing);
    if (listingPainted > 0) std::printf("  with the view's layout and paint: %.2f ms\n", listingPainted);
    if (engine > 0 && click > 0)
        std::printf("Sort click / engine sort on the same values: %.3f x (limit 1.1)\n", click / engine);
    return 0;
}
