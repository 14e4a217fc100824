#pragma once

// A short list: its entries in an array on the stack, sorted by insertion
// (stable; binary insertion where comparisons are dear), and the nodes
// spliced in that order. Below a few dozen elements
// the array sort's parts, its buffer from the heap and its final merge cost
// more than the sort itself.

#include <cstddef>

#include <tessik/detail/config.h>
#include <tessik/detail/list_ops.h>

namespace tessik::detail {

// Lists of at most this many elements take the short path.
inline constexpr std::size_t kShortMax = 32;

// Sorts the list's n nodes (2 <= n <= kShortMax) with entries that always
// hold their node (not the packed ones, whose offsets may not fit).
template <class L, class Entries>
void short_sort(L& list, Entries& e, std::size_t n) {
    using entry = typename Entries::entry;
    TESSIK_ASSERT(n >= 2 && n <= kShortMax);
    entry a[kShortMax];
    auto it = list.begin();
    for (std::size_t i = 0; i < n; ++i, ++it) a[i] = e.make(it);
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
    const auto end = list.end();
    for (std::size_t i = 0; i < n; ++i) relink_before(list, end, e.node(a[i]));
}

}  // namespace tessik::detail
