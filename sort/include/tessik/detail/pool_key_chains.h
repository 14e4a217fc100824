#pragma once

// The pooled sort's distribution by key: where integer keys span at most
// 2^kDigitBits values and the runs are many and overlap (few distinct keys,
// a sawtooth), the array is not sorted. Each node in turn, in list order,
// is linked behind the last one of its key, one chain a key; the chains
// are then joined in key order. A counting sort whose buckets are the
// nodes' own links: stable, no comparison, each node's links written once
// and no node read (docs/list-kinds.md, "Nodes in one array"). The sort's
// way for such keys (splice_by_key.h) splices, which reads each node's
// neighbours first; with its links writable, the pool need not: the pool's
// radix sort of the array and relink took 1.29x tessik::sort's time on four
// values at 10^7 in memory order.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <tessik/detail/config.h>
#include <tessik/detail/key_digits.h>
#include <tessik/detail/pool_relink.h>

namespace tessik::detail {

// Relinks the list from a[0, n), its entries in list order, where the keys
// allow (link_writer<L>::kWrites, Entries::kDigits != 0, n >= kSpliceFrom);
// says whether it did.
template <class L, class Entries, class Value>
bool relink_by_key_chains(L& list, const typename Entries::entry* a, std::size_t n, Value&& value) {
    using W = link_writer<L>;
    static_assert(W::kWrites && Entries::kDigits != 0);
    using node = typename W::node;
    constexpr std::size_t kValues = std::size_t{1} << kDigitBits;
    const auto [lo, hi] = key_span<Entries>(a, n, kValues - 1);
    if (hi - lo >= kValues) return false;
    if (overlapping_runs<Entries>(a, 1, n) <= kSureRuns) return false;
    // Each key's chain: its first node and its last (null: none yet).
    node first[kValues];
    node last[kValues];
    std::uint64_t seen[kValues / 64] = {};
    const std::size_t span = static_cast<std::size_t>(hi - lo) + 1;
    for (std::size_t i = 0; i < n; ++i) {
#if defined(__GNUC__)
        if (i + kPoolRelinkAhead < n) __builtin_prefetch(std::addressof(value(i + kPoolRelinkAhead)), 1);
#endif
        const node x = W::of(list, value(i));
        const auto v = static_cast<std::size_t>(digits<Entries>(a[i]) - lo);
        TESSIK_ASSERT(v < span);
        if (seen[v / 64] >> (v % 64) & 1) {
            W::set_next(last[v], x);
            W::set_prev(x, last[v]);
        } else {
            seen[v / 64] |= std::uint64_t{1} << (v % 64);
            first[v] = x;
        }
        last[v] = x;
    }
    // The chains in key order, from the head and back to it.
    node prev = W::head(list);
    for (std::size_t w = 0; w * 64 < span; ++w)
        for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1) {
            const std::size_t v = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            W::set_next(prev, first[v]);
            W::set_prev(first[v], prev);
            prev = last[v];
        }
    W::set_next(prev, W::head(list));
    W::set_prev(W::head(list), prev);
    return true;
}

}  // namespace tessik::detail
