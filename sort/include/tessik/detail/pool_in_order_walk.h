#pragma once

// The pooled sort's fill where the list lies in memory order, mostly: one
// walk from the front, which the hardware prefetcher keeps ahead of, in
// place of the walk of many segments at once (pool_walk.h), whose 32
// streams and blocks cost more than the one walk where nothing misses
// (docs/list-kinds.md, "Nodes in one array"). Told by sampling the cuts:
// whether a node's next is the object after it.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>

#include <tessik/detail/config.h>
#include <tessik/detail/fill.h>
#include <tessik/detail/pool_walk.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

inline constexpr std::size_t kInOrderProbes = 64;  // nodes looked at, spread over the pool

// Whether most of a sample of the pool's objects are followed in the list
// by the object after them.
template <class L, class Geometry>
bool lies_in_memory_order(L& list, const Geometry& g) {
    const std::size_t n = g.count;
    TESSIK_ASSERT(n >= 2);
    const std::size_t probes = std::min(kInOrderProbes, n - 1);
    for (std::size_t k = 0; k < probes; ++k) prefetch_address(g.at(k * (n - 1) / probes));
    std::size_t next = 0;
    for (std::size_t k = 0; k < probes; ++k) {
        const std::size_t i = k * (n - 1) / probes;
        const auto it = std::next(list.iterator_to(*g.at(i)));
        next += static_cast<std::size_t>(it != list.end() && std::addressof(*it) == g.at(i + 1));
    }
    return next * 2 >= probes;
}

// Writes the entries of the list's n nodes (the pool's count) into
// out[0, n) in list order, walking it once; false where the list is not
// the pool's objects each once (n steps, each at a value's place in the
// pool, then the end: a node met twice would loop and never reach it).
template <class L, class Entries, class Geometry>
bool walk_in_order(L& list, Entries& e, const Geometry& g, typename Entries::entry* out) {
    const std::size_t n = g.count;
    auto it = list.begin();
    const auto stop = list.end();
    for (std::size_t k = 0; k < n; ++k) {
        if (it == stop) return false;
        const std::size_t i = g.index_of(std::addressof(*it));
        if (i == n) return false;
        put_entry(out, k, e.make(it, i));
        ++it;
    }
    return it == stop;
}

}  // namespace tessik::detail
