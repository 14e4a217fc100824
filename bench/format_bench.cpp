// Formatting a value for the numeric edit against the library's shortest
// std::to_chars of the same long doubles, in the same run.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

#include "numeric_edit/NumberFormat.h"

namespace {

// Both signs, magnitudes from 10^-3 to 10^15 (counts, milliseconds, amounts),
// a quarter of them whole numbers as the sort's results are.
const std::vector<long double>& Values() {
    static const std::vector<long double> values = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> mantissa(1.0, 10.0);
        std::vector<long double> v(4096);
        for (long double& x : v) {
            const int k = static_cast<int>(rng() % 19) - 3;
            x = static_cast<long double>(mantissa(rng)) * std::pow(10.0L, k);
            if (rng() % 4 == 0) x = std::round(x);
            if (rng() % 2 == 0) x = -x;
        }
        return v;
    }();
    return values;
}

void BM_FormatFixed(benchmark::State& state) {
    const auto& values = Values();
    const int decimals = static_cast<int>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        std::u16string s = tessik::FormatFixed(values[i++ & 4095], decimals, true);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFixed)->Arg(0)->Arg(2);

void BM_FormatGeneral(benchmark::State& state) {
    const auto& values = Values();
    std::size_t i = 0;
    for (auto _ : state) {
        std::u16string s = tessik::FormatGeneral(values[i++ & 4095]);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatGeneral);

// Baseline: the shortest round-trip form of the same value into a buffer.
void BM_ToCharsShortest(benchmark::State& state) {
    const auto& values = Values();
    std::size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        const auto r = std::to_chars(buf, buf + sizeof buf, values[i++ & 4095]);
        benchmark::DoNotOptimize(r.ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToCharsShortest);

}  // namespace
