#pragma once

// The pooled sort, whole: a list whose nodes all lie in one array the caller
// names is read by the segmented walk (pool_walk.h), sorted by the
// relinking sort's parts on its array (the same order), and relinked by
// writing its links (pool_relink.h). The design: docs/list-kinds.md, "Nodes
// in one array"; the contract: <tessik/pool_sort.h>.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/pool_entries.h>
#include <tessik/detail/pool_in_order_walk.h>
#include <tessik/detail/pool_key_chains.h>
#include <tessik/detail/pool_kept_links.h>
#include <tessik/detail/pool_relink.h>
#include <tessik/detail/pool_walk.h>
#include <tessik/detail/relink_sort.h>

namespace tessik::detail {

// Shorter lists take the plain sort: in cache, its two walks are as quick,
// and the pool's blocks and segments cost more than they save.
inline constexpr std::size_t kPoolFrom = 4096;

// Lists whose iterator can be made from a reference to their value.
template <class L>
concept pool_list = splice_list<L> && requires(L& list, std::iter_reference_t<typename L::iterator> v) {
    { list.iterator_to(v) } -> std::same_as<typename L::iterator>;
};

template <class L, class T, class Comp, class Proj>
void sort_pooled(L& list, node_pool<T> pool, Comp& comp, Proj& proj) {
    static_assert(pool_list<L>,
                  "tessik::sort with a pool takes a list whose iterators are made from its values' addresses "
                  "(list.iterator_to(value)): Boost.Intrusive's list, tessik::ring_list");
    using It = typename L::iterator;
    using V = std::iter_value_t<It>;
    using entries = pool_entries_for<It, Comp, Proj>;
    using entry = typename entries::entry;
    const auto plain = [&] { relink_sort_fn{}(list, comp, proj); };
    const std::size_t n = pool.count;
    if (n < kPoolFrom || n >= std::size_t{1} << 32 || pool.first == nullptr) return plain();
    if constexpr (keeps_size<L>) {
        if (list.size() != n) {
            TESSIK_ASSERT(!"tessik::sort: the list does not hold the pool's every object");
            return plain();
        }
    }
    const It b = list.begin();
    if (b == list.end()) {
        TESSIK_ASSERT(!"tessik::sort: the list does not hold the pool's every object");
        return plain();
    }
    // Where in each object the list's value lies: as for the first node.
    const auto base = reinterpret_cast<std::uintptr_t>(pool.first);
    const auto first = reinterpret_cast<std::uintptr_t>(std::addressof(*b));
    if (first < base || first - base >= n * sizeof(T)) {
        TESSIK_ASSERT(!"tessik::sort: a node lies outside the pool");
        return plain();
    }
    const pool_geometry<T, V> g{base, n, (first - base) % sizeof(T)};
    entries e = make_pool_entries<entries>(comp, proj);
    // The array and, after it, the walk's scratch, which is then the sort's
    // buffer: one allocation, so that the sort's bounds hold both.
    const std::size_t room = n + pool_scratch_entries(n);
    nothrow_array<entry> array;
    if (!array.take(room, true)) return plain();
    entry* const a = array.get();
    entry* const scratch = a + n;
    const bool inOrder = lies_in_memory_order(list, g);
    if (!(inOrder ? walk_in_order(list, e, g, a) : walk_pool(list, e, g, a, scratch))) {
        TESSIK_ASSERT(!"tessik::sort: the list is not the pool's objects, each once");
        return plain();
    }
    // The sort's prefetches read entries of its buffer it has not written
    // yet, and follow them where they prefetch: the walk of segments left
    // entries there, the walk from the front none.
    if constexpr (entries::kPrefetches)
        if (inOrder)
            for (std::size_t i = 0; i < room - n; ++i) put_entry(scratch, i, a[0]);
    // Every comparison comes before the first link is written: a throw
    // leaves the list as it was. Input in order is not relinked (its first
    // run's comparisons are made again by the sort's, where there is more).
    std::size_t k = 1;
    while (k < n && !e.less(a[k], a[k - 1])) ++k;
    if (k == n) return;
    const auto value = [&](std::size_t i) -> V& { return *entries::value(a[i], g); };
    // Few distinct integer keys: the nodes chained by key, no sort.
    if constexpr (link_writer<L>::kWrites && entry_sort<L, entries>::kByDigits)
        if (n >= kSpliceFrom && relink_by_key_chains<L, entries>(list, a, n, value)) return;
    // Nearly in order and scattered: the list's order kept, so that the
    // relink writes only the links that change (pool_kept_links.h). In
    // memory order the whole relink streams, and the copy and the diff
    // cost as much as they save (10^7 nearly sorted on Boost's list: 0.415
    // and 0.449 of the plain sort's time without them, 0.675 and 0.478
    // with, two runs each).
    nothrow_array<std::uint32_t> was;
    if constexpr (link_writer<L>::kWrites) {
        if (!inOrder && nearly_in_order(e, a, n) && was.take(n, true))
            for (std::size_t i = 0; i < n; ++i) was.get()[i] = entries::place(a[i], g);
    }
    entry_sort<L, entries>(list, e, a, room).sort_part(a, n, n, scratch, true);
    if constexpr (link_writer<L>::kWrites) {
        if (was.get() != nullptr)
            return relink_kept(list, n, value, [&](std::size_t i) { return entries::place(a[i], g); }, was.get());
    }
    relink_pool(list, n, value);
}

}  // namespace tessik::detail
