#pragma once

// The splice by key: where integer keys (kDigits != 0) span at most
// 2^kDigitBits values and the runs are many and overlap (few distinct keys,
// a sawtooth), the array is not sorted at all: each node in turn, in list
// order, is spliced in behind the last one placed with a key not after its
// own, which sorts the list stably in one pass with no comparison. A
// counting sort that distributes the nodes themselves
// (docs/relinking-sort.md, "Splice by key").

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include <tessik/detail/config.h>
#include <tessik/detail/key_digits.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

inline constexpr std::size_t kSpliceFrom = 1 << 13;  // shorter lists are not spliced by key
inline constexpr std::size_t kSpliceAhead = 16;      // nodes prefetched ahead, in steps

// The array a[0, n) holds the list in its order.
// Where the keys span at most 2^kDigitBits values and the runs are many
// and overlap, the array need not be sorted: each node, in list order,
// is spliced in behind the last one placed with a key not after its
// own, which sorts the list stably in one pass, with no comparison.
// Says whether it did.
template <class L, class Entries>
bool splice_by_key(L& list, Entries& e, const typename Entries::entry* a, std::size_t n) {
    using It = typename L::iterator;
    TESSIK_ASSERT(n >= kSpliceFrom && e.fits());
    constexpr std::size_t kValues = std::size_t{1} << kDigitBits;
    // The span first: where it is wide, that is seen within a few
    // entries, as a rule.
    const auto [lo, hi] = key_span<Entries>(a, n, kValues - 1);
    if (hi - lo >= kValues) return false;
    // (A list that starts descending counts one run more.)
    if (overlapping_runs<Entries>(a, 1, n) <= kSureRuns) return false;
    // The list is the placed nodes in sorted order, then the others in
    // their first order: a[i]'s node is the first of those.
    std::size_t last[kValues];                    // a's index of the last node placed with each key
    std::uint64_t placed[kValues / 64] = {};      // the keys placed so far
    // Each step writes the links of its node, of its neighbours, and
    // of the last one placed with its key and that one's next: the
    // first are loaded kSpliceAhead steps ahead (with the next node,
    // one of its neighbours), the last two, where the key has been
    // placed, three quarters as far (a node placed with it meanwhile
    // is then missed).
    constexpr std::size_t ahead = kSpliceAhead, soon = kSpliceAhead - kSpliceAhead / 4;
    for (std::size_t i = 0; i < ahead; ++i) prefetch_node(e.node(a[i]));
    for (std::size_t i = 0; i < n; ++i) {
        if (i + ahead < n) prefetch_node(e.node(a[i + ahead]));
        if (i + soon < n) {
            const auto u = static_cast<std::size_t>(digits<Entries>(a[i + soon]) - lo);
            if (placed[u / 64] >> (u % 64) & 1) {
                // Not end(): a[i]'s node, not yet placed, follows every placed one.
                const It t = e.node(a[last[u]]);
                prefetch_node(t);
                prefetch_node(std::next(t));
            }
        }
        const It x = e.node(a[i]);
        const auto v = static_cast<std::size_t>(digits<Entries>(a[i]) - lo);
        std::uint64_t below = placed[v / 64];
        if ((below >> (v % 64) & 1) == 0) {
            placed[v / 64] |= std::uint64_t{1} << (v % 64);
            // The key is new: behind the last node with the nearest
            // key below, or first.
            below &= (std::uint64_t{1} << (v % 64)) - 1;
            std::size_t w = v / 64;
            while (below == 0 && w > 0) below = placed[--w];
            last[v] = below != 0 ? last[w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(below))] : n;
        }
        const It pos = last[v] == n ? list.begin() : std::next(e.node(a[last[v]]));
        if (pos != x) relink_before(list, pos, x);
        last[v] = i;
    }
    return true;
}


}  // namespace tessik::detail
