#pragma once

// What the contenders' sorts share between the workbench's files: the
// comparator that counts, the scattered layout's order, and the one entry
// point each element's file defines (ElementSorts.cpp files, one an element,
// so that no one file instantiates every sort on every element).

#include <cstdint>
#include <memory>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "engine/RandomGenerator.h"
#include "workbench/Contenders.h"

namespace tessik {
struct sort_stats;
}

namespace tessik::bench::sorts {

constexpr uint32_t kScatterSeed = 0x2545f491u;

// A comparator that counts its calls, for the untimed run.
template <class Order>
struct Counting {
    Order order;
    uint64_t* calls;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        ++*calls;
        return order(a, b);
    }
};


// A random order of 0 .. n-1 from the scatter stream.
inline std::vector<uint32_t> ScatterOrder(size_t n) {
    std::vector<uint32_t> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    program::RandomGenerator gen(kScatterSeed);
    for (size_t i = n; i > 1; --i)
        std::swap(perm[i - 1], perm[static_cast<size_t>(gen.draw(static_cast<uint32_t>(i)))]);
    return perm;
}


// The contender's container of the element and its sort, with `order` the
// comparator on keys (std::less<> or std::greater<>, perhaps counting);
// with `stats`, the library's sorts count their moves there. Defined for
// each element and order in that element's file.
template <Element element, class Order>
std::unique_ptr<PreparedSort> PrepareAs(Contender contender, std::span<const int32_t> values,
                                        Layout layout, Order order, bool descending,
                                        sort_stats* stats);

}  // namespace tessik::bench::sorts
