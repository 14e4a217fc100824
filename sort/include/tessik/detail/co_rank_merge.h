#pragma once

// Sorted runs of entries merged pairwise by several threads at once: each
// pair's output is cut into pieces at co-ranks (the output position k is
// made of the first i entries of one run and the first k - i of the other),
// and each thread merges its own pieces (docs/parallel-sort.md, "Merging
// by co-ranks"). Stable: ties go to the first run.

#include <algorithm>
#include <cstddef>

#include <tessik/detail/config.h>
#include <tessik/detail/prefetch.h>
#include <tessik/detail/worker_team.h>

namespace tessik::detail {

// How many of the first k entries of the stable merge of a[0, na) and
// b[0, nb) come from a. A binary search whose probes stay within both runs,
// whatever less answers.
template <class Less, class entry>
std::size_t co_rank(std::size_t k, const entry* a, std::size_t na, const entry* b, std::size_t nb, Less& less) {
    TESSIK_ASSERT(k <= na + nb);
    std::size_t lo = k > nb ? k - nb : 0;
    std::size_t hi = std::min(k, na);
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2;
        // a[i] goes before b[k - i - 1] (ties to a): more of a are in.
        if (!less(b[k - i - 1], a[i])) lo = i + 1;
        else hi = i;
    }
    return lo;
}

// Merges a[0, na) and b[0, nb) into out, stably; bounded by both runs.
template <class Entries, class Less, class entry>
void merge_into(const entry* a, std::size_t na, const entry* b, std::size_t nb, entry* out, Less& less) {
    const entry* const aEnd = a + na;
    const entry* const bEnd = b + nb;
    if (na > 0 && nb > 0) {
        // Pieces that do not interleave (input nearly in order): copied.
        if (!less(*b, aEnd[-1])) {
            out = std::copy(a, aEnd, out);
            std::copy(b, bEnd, out);
            return;
        }
        if (less(bEnd[-1], *a)) {
            out = std::copy(b, bEnd, out);
            std::copy(a, aEnd, out);
            return;
        }
    }
    constexpr std::ptrdiff_t kAhead = 16;  // entries whose nodes are asked for ahead, as in the array sort
    while (a < aEnd && b < bEnd) {
        const bool second = unpredictable(less(*b, *a));
        *out++ = *(second ? b : a);
        b += second;
        a += !second;
        prefetch_entry<Entries>(a[std::min(kAhead, aEnd - 1 - a)]);
        prefetch_entry<Entries>(b[std::min(kAhead, bEnd - 1 - b)]);
    }
    out = std::copy(a, aEnd, out);
    std::copy(b, bEnd, out);
}

// One round: the sorted runs src[ends[r - 1], ends[r]) (ends[-1] being 0),
// runs 2p and 2p + 1 merged into the same stretch of dst, a last odd run
// copied, by `threads` jobs. plan() cuts each pair at co-ranks (on the
// calling thread, so that each cut is asked of less once and the pieces
// tile the output whatever it answers); job(t) then does piece t of every
// pair.
template <class Entries, class Less>
class merge_round {
public:
    using entry = typename Entries::entry;
    static constexpr std::size_t kMaxRuns = 64;

    merge_round(const entry* src, entry* dst, const std::size_t* ends, std::size_t runs, unsigned threads)
        : src_(src), dst_(dst), ends_(ends), runs_(runs), threads_(threads) {
        TESSIK_ASSERT(runs >= 2 && runs <= kMaxRuns && threads >= 1 && threads <= kMaxThreads);
    }

    // The cuts of every pair: cut_[p][t], how many of the first run's
    // entries go before piece t's start; monotone, and within both runs.
    void plan(Less& less) {
        for (std::size_t p = 0; 2 * p + 1 < runs_; ++p) {
            const std::size_t lo = start(2 * p), mid = ends_[2 * p], hi = ends_[2 * p + 1];
            const std::size_t na = mid - lo, nb = hi - mid;
            std::size_t* cut = cuts(p);
            cut[0] = 0;
            for (unsigned t = 1; t < threads_; ++t) {
                const std::size_t k = piece(na + nb, t), kBefore = piece(na + nb, t - 1);
                const std::size_t i = co_rank(k, src_ + lo, na, src_ + mid, nb, less);
                // Under an order this changes nothing; under another it keeps
                // the pieces in order and each within both runs.
                const std::size_t least = std::max(cut[t - 1], k > nb ? k - nb : 0);
                const std::size_t most = std::min(na, cut[t - 1] + (k - kBefore));
                cut[t] = std::clamp(i, least, most);
            }
            cut[threads_] = na;
        }
    }

    void job(unsigned t, Less& less) const {
        for (std::size_t p = 0; 2 * p < runs_; ++p) {
            const std::size_t lo = start(2 * p);
            if (2 * p + 1 == runs_) {  // an odd run: copied
                const std::size_t len = ends_[2 * p] - lo;
                std::copy(src_ + lo + piece(len, t), src_ + lo + piece(len, t + 1), dst_ + lo + piece(len, t));
                continue;
            }
            const std::size_t mid = ends_[2 * p], hi = ends_[2 * p + 1];
            const std::size_t len = hi - lo;
            const std::size_t* cut = cuts(p);
            const std::size_t k0 = piece(len, t), k1 = piece(len, t + 1);
            const std::size_t i0 = cut[t], i1 = cut[t + 1];
            merge_into<Entries>(src_ + lo + i0, i1 - i0, src_ + mid + (k0 - i0), (k1 - i1) - (k0 - i0),
                                dst_ + lo + k0, less);
        }
    }

private:
    std::size_t start(std::size_t r) const { return r == 0 ? 0 : ends_[r - 1]; }
    std::size_t piece(std::size_t len, std::size_t t) const { return len * t / threads_; }
    static constexpr std::size_t kCuts = kMaxThreads + 1;  // a pair's cuts: one more than its pieces
    std::size_t* cuts(std::size_t p) { return cut_ + p * kCuts; }
    const std::size_t* cuts(std::size_t p) const { return cut_ + p * kCuts; }

    const entry* src_;
    entry* dst_;
    const std::size_t* ends_;
    std::size_t runs_;
    unsigned threads_;
    std::size_t cut_[kMaxRuns / 2 * kCuts];
};

}  // namespace tessik::detail
