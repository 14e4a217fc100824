#pragma once

// Drop-merge sort (Emil Ernerfeldt, 2017) on a part of the array: input in
// order but for a few entries out of place is not merged run by run, which
// would move nearly every entry once for each doubling of its runs; one pass
// keeps the entries in order where they are and takes the others out, those
// are sorted apart, and one pass from the back puts them back in
// (docs/relinking-sort.md, "Drop-merge"). Within the part and its buffer
// whatever comp answers.

#include <algorithm>
#include <cstddef>

#include <tessik/detail/config.h>
#include <tessik/detail/gallop.h>

namespace tessik::detail {

inline constexpr std::size_t kDropMergeFrom = 1 << 10;  // shorter parts are not tried
inline constexpr std::size_t kLift = 4;                 // most kept entries one entry may lift out
inline constexpr std::size_t kDropShare = 20;           // the pass stops past about 1 in this taken out

struct drop_merged {
    std::size_t sorted;  // d[0, sorted) is in order: the whole part, or where the pass stopped
    std::size_t used;    // entries of buf written
};

// sort_part(d, m, spare) sorts d[0, m) with spare as its buffer (not by
// drop-merge again), and returns how much of it it used.
// Input in order but for a few entries out of place: merging its many
// short runs would move nearly every entry once for each doubling of
// the runs, so instead one pass keeps the entries that are in order
// where they are, takes out the few others, sorts those apart and puts
// them back in one pass from the back. d[0, first) is the part's first
// run, sorted; buf is the part's buffer.
//
// An entry not before the last one kept is kept. Otherwise, where at
// most kLift kept ones come after it, the next entry too comes before
// them, and it comes after every entry dropped so far, those few kept
// ones were out of place: they are lifted out, and the entry kept.
// Else the entry itself is dropped. Stability: the kept entries before
// a lifted one are not after the entry that lifted it, which is before
// the lifted one, so the kept ones of its key all came later. Every
// entry kept after a drop is not before the last one kept then, which
// is after the dropped one, or not before an entry that lifted, which
// is after every one dropped, so the kept ones of a dropped entry's key
// all came earlier. And a lifted entry came before any dropped one of
// its key (kept after that drop, it would be after it). So for equal
// keys: the lifted entries, then the kept ones, then the dropped ones,
// each in the list's order.
//
// Stops where more than about one entry in kDropShare has been taken
// out (of those after the first run, looked at as it goes, so that a
// part that is not nearly in order costs a few dozen comparisons), or
// more than a kDropShare-th of the part. Either way the entries looked
// at are sorted: returns how many, the whole part where it did not stop,
// and how much of buf it used.
template <class Sorter, class SortPart>
drop_merged drop_merge(Sorter& sorter, typename Sorter::entry* d, std::size_t first, std::size_t target,
                       typename Sorter::entry* buf, SortPart sort_part) {
    using entry = typename Sorter::entry;
    constexpr std::size_t kAhead = Sorter::kAhead;
    TESSIK_ASSERT(first >= 1 && first < target && target >= kDropMergeFrom);
    const auto less = [&](const entry& x, const entry& y) { return sorter.less(x, y); };
    const std::size_t most = target / kDropShare;
    // buf[0, lifted): lifted, in the order they were lifted; buf[most -
    // dropped, most): dropped, the last first.
    std::size_t lifted = 0, dropped = 0;
    std::size_t w = first;      // d[0, w): kept
    const entry* top = nullptr;  // the greatest entry dropped
    std::size_t i = first;      // d[0, i) looked at
    for (; i < target && (lifted + dropped) * kDropShare <= i - first + 256; ++i) {
        sorter.prefetch_at(d + i + kAhead);
        const entry x = d[i];
        if (!less(x, d[w - 1])) {
            d[w++] = x;
            continue;
        }
        std::size_t t = 1;  // the kept entries after x: d[w - t, w), if at most kLift
        while (t < w && t <= kLift && less(x, d[w - 1 - t])) ++t;
        // The entry after x, or where that one is itself above them, the one
        // after it: with two entries out of place side by side (x and the
        // next), looking at one only dropped x, often far above the rest,
        // and that drop then barred every lift after it (x is dropped's
        // greatest). At 10^7 nearly sorted keys, 10 of each, the part's pass
        // stopped at 246 of 6,667 thousand entries, the rest merged.
        const auto nextBelow = [&] {
            return (i + 1 < target && less(d[i + 1], d[w - t])) || (i + 2 < target && less(d[i + 2], d[w - t]));
        };
        if (t <= kLift && nextBelow() && (!top || less(*top, x))) {
            if (lifted + dropped + t > most) break;
            std::copy(d + w - t, d + w, buf + lifted);
            lifted += t;
            w -= t;
            d[w++] = x;
        } else {
            if (lifted + dropped + 1 > most) break;
            entry* at = buf + most - ++dropped;
            *at = x;
            if (!top || less(*top, x)) top = at;
        }
    }
    if (lifted + dropped == 0) return {i, 0};
    // The dropped ones in order, after the lifted ones; each sorted,
    // with what follows them in buf as the buffer.
    entry* const up = buf;
    entry* const down = buf + lifted;
    std::reverse(buf + most - dropped, buf + most);
    std::copy(buf + most - dropped, buf + most, down);
    entry* const spare = down + dropped;
    std::size_t used = std::max(most, lifted + dropped + (std::max(lifted, dropped) + 1) / 2);
    if (lifted > 1) used = std::max(used, sort_part(up, lifted, spare));
    if (dropped > 1) used = std::max(used, sort_part(down, dropped, spare));
    // Back in, from the back: of the two greatest taken out, the
    // greater goes next (the dropped one, if equal), after the kept
    // ones after it.
    entry* out = d + i;
    entry* s = d + w;
    const entry* pu = up + lifted;
    const entry* pd = down + dropped;
    while (pu != up || pd != down) {
        const bool drop = pd != down && (pu == up || !less(pd[-1], pu[-1]));
        const entry& y = drop ? *--pd : *--pu;
        entry* from = drop ? gallop_back(d, s, [&](const entry& z) { return less(y, z); })
                           : gallop_back(d, s, [&](const entry& z) { return !less(z, y); });
        out = std::copy_backward(from, s, out);
        s = from;
        *--out = y;
    }
    return {i, used};
}


}  // namespace tessik::detail
