#pragma once

// The fill: the list read into the array by two walks, from either end to
// the middle, so that two nodes are loaded at a time; and the read back of
// a stretch the array sort used as its buffer, along nodes noted
// beforehand, many walks at a time (docs/relinking-sort.md, "Fill").

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>

#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>
#include <tessik/detail/entries.h>

namespace tessik::detail {

// Writes an entry into the array, constructing it where the memory is raw.
template <class entry>
void put_entry(entry* a, std::size_t i, const entry& e) {
    if constexpr (raw_storable<entry>) ::new (static_cast<void*>(a + i)) entry(e);
    else a[i] = e;
}

// Fills a[0, n) with the entries of the list's n nodes, in list order.
// Returns whether the entries hold every node: where they cannot, the walks
// stop early (it is looked at every 1024 steps) and the array must not be
// read.
template <class L, class Entries>
bool fill_entries(L& list, Entries& e, typename Entries::entry* a, std::size_t n) {
    using It = typename L::iterator;
    TESSIK_ASSERT(n >= 2);
    It front = list.begin();
    It back = std::prev(list.end());
    const std::size_t half = n / 2;
    for (std::size_t i = 0, j = n - 1; i < half; ++i, --j) {
        put_entry(a, i, entry_at(e, front, i));
        ++front;
        put_entry(a, j, entry_at(e, back, j));
        --back;
        if ((i & 1023) == 1023 && !e.fits()) return false;
    }
    if (n % 2 != 0) put_entry(a, half, entry_at(e, front, half));
    return e.fits();
}

// kChains nodes spread over a stretch of the array, noted while it still
// holds the list's order there, from which read_back() reads the stretch
// again from the list.
template <class It>
class list_anchors {
public:
    static constexpr std::size_t kChains = 16;  // walks at once when the list is read again

    // Notes the nodes of a[from, n).
    template <class Entries>
    void note(Entries& e, const typename Entries::entry* a, std::size_t from, std::size_t n) {
        TESSIK_ASSERT(from < n);
        const std::size_t len = n - from;
        chains_ = std::min<std::size_t>(kChains, len);
        for (std::size_t c = 0; c <= chains_; ++c) pos_[c] = from + len * c / chains_;
        for (std::size_t c = 0; c < chains_; ++c) at_[c] = e.node(a[pos_[c]]);
    }

    // a[from, from + used) was overwritten: reads it again from the list,
    // along the noted stretches at once (from as given to note()).
    template <class Entries>
    void read_back(Entries& e, typename Entries::entry* a, std::size_t from, std::size_t used) const {
        TESSIK_ASSERT(chains_ == 0 || from == pos_[0]);
        const std::size_t stop = from + used;
        It at[kChains];
        std::size_t pos[kChains], end[kChains];
        std::size_t live = 0;
        for (std::size_t c = 0; c < chains_; ++c) {
            const std::size_t b = pos_[c];
            const std::size_t f = std::min(pos_[c + 1], stop);
            if (b >= f) break;
            at[live] = at_[c];
            pos[live] = b;
            end[live] = f;
            ++live;
        }
        while (live > 0) {
            for (std::size_t c = 0; c < live;) {
                a[pos[c]] = entry_at(e, at[c], pos[c]);
                ++at[c];
                if (++pos[c] == end[c]) {
                    --live;
                    at[c] = at[live];
                    pos[c] = pos[live];
                    end[c] = end[live];
                } else {
                    ++c;
                }
            }
        }
    }

private:
    std::size_t chains_ = 0;
    std::size_t pos_[kChains + 1]{};
    It at_[kChains]{};
};

}  // namespace tessik::detail
