#pragma once

// A short list: its entries in an array on the stack, sorted by insertion
// (stable; binary insertion where comparisons are dear), and the nodes
// spliced in that order. Below a few dozen elements
// the array sort's parts, its buffer from the heap and its final merge cost
// more than the sort itself.

#include <cstddef>

#include <tessik/detail/config.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/phase_hooks.h>

namespace tessik::detail {

// Lists of at most this many elements take the short path.
inline constexpr std::size_t kShortMax = 32;

// Sorts the list's n nodes (2 <= n <= kShortMax) with entries that always
// hold their node (not the packed ones, whose offsets may not fit).
// Where the first pair strictly descends (`descends`, as the check for
// order found it), the rest is checked for descent first, one comparison a
// pair and two a tie, as the long path does: a list wholly descending is
// reversed, each block of equal neighbours kept in its order.
template <class L, class Entries>
void short_sort(L& list, Entries& e, std::size_t n, bool descends) {
    using entry = typename Entries::entry;
    TESSIK_ASSERT(n >= 2 && n <= kShortMax);
    entry a[kShortMax];
    auto it = list.begin();
    for (std::size_t i = 0; i < n; ++i, ++it) a[i] = e.make(it);
    const auto end = list.end();
    if (descends) {
        bool tie[kShortMax] = {};  // tie[k]: a[k] and a[k + 1] are equal
        bool whole = true;
        for (std::size_t k = 1; k + 1 < n && whole; ++k) {
            if (e.less(a[k + 1], a[k])) continue;
            if (e.less(a[k], a[k + 1])) whole = false;
            else tie[k] = true;
        }
        if (whole) {
            // Relinked from the back; a block of equal entries a[s, t] from its front.
            for (std::size_t t = n; t > 0;) {
                std::size_t s = t - 1;
                while (s > 0 && tie[s - 1]) --s;
                for (std::size_t k = s; k < t; ++k) {
                    if constexpr (watches_phases<Entries>) e.on_place(e.node(a[k]), end);
                    relink_before(list, end, e.node(a[k]));
                }
                t = s;
            }
            return;
        }
    }
    // Each entry moves left past the entries it strictly precedes: ties keep
    // their order, and the place stays in the array whatever comp answers.
    // Where a comparison costs more than a move (nodes, text), the place is
    // found by binary search: at 32 strings with a shared prefix, the linear
    // search's n^2 / 4 comparisons took twice the time of the array sort's.
    for (std::size_t i = 1; i < n; ++i) {
        const entry x = a[i];
        std::size_t j = i;
        if constexpr (Entries::kCheap) {
            for (; j > 0 && e.less(x, a[j - 1]); --j) a[j] = a[j - 1];
        } else {
            std::size_t lo = 0;
            while (lo < j) {  // the first place whose entry x strictly precedes
                const std::size_t mid = lo + (j - lo) / 2;
                if (e.less(x, a[mid])) j = mid;
                else lo = mid + 1;
            }
            for (std::size_t k = i; k > j; --k) a[k] = a[k - 1];
        }
        a[j] = x;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if constexpr (watches_phases<Entries>) e.on_place(e.node(a[i]), end);
        relink_before(list, end, e.node(a[i]));
    }
}

}  // namespace tessik::detail
