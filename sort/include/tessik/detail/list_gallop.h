#pragma once

// Galloping on a list: the end of the stretch of [first, last) for which
// pred holds (pred holds for a prefix, then not), found with about
// 2 log2 k calls of pred for a stretch of k nodes, where a walk asks k + 1.
// The nodes probed lie 1, 2, 4, ... apart; then a binary search between the
// last probe that held and the first that did not. The walk is still O(k):
// a list has no shorter way to a node.

#include <cstddef>
#include <iterator>

namespace tessik::detail {

template <class It, class Pred>
It gallop_list(It first, It last, Pred pred) {
    It lo = first;  // the nodes before lo hold; lo is unknown
    for (std::size_t step = 1; lo != last; step *= 2) {
        It p = lo;
        std::size_t len = 0;  // the nodes from lo up to p, p not counted
        while (len + 1 < step && std::next(p) != last) {
            ++p;
            ++len;
        }
        if (!pred(*p)) {
            // The end is in [lo, p]: p fails, the len nodes before it are unknown.
            while (len > 0) {
                const std::size_t half = len / 2;
                const It mid = std::next(lo, static_cast<std::ptrdiff_t>(half));
                if (pred(*mid)) {
                    lo = std::next(mid);
                    len -= half + 1;
                } else {
                    len = half;
                }
            }
            return lo;
        }
        lo = std::next(p);
    }
    return last;
}

}  // namespace tessik::detail
