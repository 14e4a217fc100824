#pragma once

// The relinking sort on several threads: the same phases as on one (fill,
// array sort, relink), each cut into pieces that threads do at once, and
// the same order (docs/parallel-sort.md). Implementation only: the contract
// is in <tessik/parallel_sort.h>.
//
//   fill         two threads, one from either end of the list to its middle
//   array sort   each thread sorts a stretch of the array as the sort on
//                one thread sorts the whole (its parts merged in place)
//   merge        the sorted stretches merged pairwise into the other array,
//                each pair cut at co-ranks into one piece a thread
//   relink       each thread writes the links of a stretch of the sorted
//                nodes (or, for a list whose links are closed, one thread
//                splices them)
//
// comp and proj are called from several threads at once. Every comparison
// comes before the list is first written, so a throw leaves it as it was.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>

#include <tessik/detail/array_sort.h>
#include <tessik/detail/buffer.h>
#include <tessik/detail/co_rank_merge.h>
#include <tessik/detail/config.h>
#include <tessik/detail/entries.h>
#include <tessik/detail/fill.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/open_links.h>
#include <tessik/detail/order_check.h>
#include <tessik/detail/parallel_key_chains.h>
#include <tessik/detail/prefetch.h>
#include <tessik/detail/relink.h>
#include <tessik/detail/relink_sort.h>
#include <tessik/detail/splice_by_key.h>
#include <tessik/detail/stretch_order.h>
#include <tessik/detail/worker_team.h>

namespace tessik::detail {

template <class L, class Entries>
class parallel_entry_sort {
public:
    using It = typename L::iterator;
    using entry = typename Entries::entry;

    parallel_entry_sort(L& list, Entries& e, std::size_t n, unsigned threads)
        : list_(list), e_(e), n_(n), threads_(threads) {
        TESSIK_ASSERT(threads >= 2 && threads <= kMaxThreads && n >= 2 * threads);
    }

    // Takes the two arrays (false where refused: nothing was done).
    bool take() { return a_.take(n_, true) && b_.take(n_, true); }

    // Fills the array from the list, two walks on two threads, each with an
    // entry maker of its own. False where the entries cannot hold the list
    // (which is untouched).
    bool fill() {
        Entries made[2] = {e_, e_};
        entry* const a = a_.get();
        It front = list_.begin();
        It back = std::prev(list_.end());
        const std::size_t half = n_ / 2;
        run_team(2, [&](unsigned t) {
            Entries& e = made[t];
            if (t == 0) {
                It it = front;
                for (std::size_t i = 0; i < half; ++i, ++it) {
                    put_entry(a, i, e.make(it));
                    if ((i & 1023) == 1023 && !e.fits()) return;
                }
            } else {
                It it = back;
                for (std::size_t j = n_; j-- > half; --it) {
                    put_entry(a, j, e.make(it));
                    if ((j & 1023) == 0 && !e.fits()) return;
                }
            }
        });
        return made[0].fits() && made[1].fits();
    }

    // Sorts the filled array and relinks the list from it.
    void sort_and_relink() {
        entry* const a = a_.get();
        if constexpr (entry_sort<L, Entries>::kByDigits) {
            if (n_ >= kSpliceFrom) {
                if constexpr (open_links<L>::kOpen) {
                    if (chain_by_key_in_parallel(list_, e_, a, n_, threads_)) return;
                } else {
                    if (splice_by_key(list_, e_, a, n_)) return;
                }
            }
        }
        const std::size_t runs = threads_;
        std::size_t ends[kMaxThreads];
        for (std::size_t r = 0; r < runs; ++r) ends[r] = n_ * (r + 1) / runs;
        sort_stretches(ends);
        // Stretches that do not interleave (input in order by stretches,
        // or descending): put in order as they are, no merge round.
        const entry* from[kMaxThreads];
        std::size_t len[kMaxThreads];
        {
            entry_order less{e_};
            if (stretches_in_order(a, ends, runs, less, from, len)) return relink_pieces(from, len);
        }
        // Pairwise rounds, back and forth between the arrays.
        entry* src = a;
        entry* dst = b_.get();
        for (std::size_t have = runs; have > 1; have = (have + 1) / 2) {
            merge_round<Entries, entry_order> round(src, dst, ends, have, threads_);
            entry_order less{e_};
            round.plan(less);
            run_team(threads_, [&](unsigned t) {
                entry_order mine{e_};
                round.job(t, mine);
            });
            for (std::size_t r = 0; 2 * r < have; ++r) ends[r] = ends[std::min(2 * r + 1, have - 1)];
            std::swap(src, dst);
        }
        relink(src);
    }

private:
    // comp on two entries, through an entry maker: less() does not write it.
    struct entry_order {
        Entries& e;
        bool operator()(const entry& x, const entry& y) const { return e.less(x, y); }
    };

    // Each thread sorts its stretch a[ends[t - 1], ends[t]) as the sort on
    // one thread sorts the whole array, in parts (each with the rest of the
    // stretch as its buffer, read back from the list), then merges the
    // parts in place from the last (the shortest), the other array's same
    // stretch as their buffer. Each thread's sorter sees its stretch alone,
    // so that not even a prefetch reads another's.
    void sort_stretches(const std::size_t* ends) {
        entry* const a = a_.get();
        entry* const spare = b_.get();
        run_team(threads_, [&](unsigned t) {
            Entries e = e_;
            const std::size_t lo = t == 0 ? 0 : ends[t - 1], len = ends[t] - lo;
            entry* const d = a + lo;
            std::size_t parts[relinker<L, Entries>::kMaxParts];
            const std::size_t count = entry_sort<L, Entries>(list_, e, d, len).sort_parts(0, len, parts);
            run_sorter<Entries> sorter(e, d, d + len);
            for (std::size_t k = count - 1; k-- > 0;) {
                const std::size_t from = k == 0 ? 0 : parts[k - 1];
                sorter.merge(d + from, parts[k] - from, len - parts[k], spare + lo);
            }
        });
    }

    // The sorted entries x[0, n) into the list.
    void relink(const entry* x) {
        const entry* from[kMaxThreads];
        std::size_t len[kMaxThreads];
        for (unsigned t = 0; t < threads_; ++t) {
            const std::size_t lo = n_ * t / threads_, hi = n_ * (t + 1) / threads_;
            from[t] = x + lo;
            len[t] = hi - lo;
        }
        relink_pieces(from, len);
    }

    // The sorted entries, one piece a thread, from[t][0, len[t]) in order
    // (each piece not empty), into the list.
    void relink_pieces(const entry* const* from, const std::size_t* len) {
        if constexpr (open_links<L>::kOpen) {
            using links = open_links<L>;
            const auto head = links::of(list_.end());
            const unsigned last = threads_ - 1;
            run_team(threads_, [&](unsigned t) {
                const entry* const x = from[t];
                const std::size_t m = len[t];
                TESSIK_ASSERT(m >= 1);
                constexpr std::size_t kAhead = 16;  // nodes asked for ahead of their links' writing
                for (std::size_t i = 0; i < std::min(m, kAhead); ++i) prefetch_node(e_.node(x[i]));
                auto prev = t == 0 ? head : links::of(e_.node(from[t - 1][len[t - 1] - 1]));
                const auto after = t == last ? head : links::of(e_.node(from[t + 1][0]));
                auto at = links::of(e_.node(x[0]));
                for (std::size_t i = 0; i < m; ++i) {
                    if (i + kAhead < m) prefetch_node(e_.node(x[i + kAhead]));
                    const auto next = i + 1 < m ? links::of(e_.node(x[i + 1])) : after;
                    links::join(at, prev, next);
                    prev = at;
                    at = next;
                }
            });
            // The head's links, once every node's are written.
            links::join(head, links::of(e_.node(from[last][len[last] - 1])), links::of(e_.node(from[0][0])));
        } else {
            // One thread splices, from one array: the pieces gathered
            // where they are not one already.
            entry* const into = b_.get();
            const entry* x = from[0];
            std::size_t at = 0;
            bool whole = true;
            for (unsigned t = 0; t < threads_; ++t) {
                whole = whole && from[t] == from[0] + at;
                at += len[t];
            }
            TESSIK_ASSERT(at == n_);
            if (!whole) {
                std::size_t k = 0;
                for (unsigned t = 0; t < threads_; ++t) {
                    std::copy(from[t], from[t] + len[t], into + k);
                    k += len[t];
                }
                x = into;
            }
            const std::size_t bounds[2] = {0, n_};
            relinker<L, Entries>(list_, e_, const_cast<entry*>(x)).run(bounds, 1);
        }
    }

    L& list_;
    Entries& e_;
    const std::size_t n_;
    const unsigned threads_;
    nothrow_array<entry> a_;
    nothrow_array<entry> b_;
};

// The policy's threads (thread_count, parallel_from: <tessik/parallel_sort.h>),
// at most kMaxThreads and one for each `from` elements; below 2, or for a
// list shorter than `from`, the sort on one thread.
template <class Policy, class L, class Comp, class Proj>
void sort_in_parallel(const Policy& policy, L& list, Comp& comp, Proj& proj) {
    const relink_sort_fn sequential{};
    if constexpr (!splice_list<L>) {
        (void)policy;
        return sequential(list, comp, proj);  // a singly linked list: one thread
    } else {
        using It = typename L::iterator;
        const std::size_t n = counted_size(list);
        const std::size_t from = parallel_from(policy);
        unsigned threads = std::min(thread_count(policy), kMaxThreads);
        // Each thread past the second takes another `from` elements: a
        // thread's start costs as much as sorting thousands of them.
        if (from > 0) threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(2, n / from)));
        if (threads < 2 || n < std::max<std::size_t>(from, kShortMax + 1) || n < 4 * threads)
            return sequential(list, comp, proj);
        const order_check checked = check_order<keys_kept<It, Comp, Proj>()>(list, n, comp, proj);
        if (checked.in_order) return;
        using entries = entries_for<It, Comp, Proj>;
        entries e = make_entries<entries>(comp, proj, list.begin());
        {
            parallel_entry_sort<L, entries> s(list, e, n, threads);
            if (s.take() && s.fill()) return s.sort_and_relink();
        }
        // The arrays refused, or nodes the entries cannot hold: the list is
        // untouched, the arrays given back, and the sort on one thread
        // makes its own choice.
        sequential(list, comp, proj);
    }
}

}  // namespace tessik::detail
