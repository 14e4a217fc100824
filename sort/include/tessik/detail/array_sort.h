#pragma once

// The array sort: a natural-run powersort of entries (Munro and Wild,
// 2018), knowing nothing of lists. Runs are taken as they stand
// (descending ones reversed, each block of equal neighbours kept in its
// order), short ones lengthened by insertion to kMinRun, and merged in the
// powersort order through a buffer of half the part; a merge runs without a
// branch on the keys and gallops where one run keeps winning
// (docs/relinking-sort.md, "The array sort").
//
// Sound under any comparator: a merge never runs past either of its runs,
// whatever comp answers, so the entries stay a permutation of themselves.

#include <algorithm>
#include <cstddef>
#include <utility>

#include <tessik/detail/config.h>
#include <tessik/detail/gallop.h>
#include <tessik/detail/phase_hooks.h>
#include <tessik/detail/prefetch.h>
#include <tessik/detail/run_merge.h>

namespace tessik::detail {

template <class Entries>
class run_sorter {
public:
    using entry = typename Entries::entry;

    static constexpr std::size_t kMinRun = 24;  // shorter runs are lengthened by insertion
    static constexpr std::size_t kAhead = 16;   // prefetch distance in a run, in entries
    static constexpr std::size_t kGallop = 7;   // a run winning more often in a row is searched ahead

    // The whole array is [first, last): prefetches stay within it.
    run_sorter(Entries& e, entry* first, entry* last) : e_(e), a_(first), end_(last) {}

    bool less(const entry& x, const entry& y) { return e_.less(x, y); }
    // A walk towards the back is about to reach p (perhaps past the array).
    TESSIK_PREFETCHES void prefetch_at(const entry* p) { prefetch_ahead(e_, p, a_, end_, kAhead); }

    // Takes the natural run at the start of d, at most `most` (>= 1)
    // entries. A descending run is reversed; it may hold equal neighbours
    // (a strict descent is one comparison, a tie two), and each block of
    // equal ones is reversed first, so that it keeps its order.
    std::size_t take_run(entry* d, std::size_t most) {
        TESSIK_ASSERT(most >= 1);
        if (most == 1) return 1;
        std::size_t k = 2;
        if (less(d[1], d[0])) {
            std::size_t tie = 1;  // the start of the block of equal entries ending at d[k - 1]
            for (; k < most; ++k) {
                prefetch_at(d + k + kAhead);
                if (less(d[k], d[k - 1])) {
                    if (k - tie > 1) std::reverse(d + tie, d + k);
                    tie = k;
                } else if (less(d[k - 1], d[k])) {
                    break;
                }
            }
            if (k - tie > 1) std::reverse(d + tie, d + k);
            std::reverse(d, d + k);
        } else {
            for (; k < most; ++k) {
                prefetch_at(d + k + kAhead);
                if (less(d[k], d[k - 1])) break;
            }
        }
        return k;
    }

    // d[0, have) is sorted: inserts d[have, want) into it, each after the
    // equal ones before it.
    std::size_t extend(entry* d, std::size_t have, std::size_t want) {
        TESSIK_ASSERT(have >= 1 || want == 0);
        for (std::size_t i = have; i < want; ++i) {
            prefetch_at(d + i + kAhead);
            entry e = d[i];
            if constexpr (Entries::kCheap) {
                // Comparisons cost no more than moves: a linear search.
                std::size_t j = i;
                for (; j > 0 && less(e, d[j - 1]); --j) d[j] = d[j - 1];
                d[j] = e;
            } else {
                std::size_t lo = 0, hi = i;
                while (lo < hi) {
                    const std::size_t mid = lo + (hi - lo) / 2;
                    if (less(e, d[mid])) hi = mid;
                    else lo = mid + 1;
                }
                std::move_backward(d + lo, d + i, d + i + 1);
                d[lo] = e;
            }
        }
        return std::max(have, want);
    }

    // d[0, first) is sorted (a run taken by take_run): sorts d[0, target)
    // with buf holding at least (target + 1) / 2 entries, and returns how
    // many of them it used.
    std::size_t sort_runs(entry* d, std::size_t first, std::size_t target, entry* buf) {
        TESSIK_ASSERT(first >= 1 && first <= target && d >= a_ && d + target <= end_);
        std::size_t used = 0;
        std::size_t len = extend(d, first, std::min(kMinRun, target));
        if constexpr (watches_phases<Entries>) e_.on_entry_run(a_, static_cast<std::size_t>(d - a_), len);

        struct pending {
            std::size_t start;
            std::size_t len;
            unsigned power;
        };
        pending stack[66];
        std::size_t depth = 0;
        std::size_t start = 0;
        while (start + len < target) {
            const std::size_t next = start + len;
            std::size_t nextLen = take_run(d + next, target - next);
            nextLen = extend(d + next, nextLen, std::min(kMinRun, target - next));
            if constexpr (watches_phases<Entries>) e_.on_entry_run(a_, static_cast<std::size_t>(d - a_) + next, nextLen);
            const unsigned p = node_power(start, len, nextLen, target);  // as power_sort's
            while (depth > 0 && stack[depth - 1].power > p) {
                const pending& below = stack[--depth];
                used = std::max(used, merge(d + below.start, below.len, len, buf));
                if constexpr (watches_phases<Entries>)
                    e_.on_entry_merge(a_, static_cast<std::size_t>(d - a_) + below.start, below.len, len);
                start = below.start;
                len += below.len;
            }
            stack[depth++] = pending{start, len, p};
            start = next;
            len = nextLen;
        }
        while (depth > 0) {
            const pending& below = stack[--depth];
            used = std::max(used, merge(d + below.start, below.len, len, buf));
            if constexpr (watches_phases<Entries>)
                e_.on_entry_merge(a_, static_cast<std::size_t>(d - a_) + below.start, below.len, len);
            start = below.start;
            len += below.len;
        }
        return used;
    }


    // Merges the sorted d[0, na) and d[na, na + nb); buf holds min(na, nb).
    // Returns how many entries of buf it used.
    std::size_t merge(entry* d, std::size_t na, std::size_t nb, entry* buf) {
        TESSIK_ASSERT(na >= 1 && nb >= 1);
        entry* mid = d + na;
        entry* end = mid + nb;
        if (!less(*mid, mid[-1])) return 0;  // already in order
        // Entries of the first run not after the second's first, and of the
        // second run not before the first's last, stay where they are.
        d = std::upper_bound(d, mid, *mid, [this](const entry& x, const entry& y) { return less(x, y); });
        end = std::lower_bound(mid, end, mid[-1], [this](const entry& x, const entry& y) { return less(x, y); });
        // Only a comparator that is not an order can leave a run empty here.
        if (d == mid || end == mid) return 0;
        if (mid - d <= end - mid) merge_forward(d, mid, end, buf);
        else merge_backward(d, mid, end, buf);
        return static_cast<std::size_t>(std::min(mid - d, end - mid));
    }

    // The first run is the shorter: it goes to buf. The second run's last
    // entry comes before the first's, so the second runs out first under an
    // order; the loop still stops at either run's end, so that a comparator
    // that is not one cannot take it past them (the rest of the second run
    // is then in place).
    void merge_forward(entry* d, entry* mid, entry* end, entry* buf) {
        entry* p = buf;
        entry* const pEnd = std::copy(d, mid, buf);
        entry* q = mid;
        entry* out = d;
        for (std::size_t i = 0; i < kAhead && p + i < pEnd; ++i) prefetch_entry<Entries>(p[i]);
        for (std::size_t i = 0; i < kAhead && q + i < end; ++i) prefetch_entry<Entries>(q[i]);
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kAhead);
        std::size_t wonP = 0, wonQ = 0;  // entries taken in a row from either run
        while (q < end && p < pEnd) {
            // Selecting the pointer keeps the loop free of a branch.
            const bool second = unpredictable(less(*q, *p));
            *out++ = *(second ? q : p);
            q += second;
            p += !second;
            wonQ = kept(wonQ, second);
            wonP = kept(wonP, !second);
            prefetch_entry<Entries>(q[std::min(ahead, end - 1 - q)]);
            prefetch_entry<Entries>(p[std::min(ahead, pEnd - 1 - p)]);
            prefetch_deep(e_, q[std::min(ahead / 2, end - 1 - q)]);
            prefetch_deep(e_, p[std::min(ahead / 2, pEnd - 1 - p)]);
            if ((wonP | wonQ) > kGallop) [[unlikely]] {
                // One run keeps winning: find how far by doubling steps, and
                // take that stretch whole.
                if (second) {
                    entry* to = gallop(q, end, [&](const entry& x) { return less(x, *p); });
                    out = std::copy(q, to, out);
                    q = to;
                    prefetch_run<Entries>(q, end, kAhead);
                } else {
                    entry* to = gallop(p, pEnd, [&](const entry& x) { return !less(*q, x); });
                    out = std::copy(p, to, out);
                    p = to;
                    prefetch_run<Entries>(p, pEnd, kAhead);
                }
                wonP = wonQ = 0;
            }
        }
        std::copy(p, pEnd, out);
    }

    // The second run is the shorter: it goes to buf, and the merge runs from
    // the back. The first run's first entry comes after the second's, so the
    // first runs out first under an order; either run's start stops the
    // loop (the rest of the first run is then in place).
    void merge_backward(entry* d, entry* mid, entry* end, entry* buf) {
        entry* const pEnd = std::copy(mid, end, buf);
        entry* p = pEnd;  // buf[.., p) left
        entry* q = mid;   // d[.., q) left
        entry* out = end;
        for (std::size_t i = 1; i <= kAhead && p - i >= buf; ++i) prefetch_entry<Entries>(p[-static_cast<std::ptrdiff_t>(i)]);
        for (std::size_t i = 1; i <= kAhead && q - i >= d; ++i) prefetch_entry<Entries>(q[-static_cast<std::ptrdiff_t>(i)]);
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kAhead);
        std::size_t wonP = 0, wonQ = 0;
        while (q > d && p > buf) {
            const bool first = unpredictable(less(p[-1], q[-1]));
            *--out = (first ? q : p)[-1];
            q -= first;
            p -= !first;
            wonQ = kept(wonQ, first);
            wonP = kept(wonP, !first);
            prefetch_entry<Entries>(d[std::max<std::ptrdiff_t>(q - d - 1 - ahead, 0)]);
            prefetch_entry<Entries>(buf[std::max<std::ptrdiff_t>(p - buf - 1 - ahead, 0)]);
            prefetch_deep(e_, d[std::max<std::ptrdiff_t>(q - d - 1 - ahead / 2, 0)]);
            prefetch_deep(e_, buf[std::max<std::ptrdiff_t>(p - buf - 1 - ahead / 2, 0)]);
            if ((wonP | wonQ) > kGallop) [[unlikely]] {
                if (first) {
                    entry* from = gallop_back(d, q, [&](const entry& x) { return less(p[-1], x); });
                    out = std::copy_backward(from, q, out);
                    q = from;
                    prefetch_run_back<Entries>(d, q, kAhead);
                } else {
                    entry* from = gallop_back(buf, p, [&](const entry& x) { return !less(x, q[-1]); });
                    out = std::copy_backward(from, p, out);
                    p = from;
                    prefetch_run_back<Entries>(buf, p, kAhead);
                }
                wonP = wonQ = 0;
            }
        }
        std::copy(buf, p, d);
    }

private:
    // A run's streak one longer if it won again, else 0 (only the streak of
    // the run that won is nonzero). Without a branch: which run wins is a
    // coin toss on random input, and a branch on it would be mispredicted
    // half the time.
    static std::size_t kept(std::size_t streak, bool won) {
        return (streak + 1) & (std::size_t{0} - static_cast<std::size_t>(won));
    }

    Entries& e_;
    entry* const a_;
    entry* const end_;
};

}  // namespace tessik::detail
