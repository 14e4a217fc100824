#pragma once

// Galloping (exponential search, as in Timsort): where one input of a merge
// keeps winning, how far it goes on winning is found by steps of 1, 2, 4,
// ... and a binary search, so a stretch of k costs about 2 log2 k
// comparisons and is then copied whole.

#include <algorithm>
#include <cstddef>

namespace tessik::detail {

// The end of the prefix of [from, to) whose entries satisfy `take` (true up
// to some point, false after). Within [from, to) whatever take answers.
template <class P, class Take>
P gallop(P from, P to, Take take) {
    std::size_t step = 1;
    P lo = from;  // take holds before lo
    P hi = from;
    while (hi < to && take(*hi)) {
        lo = hi + 1;
        step *= 2;
        hi = static_cast<std::size_t>(to - lo) > step ? lo + step - 1 : to;
    }
    return std::partition_point(lo, hi, take);
}

// The start of the suffix of [from, to) whose entries satisfy `take` (false
// up to some point, true after), searched from the back.
template <class P, class Take>
P gallop_back(P from, P to, Take take) {
    std::size_t step = 1;
    P hi = to;  // take holds from hi on
    P lo = to;
    while (lo > from && take(lo[-1])) {
        hi = lo - 1;
        step *= 2;
        lo = static_cast<std::size_t>(hi - from) > step ? hi - step + 1 : from;
    }
    // take is false at lo - 1 (or lo is from), true from hi on.
    return std::partition_point(lo, hi, [&](const auto& x) { return !take(x); });
}

}  // namespace tessik::detail
