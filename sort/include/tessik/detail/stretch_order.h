#pragma once

// The threaded sort's sorted stretches, where they do not interleave: each
// one's entries all go before the next one's (input in order by
// stretches), or all strictly after (input descending). One comparison at
// each junction tells it, and the stretches are then the sorted order as
// they lie, in turn or backwards: no merge round, whose copying of every
// entry into the second array (each one a new page there) took the sort of
// 10^7 descending scattered int64_t on two threads to 1.31x the one
// thread's time (docs/parallel-sort.md, "Stretches in order"). The order is
// the merges': ties across a junction are in order already, and a
// stretch goes before the one ahead of it only where strictly less.

#include <cstddef>

#include <tessik/detail/config.h>

namespace tessik::detail {

// The sorted stretches a[ends[r - 1], ends[r]) (ends[-1] = 0, each not
// empty) in sorted order, as pieces from[k][0, len[k]); false where they
// interleave.
template <class entry, class Less>
bool stretches_in_order(const entry* a, const std::size_t* ends, std::size_t runs, Less& less, const entry** from,
                        std::size_t* len) {
    TESSIK_ASSERT(runs >= 2);
    const auto first = [&](std::size_t r) { return a + (r == 0 ? 0 : ends[r - 1]); };
    const auto size = [&](std::size_t r) { return ends[r] - (r == 0 ? 0 : ends[r - 1]); };
    bool rising = true, falling = true;
    for (std::size_t r = 1; r < runs && (rising || falling); ++r) {
        const entry& lastBefore = first(r)[-1];
        rising = rising && !less(*first(r), lastBefore);
        falling = falling && less(first(r)[size(r) - 1], *first(r - 1));
    }
    if (!rising && !falling) return false;
    for (std::size_t k = 0; k < runs; ++k) {
        const std::size_t r = rising ? k : runs - 1 - k;
        TESSIK_ASSERT(size(r) >= 1);
        from[k] = first(r);
        len[k] = size(r);
    }
    return true;
}

}  // namespace tessik::detail
