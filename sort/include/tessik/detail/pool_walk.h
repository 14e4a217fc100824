#pragma once

// The pooled sort's fill: a list whose nodes all lie in one array is cut at
// every kStride-th object of the array (a cut is told by its place, so no
// set is kept), the segments between cuts walked kChains at a time, each
// into blocks of its own, and the segments then put in list order by
// following which cut ends each one (docs/list-kinds.md, "Nodes in one
// array"). One walk waits on one cache miss a node; kChains walks wait on
// kChains at once.
//
// What the walk sees is checked as it goes, cheaply: every node at a value's
// place in the pool, no more steps than the pool has objects, the segments
// joined once each from the list's first node to its end. A list that fails
// any of it is left untouched and the walk says so.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>
#include <tessik/detail/fill.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

inline constexpr std::size_t kPoolStride = 256;  // every kPoolStride-th object is a cut
inline constexpr std::size_t kPoolChains = 32;   // segments walked at once
inline constexpr std::size_t kPoolBlock = 32;    // entries a segment takes at a time

// Entries of the walk's blocks for n nodes: n / kPoolBlock blocks full, one
// partly for each segment (n / kPoolStride + 1 of them).
inline std::size_t pool_scratch_entries(std::size_t n) {
    return (n / kPoolBlock + n / kPoolStride + 2) * kPoolBlock;
}

// Writes the entries of the list's n nodes (the pool's count) into out[0, n)
// in list order, through scratch (pool_scratch_entries(n) entries). Returns
// false where the list is not the pool's objects each once; out and scratch
// are then not to be read, and the list is as it was.
template <class L, class Entries, class Geometry>
bool walk_pool(L& list, Entries& e, const Geometry& g, typename Entries::entry* out,
               typename Entries::entry* scratch) {
    using It = typename L::iterator;
    using entry = typename Entries::entry;
    const std::size_t n = g.count;
    TESSIK_ASSERT(n >= 2 && n < std::size_t{1} << 32);
    constexpr std::size_t S = kPoolStride, B = kPoolBlock, K = kPoolChains;
    static_assert((S & (S - 1)) == 0);
    const std::size_t cuts = (n + S - 1) / S;       // segments 0 .. cuts - 1 start at a cut
    const std::size_t head = cuts;                  // the segment from the list's first node
    const std::uint32_t kEnd = static_cast<std::uint32_t>(cuts + 1);  // a segment ending at end()
    const std::size_t blocks = pool_scratch_entries(n) / B;
    struct segment {
        std::size_t len;
        std::uint32_t first;  // its first block
        std::uint32_t end;    // the cut that ends it, or kEnd
    };
    nothrow_array<segment> segs;
    nothrow_array<std::uint32_t> nextBlock;
    nothrow_array<unsigned char> joined;
    if (!segs.take(cuts + 1, false) || !nextBlock.take(blocks, false) || !joined.take(cuts + 1, false))
        return false;
    const It stop = list.end();

    It at[K];
    std::size_t idx[K], seg[K], len[K], fill[K];
    std::uint32_t blk[K], first[K];
    std::size_t nextSeg = 0, used = 0, steps = 0;
    bool ok = true;
    // Puts chain c on the next segment that has a node; false when none is left.
    const auto start = [&](std::size_t c) {
        while (nextSeg <= head) {
            const std::size_t s = nextSeg++;
            It it;
            std::size_t i;
            if (s < head) {
                i = s * S;
                it = list.iterator_to(*g.at(i));
                // The cuts are known ahead: the one a chain takes K segments on.
                if (s + K < head) prefetch_address(g.at((s + K) * S));
            } else {
                it = list.begin();
                i = g.index_of(std::addressof(*it));
                if (i == n) return ok = false;
                if (i % S == 0) {  // the list starts at a cut: nothing before it
                    segs.get()[s] = segment{0, 0, static_cast<std::uint32_t>(i / S)};
                    continue;
                }
            }
            if (used == blocks) return ok = false;
            at[c] = it;
            idx[c] = i;
            seg[c] = s;
            len[c] = fill[c] = 0;
            blk[c] = first[c] = static_cast<std::uint32_t>(used++);
            return true;
        }
        return false;
    };
    std::size_t live = 0;
    while (live < K && start(live)) ++live;
    It nx[K];
    while (live > 0 && ok) {
        // Each chain's next node first, so that all the round's misses are
        // in flight at once; then the nodes are recorded.
        for (std::size_t c = 0; c < live; ++c) nx[c] = std::next(at[c]);
        for (std::size_t c = 0; c < live;) {
            put_entry(scratch, std::size_t{blk[c]} * B + fill[c], e.make(at[c], idx[c]));
            ++fill[c];
            ++len[c];
            at[c] = nx[c];
            std::uint32_t ends = kEnd;
            bool done = at[c] == stop;
            if (!done) {
                prefetch_address(std::addressof(*at[c]));
                const std::size_t i = g.index_of(std::addressof(*at[c]));
                if (i == n) {
                    ok = false;
                    break;
                }
                idx[c] = i;
                if (i % S == 0) {
                    done = true;
                    ends = static_cast<std::uint32_t>(i / S);
                }
            }
            if (done) {
                segs.get()[seg[c]] = segment{len[c], first[c], ends};
                if (!start(c)) {
                    if (!ok) break;
                    --live;
                    at[c] = at[live];
                    nx[c] = nx[live];
                    idx[c] = idx[live];
                    seg[c] = seg[live];
                    len[c] = len[live];
                    fill[c] = fill[live];
                    blk[c] = blk[live];
                    first[c] = first[live];
                    // The chain moved here has not been recorded this round.
                    continue;
                }
            } else if (fill[c] == B) {
                if (used == blocks) {
                    ok = false;
                    break;
                }
                nextBlock.get()[blk[c]] = static_cast<std::uint32_t>(used);
                blk[c] = static_cast<std::uint32_t>(used++);
                fill[c] = 0;
            }
            ++c;
        }
        steps += live;
        if (steps > n + K) ok = false;  // more nodes than the pool has: a cycle, or nodes outside it
    }
    if (!ok) return false;

    // The segments in list order, from the head's, each once.
    std::fill(joined.get(), joined.get() + cuts + 1, static_cast<unsigned char>(0));
    std::size_t pos = 0;
    std::size_t s = head;
    for (std::size_t k = 0; k <= cuts; ++k) {
        if (joined.get()[s]) return false;
        joined.get()[s] = 1;
        const segment& g0 = segs.get()[s];
        if (g0.len > n - pos) return false;
        std::size_t left = g0.len;
        std::uint32_t b = g0.first;
        while (left > 0) {
            const std::size_t m = left < B ? left : B;
            const entry* from = scratch + std::size_t{b} * B;
            for (std::size_t i = 0; i < m; ++i) put_entry(out, pos + i, from[i]);
            pos += m;
            left -= m;
            if (left > 0) b = nextBlock.get()[b];
        }
        if (g0.end == kEnd) return k == cuts && pos == n;
        s = g0.end;
    }
    return false;
}

}  // namespace tessik::detail
