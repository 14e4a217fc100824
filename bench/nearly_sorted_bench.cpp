// What "nearly sorted" means changes what a sort of it costs: the in-place
// sorts, tessik::sort and std::list::sort on six common readings of it, at
// 10^6 distinct values (a permutation) with nodes in list order, each list
// built fresh outside the timed part. Run with
//   tessik_nearly_sorted_bench --benchmark_enable_random_interleaving=true
//     --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
// (one line) and read each sort's median over std::list::sort's for the same input.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <list>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <tessik/sort.h>
#include <tessik/tessik_sort.h>

namespace {

enum class Nearly { RandomSwaps, RandomValues, RandomTail, AdjacentSwaps, NearSwaps, LocalNoise };

// 0 .. n-1 ascending, then disturbed; each reading changes about 1 % of it.
std::vector<int32_t> Values(Nearly kind, int32_t n) {
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    std::mt19937 gen(20240601);
    std::uniform_int_distribution<int32_t> any(0, n - 1);
    const auto at = [&](int32_t i) -> int32_t& { return v[static_cast<std::size_t>(i)]; };
    switch (kind) {
    case Nearly::RandomSwaps:  // n / 100 pairs anywhere swapped (the workbench's, on distinct values)
        for (int32_t k = 0; k < n / 100; ++k) std::swap(at(any(gen)), at(any(gen)));
        break;
    case Nearly::RandomValues:  // n / 100 elements replaced by random values
        for (int32_t k = 0; k < n / 100; ++k) at(any(gen)) = any(gen);
        break;
    case Nearly::RandomTail:  // the last 1 % random
        for (int32_t i = n - n / 100; i < n; ++i) at(i) = any(gen);
        break;
    case Nearly::AdjacentSwaps:  // 1 % of neighbours swapped
        for (int32_t i = 0; i + 1 < n; ++i)
            if (gen() % 100 == 0) std::swap(at(i), at(i + 1)), ++i;
        break;
    case Nearly::NearSwaps:  // n / 100 pairs at most 16 apart swapped
        for (int32_t k = 0; k < n / 100; ++k) {
            const int32_t i = any(gen);
            std::swap(at(i), at(std::min(n - 1, i + static_cast<int32_t>(gen() % 16))));
        }
        break;
    case Nearly::LocalNoise:  // every element off by up to 63
        for (int32_t i = 0; i < n; ++i) at(i) = i + static_cast<int32_t>(gen() % 64);
        break;
    }
    return v;
}

enum class Sort { StdList, Power, Tessik, Fast };

void BM_Nearly(benchmark::State& state, Nearly kind, Sort sort) {
    const std::vector<int32_t> values = Values(kind, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        std::list<int32_t> list(values.begin(), values.end());
        const auto t0 = std::chrono::steady_clock::now();
        switch (sort) {
        case Sort::StdList: list.sort(); break;
        case Sort::Power: tessik::power_sort(list); break;
        case Sort::Tessik: tessik::tessik_sort(list); break;
        case Sort::Fast: tessik::sort(list); break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(list.front());
    }
}

void Register() {
    const std::pair<Nearly, const char*> kinds[] = {
        {Nearly::RandomSwaps, "random-swaps"},     {Nearly::RandomValues, "random-values"},
        {Nearly::RandomTail, "random-tail"},       {Nearly::AdjacentSwaps, "adjacent-swaps"},
        {Nearly::NearSwaps, "near-swaps"},         {Nearly::LocalNoise, "local-noise"}};
    const std::pair<Sort, const char*> sorts[] = {
        {Sort::StdList, "std-list"}, {Sort::Power, "power"}, {Sort::Tessik, "tessik"}, {Sort::Fast, "fast"}};
    for (const auto& [kind, kindName] : kinds)
        for (const auto& [sort, sortName] : sorts)
            benchmark::RegisterBenchmark((std::string("nearly/") + kindName + "/" + sortName).c_str(), BM_Nearly, kind,
                                         sort)
                ->Arg(1000000)
                ->UseManualTime()
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
