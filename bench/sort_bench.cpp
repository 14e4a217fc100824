// The Tessik sort against std::list<int32_t>::sort and std::sort on a
// std::vector, on the same values, at 10^4, 10^5 and 10^6 elements, so that
// the growth with n and the ratios can be read off one run. Building and
// freeing the lists is outside the timed region.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <tessik/RandomGenerator.h>
#include <tessik/IntegerClassComparator.h>
#include <tessik/LinkedListTessikSort.h>

namespace {

using namespace tessik;

constexpr uint32_t kSeed = 20240601u;
constexpr uint32_t kRange = 10000000u;

const std::vector<int32_t>& valuesFor(int64_t n) {
    static std::vector<int32_t> values;
    if (static_cast<int64_t>(values.size()) != n) {
        values.resize(static_cast<size_t>(n));
        TRandomGenerator gen(kSeed);
        for (int32_t& v : values) v = gen.draw(kRange);
    }
    return values;
}

// Each list starts from the same heap: a list freed in sorted order would
// otherwise hand the next one of its node size a scattered layout.
void freshHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void BM_TessikSort(benchmark::State& state) {
    const auto& values = valuesFor(state.range(0));
    int64_t comparisons = 0, moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TLinkedList<TInteger> list;
        for (int32_t v : values) list.add(new TInteger(v));
        TIntegerClassComparator cmp(true);
        cmp.count = 0;
        TLinkedListTessikSort<TInteger> engine;
        state.ResumeTiming();

        engine.sort(&list, &cmp);

        state.PauseTiming();
        comparisons = cmp.count;
        moves = engine.movesCount;
        for (auto* p = list.First(); p; p = p->Next()) delete p->Data();
        list.FreeAll();
        state.ResumeTiming();
    }
    state.counters["comparisons"] = static_cast<double>(comparisons);
    state.counters["moves"] = static_cast<double>(moves);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdListSort(benchmark::State& state) {
    const auto& values = valuesFor(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        freshHeap();
        std::list<int32_t> list(values.begin(), values.end());
        state.ResumeTiming();

        list.sort();

        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdSortVector(benchmark::State& state) {
    const auto& values = valuesFor(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int32_t> v = values;
        state.ResumeTiming();

        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TessikSort)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdListSort)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortVector)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
