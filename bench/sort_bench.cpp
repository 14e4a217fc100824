// Every contender on every input shape, the same shapes and contenders as
// `tessik bench`, so that the growth with n and the ratios to std::list::sort
// can be read off one run:
//   sort/<shape>/<contender>/<n>            int32, nodes in list order, n = 10^5, 10^6
//   sort-scattered/<shape>/<contender>/<n>  int32, nodes at random addresses, n = 10^6
//   sort-record64/..., sort-string16/...    the larger elements, in order, n = 10^5
//   sort-int64/..., sort-double/..., sort-pair/..., sort-string48/...
//                                           the same, n = 10^5 (int64 also 10^3)
// Each entry times a fixed number of sorts (a million values in all) by hand:
// the containers are built and freed outside the timed part, and a fixed
// count keeps every entry under about a second instead of letting the library
// grow the count while the untimed setup dominates. The comparisons and moves
// are `tessik bench`'s to report: counting them here would cost each entry
// one more sort. Pick some with
// --benchmark_filter, e.g. --benchmark_filter='^sort/random/'.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "shapes/Shapes.h"
#include "workbench/Contenders.h"
#include "workbench/Runner.h"

namespace {

using namespace tessik;
using namespace tessik::bench;
using Clock = std::chrono::steady_clock;

// Values sorted per entry: the iterations are this over n.
constexpr int64_t kValuesPerEntry = 1000000;

const std::vector<int32_t>& ValuesFor(Shape shape, int64_t n) {
    static std::map<std::pair<Shape, int64_t>, std::vector<int32_t>> cache;
    auto [it, fresh] = cache.try_emplace({shape, n});
    if (fresh) it->second = MakeValues(shape, static_cast<int32_t>(n), kDefaultSeed, kDefaultRange);
    return it->second;
}

void BM_Sort(benchmark::State& state, Shape shape, Contender contender, Setup setup) {
    const auto& values = ValuesFor(shape, state.range(0));
    for (auto _ : state) {
        auto run = Prepare(contender, values, false, setup);
        const auto t0 = Clock::now();
        run->Sort();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        run.reset();
        ReleaseFreedMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Resident memory in MB, or a negative number where /proc/self/status has none.
double ResidentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// What the process keeps after the engine has sorted two million values and
// the list is gone: the arena holds on to a small reserve only.
void BM_ResidentAfterFreeingTwoMillion(benchmark::State& state) {
    double idle = 0, after = 0;
    for (auto _ : state) {
        ReleaseFreedMemory();
        idle = ResidentMb();
        auto run = PrepareEngineFromGenerator(2000000, kDefaultSeed, kDefaultRange, false);
        run->Sort();
        run.reset();
        ReleaseFreedMemory();
        after = ResidentMb();
    }
    if (idle < 0) return state.SkipWithError("no /proc/self/status");
    state.counters["idle_mb"] = idle;
    state.counters["above_idle_mb"] = after - idle;
}
BENCHMARK(BM_ResidentAfterFreeingTwoMillion)->Iterations(1)->Unit(benchmark::kMillisecond);

void Register(const std::string& prefix, Setup setup, std::vector<int64_t> sizes) {
    for (const ShapeInfo& shape : AllShapes())
        for (const ContenderInfo& contender : AllContenders()) {
            if (!Runs(contender.contender, setup.element)) continue;
            for (int64_t n : sizes)
                benchmark::RegisterBenchmark(
                    (prefix + "/" + std::string(shape.name) + "/" + std::string(contender.name))
                        .c_str(),
                    BM_Sort, shape.shape, contender.contender, setup)
                    ->Arg(n)
                    ->UseManualTime()
                    ->Iterations(std::max<int64_t>(1, kValuesPerEntry / n))
                    ->Unit(benchmark::kMillisecond);
        }
}

const bool kRegistered = [] {
    Register("sort", {Layout::Ordered, Element::Int32}, {100000, 1000000});
    Register("sort-scattered", {Layout::Scattered, Element::Int32}, {1000000});
    Register("sort-record64", {Layout::Ordered, Element::Record64}, {100000});
    Register("sort-string16", {Layout::Ordered, Element::String16}, {100000});
    Register("sort-int64", {Layout::Ordered, Element::Int64}, {1000, 100000});
    Register("sort-double", {Layout::Ordered, Element::Double}, {100000});
    Register("sort-pair", {Layout::Ordered, Element::Pair}, {100000});
    Register("sort-string48", {Layout::Ordered, Element::String48}, {100000});
    return true;
}();

}  // namespace
