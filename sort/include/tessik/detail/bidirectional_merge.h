#pragma once

// A bottom-up merge sort of a short array between it and a spare array of
// the same length, each merge taking the least entries from the front and
// the greatest from the back at once: two chains of comparisons that do not
// wait on each other, where a merge from one end waits on each comparison
// to know where to read next (the "parity merge" of quadsort, Igor van den
// Hoven, 2020). The source of each merge stays whole, so a merge whose two
// ends do not meet exactly (a comparator that is not an order) is done again
// from one end (docs/relinking-sort.md, "Lists of a few hundred").

#include <algorithm>
#include <cstddef>

#include <tessik/detail/config.h>

namespace tessik::detail {

// Merges src[0, na) and src[na, m) into dst[0, m) from one end, within both
// runs whatever comp answers: ties to the first.
template <class Sorter, class entry>
void merge_from_front(Sorter& sorter, const entry* src, std::size_t na, std::size_t m, entry* dst) {
    const entry* p = src;
    const entry* const pEnd = src + na;
    const entry* q = pEnd;
    const entry* const qEnd = src + m;
    while (p < pEnd && q < qEnd) {
        const bool second = unpredictable(sorter.less(*q, *p));
        *dst++ = *(second ? q : p);
        q += second;
        p += !second;
    }
    dst = std::copy(p, pEnd, dst);
    std::copy(q, qEnd, dst);
}

// Merges the sorted src[0, na) and src[na, m) (both non-empty) into
// dst[0, m), stably: m / 2 steps from the front, the rest from the back.
// Under an order the front's pointers end where the back's began; where
// they do not, dst is not a permutation of src, and the merge is done again.
template <class Sorter, class entry>
void merge_both_ends(Sorter& sorter, const entry* src, std::size_t na, std::size_t m, entry* dst) {
    TESSIK_ASSERT(na >= 1 && na < m);
    const entry* const a0 = src;
    const entry* const a1 = src + na - 1;  // the first run's last
    const entry* const b0 = src + na;
    const entry* const b1 = src + m - 1;
    if (!sorter.less(*b0, *a1)) {  // in order already
        std::copy(src, src + m, dst);
        return;
    }
    const entry* pf = a0;  // the front's next of each run
    const entry* qf = b0;
    const entry* pb = a1;  // the back's next of each run
    const entry* qb = b1;
    entry* outF = dst;
    entry* outB = dst + m - 1;
    // A run the front has taken whole (or the back) is read no further:
    // its pointer is held at its last (first) entry and the other run taken.
    for (std::size_t k = m / 2; k > 0; --k) {
        const bool aLeft = pf <= a1, bLeft = qf <= b1;
        const entry& x = *(aLeft ? pf : a1);
        const entry& y = *(bLeft ? qf : b1);
        const bool second = unpredictable(!aLeft || (bLeft && sorter.less(y, x)));
        *outF++ = second ? y : x;
        qf += second;
        pf += !second;

        const bool aLeftB = pb >= a0, bLeftB = qb >= b0;
        const entry& u = *(aLeftB ? pb : a0);
        const entry& v = *(bLeftB ? qb : b0);
        const bool first = unpredictable(!bLeftB || (aLeftB && sorter.less(v, u)));
        *outB-- = first ? u : v;
        pb -= first;
        qb -= !first;
    }
    if (m % 2 != 0) {  // one more from the back
        const bool aLeftB = pb >= a0, bLeftB = qb >= b0;
        const entry& u = *(aLeftB ? pb : a0);
        const entry& v = *(bLeftB ? qb : b0);
        const bool first = !bLeftB || (aLeftB && sorter.less(v, u));
        *outB = first ? u : v;
        pb -= first;
        qb -= !first;
    }
    if (pf != pb + 1 || qf != qb + 1) merge_from_front(sorter, src, na, m, dst);
}

// Sorts a[0, n) with spare[0, n) as the other array: blocks of `block`
// lengthened by sorter.extend, then merged in passes of doubling width,
// each from one array into the other. Returns the array that holds the
// sorted entries (a or spare).
template <class Sorter, class entry>
entry* bidirectional_merge_sort(Sorter& sorter, entry* a, entry* spare, std::size_t n, std::size_t block) {
    TESSIK_ASSERT(n >= 2 && block >= 2);
    for (std::size_t s = 0; s < n; s += block) sorter.extend(a + s, 1, std::min(block, n - s));
    entry* src = a;
    entry* dst = spare;
    for (std::size_t w = block; w < n; w *= 2) {
        for (std::size_t s = 0; s < n; s += 2 * w) {
            const std::size_t m = std::min(2 * w, n - s);
            if (m <= w) std::copy(src + s, src + s + m, dst + s);
            else merge_both_ends(sorter, src + s, w, m, dst + s);
        }
        std::swap(src, dst);
    }
    return src;
}

}  // namespace tessik::detail
