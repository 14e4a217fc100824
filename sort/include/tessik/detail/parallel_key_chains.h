#pragma once

// The threaded sort's distribution by key, for a list whose links it
// writes (open_links.h): where integer keys span at most 2^kDigitBits
// values and the runs are many and overlap, as for the splice by key
// (splice_by_key.h), each thread links the nodes of its stretch of the
// array, in list order, behind the last one of their key, one chain a key
// and a thread; the calling thread then joins the chains, key by key and
// in the threads' order (docs/parallel-sort.md, "Few distinct keys"). A
// counting sort whose buckets are the nodes' own links: stable, so the
// splice's order, and each node written by one thread. The splice by key
// on one thread after the fill on two took 1.07x the sort on one thread
// (10^7 scattered int64_t, four values).

#include <bit>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>
#include <tessik/detail/key_digits.h>
#include <tessik/detail/open_links.h>
#include <tessik/detail/prefetch.h>
#include <tessik/detail/splice_by_key.h>
#include <tessik/detail/worker_team.h>

namespace tessik::detail {

// Relinks the list from a[0, n), its entries in list order, on `threads`
// threads where the keys allow; says whether it did (false: the list
// untouched).
template <class L, class Entries>
bool chain_by_key_in_parallel(L& list, Entries& e, const typename Entries::entry* a, std::size_t n,
                              unsigned threads) {
    using links = open_links<L>;
    static_assert(links::kOpen && Entries::kDigits != 0);
    using link = typename links::link;
    constexpr std::size_t kValues = std::size_t{1} << kDigitBits;
    TESSIK_ASSERT(n >= kSpliceFrom && threads >= 1 && threads <= kMaxThreads);
    const auto [lo, hi] = key_span<Entries>(a, n, kValues - 1);
    if (hi - lo >= kValues) return false;
    if (overlapping_runs<Entries>(a, 1, n) <= kSureRuns) return false;
    const std::size_t span = static_cast<std::size_t>(hi - lo) + 1;
    const std::size_t words = (span + 63) / 64;
    // Thread t's chains: first and last node of each key, and which keys it saw.
    nothrow_array<link> ends;
    nothrow_array<std::uint64_t> seenAll;
    if (!ends.take(2 * span * threads, false) || !seenAll.take(words * threads, false)) return false;
    run_team(threads, [&](unsigned t) {
        const std::size_t from = n * t / threads, to = n * (t + 1) / threads;
        link* const first = ends.get() + 2 * span * t;
        link* const last = first + span;
        std::uint64_t* const seen = seenAll.get() + words * t;
        for (std::size_t w = 0; w < words; ++w) seen[w] = 0;
        for (std::size_t i = from; i < std::min(to, from + kSpliceAhead); ++i) prefetch_node(e.node(a[i]));
        for (std::size_t i = from; i < to; ++i) {
            if (i + kSpliceAhead < to) prefetch_node(e.node(a[i + kSpliceAhead]));
            const link x = links::of(e.node(a[i]));
            const auto v = static_cast<std::size_t>(digits<Entries>(a[i]) - lo);
            TESSIK_ASSERT(v < span);
            if (seen[v / 64] >> (v % 64) & 1) {
                links::set_next(last[v], x);
                links::set_prev(x, last[v]);
            } else {
                seen[v / 64] |= std::uint64_t{1} << (v % 64);
                first[v] = x;
            }
            last[v] = x;
        }
    });
    // Every thread joined: the chains in key order, each key's in the
    // threads' order, from the head and back to it.
    const link head = links::of(list.end());
    link prev = head;
    for (std::size_t v = 0; v < span; ++v)
        for (unsigned t = 0; t < threads; ++t) {
            if ((seenAll.get()[words * t + v / 64] >> (v % 64) & 1) == 0) continue;
            const link* const first = ends.get() + 2 * span * t;
            links::set_next(prev, first[v]);
            links::set_prev(first[v], prev);
            prev = first[span + v];
        }
    links::set_next(prev, head);
    links::set_prev(head, prev);
    return true;
}

}  // namespace tessik::detail
