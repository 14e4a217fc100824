#pragma once

// Few distinct keys: a multiset sort (Munro and Spira, 1976). The array's
// distinct keys are gathered in order while there are at most kFewKeys of
// them; then each node, in list order, is spliced in behind the last one
// placed with its key, found among them by binary search. That is
// n log2(k) comparisons for k keys and no array sort, where merging the
// runs of k keys in random order costs about n log2(n / kMinRun) and moves
// every entry at each level (docs/relinking-sort.md, "Few distinct keys").
//
// Sound under any comparator: a key's place is always one of the k found,
// and each node is spliced once, so every element stays in the list once.

#include <cstddef>
#include <iterator>

#include <tessik/detail/config.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

inline constexpr std::size_t kFewKeys = 8;         // more distinct keys are sorted as the rest
inline constexpr std::size_t kFewKeysAhead = 16;   // nodes prefetched ahead of their splice
// Runs (counted as descents between the keys' places) at most this many
// are merged instead: merging them is mostly copying.
inline constexpr std::size_t kFewKeysRuns = 8;
inline constexpr std::size_t kFewKeysProbe = 15;  // neighbours looked at for a tie first

// The last of keys[0, k) (k >= 1, in order) not after x, or keys[0] where
// every one is: ceil(log2 k) comparisons, without a branch on their answers.
template <class Entries, class entry>
std::size_t last_not_after(Entries& e, const entry* keys, std::size_t k, const entry& x) {
    TESSIK_ASSERT(k >= 1 && k <= kFewKeys);
    std::size_t lo = 0;
    for (std::size_t len = k; len > 1;) {
        const std::size_t half = len / 2;
        lo += e.less(x, keys[lo + half]) ? 0 : half;
        len -= half;
    }
    return lo;
}

// Gathers the distinct keys of a[0, n) (n >= 2) into keys, in order, and
// returns how many there are: 0 where there are more than kFewKeys, or
// where the array's runs are few (kFewKeysRuns).
template <class Entries, class entry>
std::size_t gather_few_keys(Entries& e, const entry* a, std::size_t n, entry* keys) {
    TESSIK_ASSERT(n >= 2);
    // Few keys in many runs tie often with a neighbour (four in random
    // order: all of 15 pairs differ one time in 75): without a tie among
    // the first, give up after a few comparisons without a branch, where
    // gathering up to the ninth key cost 100 int32_t in an organ pipe 15 %.
    std::size_t ties = 0;
    for (std::size_t i = 1; i < n && i <= kFewKeysProbe; ++i)
        ties += static_cast<std::size_t>(!e.less(a[i], a[i - 1]) & !e.less(a[i - 1], a[i]));
    if (ties == 0) return 0;
    std::size_t k = 1;
    keys[0] = a[0];
    std::size_t descents = 0, before = 0;
    for (std::size_t i = 1; i < n; ++i) {
        std::size_t r = last_not_after(e, keys, k, a[i]);
        const bool after = e.less(keys[r], a[i]);
        if (after || (r == 0 && e.less(a[i], keys[0]))) {
            // A new key, after keys[r] or first: the places from it on move up one.
            if (k == kFewKeys) return 0;
            r += static_cast<std::size_t>(after);
            for (std::size_t j = k; j > r; --j) keys[j] = keys[j - 1];
            keys[r] = a[i];
            ++k;
            before += static_cast<std::size_t>(before >= r);
        }
        // A descent where the key's place is below the last one's.
        descents += static_cast<std::size_t>(r < before);
        before = r;
    }
    return descents < kFewKeysRuns ? 0 : k;
}

// The array a[0, n) holds the list in its order, and keys[0, k) its
// distinct keys in order (gather_few_keys): each node, in list order, is
// spliced in behind the last one placed with a key not after its own. The
// list is the placed nodes in order, then the others in their first order,
// so a[i]'s node is always the first of those.
template <class L, class Entries>
void splice_few_keys(L& list, Entries& e, const typename Entries::entry* a, std::size_t n,
                     const typename Entries::entry* keys, std::size_t k) {
    using It = typename L::iterator;
    TESSIK_ASSERT(n >= 2 && k >= 1 && k <= kFewKeys && e.fits());
    It last[kFewKeys];              // the last node placed with each key
    bool placed[kFewKeys] = {};
    [[maybe_unused]] It unplaced = list.begin();
    for (std::size_t i = 0; i < kFewKeysAhead && i < n; ++i) prefetch_node(e.node(a[i]));
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kFewKeysAhead < n) prefetch_node(e.node(a[i + kFewKeysAhead]));
        const It x = e.node(a[i]);
        TESSIK_ASSERT(x == unplaced);
        unplaced = std::next(x);
        const std::size_t v = last_not_after(e, keys, k, a[i]);
        // Behind the last node placed with this key, or with the nearest below, or first.
        std::size_t w = v + 1;
        while (w > 0 && !placed[w - 1]) --w;
        const It pos = w == 0 ? list.begin() : std::next(last[w - 1]);
        if (pos != x) relink_before(list, pos, x);
        last[v] = x;
        placed[v] = true;
    }
}

}  // namespace tessik::detail
