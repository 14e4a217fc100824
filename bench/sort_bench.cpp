// Every contender on every input shape at 10^4, 10^5 and 10^6 values, the same
// shapes and contenders as `tessik bench`, so that the growth with n and the
// ratios to std::list::sort (sort/<shape>/std-list/<n>) can be read off one run.
// Building and freeing the containers is outside the timed region. Pick some
// with --benchmark_filter, e.g. --benchmark_filter='sort/random/'.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "workbench/Contenders.h"
#include "shapes/Shapes.h"

namespace {

using namespace tessik;
using namespace tessik::bench;

constexpr uint32_t kSeed = 20240601u;
constexpr uint32_t kRange = 10000000u;

const std::vector<int32_t>& ValuesFor(Shape shape, int64_t n) {
    static std::map<std::pair<Shape, int64_t>, std::vector<int32_t>> cache;
    auto [it, fresh] = cache.try_emplace({shape, n});
    if (fresh) it->second = MakeValues(shape, static_cast<int32_t>(n), kSeed, kRange);
    return it->second;
}

void BM_Sort(benchmark::State& state, Shape shape, Contender contender) {
    const auto& values = ValuesFor(shape, state.range(0));
    const OperationCounts counts = CountOperations(contender, values, false);
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseFreedMemory();
        auto run = Prepare(contender, values, false);
        state.ResumeTiming();

        run->Sort();

        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    state.counters["comparisons"] = static_cast<double>(counts.comparisons);
    if (counts.moves) state.counters["moves"] = static_cast<double>(*counts.moves);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Resident memory in MB, or a negative number where /proc/self/status has none.
double ResidentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// What the process keeps after the engine has sorted five million values and
// the list is gone: the arena holds on to a small reserve only.
void BM_ResidentAfterFreeingFiveMillion(benchmark::State& state) {
    double idle = 0, after = 0;
    for (auto _ : state) {
        ReleaseFreedMemory();
        idle = ResidentMb();
        auto run = PrepareEngineFromGenerator(5000000, kSeed, kRange, false);
        run->Sort();
        run.reset();
        ReleaseFreedMemory();
        after = ResidentMb();
    }
    if (idle < 0) return state.SkipWithError("no /proc/self/status");
    state.counters["idle_mb"] = idle;
    state.counters["above_idle_mb"] = after - idle;
}
BENCHMARK(BM_ResidentAfterFreeingFiveMillion)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
    for (const ShapeInfo& shape : AllShapes())
        for (const ContenderInfo& contender : AllContenders())
            benchmark::RegisterBenchmark(
                ("sort/" + std::string(shape.name) + "/" + std::string(contender.name)).c_str(),
                BM_Sort, shape.shape, contender.contender)
                ->RangeMultiplier(10)
                ->Range(10000, 1000000)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
