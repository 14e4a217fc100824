// tessik::sort on 2 and 4 threads (tessik::threads) against tessik::sort on
// one, on std::list<int32_t> and std::list<int64_t>, nodes in memory order
// and scattered. Each list is built once; before each timed sort it is put
// back in its first order by splicing its nodes (untimed), so every
// contender sorts the same nodes in the same places. Contenders take turns
// within a round, their order rotated each round; the figures are the
// median time of one thread, and the medians of the per-round ratios to it,
// with the lowest and highest round's in brackets.
//
//   parallel_sort_bench [n] [rounds] [shape ...]
//
// shapes: random nearly-sorted few-distinct reversed (the defaults).
// Pin it (taskset -c with four cores) on a shared machine.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <tessik/parallel_sort.h>
#include "shapes/Shapes.h"

namespace {

using clock_type = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

template <class T>
struct Bench {
    std::list<T> list;
    std::vector<typename std::list<T>::iterator> first;  // the input order

    Bench(const std::vector<int32_t>& values, bool scattered) {
        std::vector<std::size_t> order(values.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        if (scattered) std::shuffle(order.begin(), order.end(), std::mt19937_64(42));
        first.resize(values.size());
        for (std::size_t i : order) first[i] = list.insert(list.end(), static_cast<T>(values[i]));
        Reset();
    }
    void Reset() {
        for (auto it : first) list.splice(list.end(), list, it);
    }
    // Milliseconds to sort on `threads` threads (1: tessik::sort itself).
    double Time(unsigned threads) {
        Reset();
        const auto t0 = clock_type::now();
        if (threads == 1) tessik::sort(list);
        else tessik::sort(tessik::threads(threads), list);
        const auto t1 = clock_type::now();
        if (!std::is_sorted(list.begin(), list.end())) {
            std::fprintf(stderr, "not sorted\n");
            std::exit(1);
        }
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
};

template <class T>
void Row(const char* type, const std::string& shape, const std::vector<int32_t>& values, bool scattered, int rounds) {
    Bench<T> b(values, scattered);
    constexpr unsigned kContenders[] = {1, 2, 4};
    std::vector<double> ms[3];
    std::vector<double> ratio[3];
    for (int r = 0; r < rounds; ++r) {
        double t[3];
        for (int k = 0; k < 3; ++k) {
            const int c = (k + r) % 3;
            t[c] = b.Time(kContenders[c]);
        }
        for (int c = 0; c < 3; ++c) {
            ms[c].push_back(t[c]);
            ratio[c].push_back(t[c] / t[0]);
        }
    }
    std::printf("| %s | %s | %s | %.1f |", type, shape.c_str(), scattered ? "scattered" : "ordered", Median(ms[0]));
    for (int c = 1; c < 3; ++c)
        std::printf(" %.3f (%.3f-%.3f) |", Median(ratio[c]), *std::min_element(ratio[c].begin(), ratio[c].end()),
                    *std::max_element(ratio[c].begin(), ratio[c].end()));
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<std::string> shapes;
    for (int i = 3; i < argc; ++i) shapes.emplace_back(argv[i]);
    if (shapes.empty()) shapes = {"random", "nearly-sorted", "few-distinct", "reversed"};
    std::printf("n = %ld, %d rounds\n\n", n, rounds);
    std::printf("| element | shape | layout | 1 thread ms | 2 threads | 4 threads |\n|---|---|---|---|---|---|\n");
    for (const char* type : {"int32", "int64"})
        for (const std::string& name : shapes) {
            const auto shape = tessik::ShapeNamed(name);
            if (!shape) {
                std::fprintf(stderr, "unknown shape %s\n", name.c_str());
                return 2;
            }
            const auto values = tessik::MakeValues(*shape, static_cast<int32_t>(n), 20240601u, static_cast<uint32_t>(n));
            for (bool scattered : {false, true}) {
                if (std::string(type) == "int32") Row<int32_t>(type, name, values, scattered, rounds);
                else Row<int64_t>(type, name, values, scattered, rounds);
            }
        }
}
