#pragma once

// The relinking sort, whole: which part runs when. Each part is a header of
// its own, and the design, with the measurement behind each constant, is in
// docs/relinking-sort.md. Implementation only: the contract is in
// <tessik/sort.h>.
//
//   order_check.h    in order already? (n - 1 comparisons, nothing else)
//   descent.h        wholly descending? (reversed in place, or in the array)
//   entries.h        the entry layout, chosen from element, comp and proj
//   fill.h           the list into the array; stretches read back
//   splice_by_key.h  few distinct integer keys: the nodes spliced into place
//   array_sort.h     natural-run powersort of a part
//   bidirectional_merge.h  a short random array: merges from both ends
//   drop_merge.h     a part nearly in order
//   radix_sort.h     a part of integer keys whose runs overlap
//   relink.h         the sorted parts merged into the list in one pass
//   short_sort.h     a short list: insertion sort on the stack, no buffer
//   phase_hooks.h    where a watching caller is told the phases

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>

#include <tessik/detail/array_sort.h>
#include <tessik/detail/bidirectional_merge.h>
#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>
#include <tessik/detail/descent.h>
#include <tessik/detail/drop_merge.h>
#include <tessik/detail/entries.h>
#include <tessik/detail/fill.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/order_check.h>
#include <tessik/detail/phase_hooks.h>
#include <tessik/detail/radix_sort.h>
#include <tessik/detail/relink.h>
#include <tessik/detail/run_merge_sorts.h>
#include <tessik/detail/short_sort.h>
#include <tessik/detail/singly_linked.h>
#include <tessik/detail/splice_by_key.h>
#include <tessik/detail/sub_range_sort.h>

namespace tessik::detail {

// The stack room, in entries, a list sorted as one part takes for its
// buffer: a count rather than bytes, so that which path a list takes, and
// so its comparisons, do not depend on the entry layout (8-32 KiB).
inline constexpr std::size_t kSpareEntries = 1024;

// How much of a part is in order, and how much of its buffer was written.
struct part_sorted {
    std::size_t len;
    std::size_t used;
};

// Sorts the filled array in parts and relinks the list from it.
template <class L, class Entries>
class entry_sort {
public:
    using It = typename L::iterator;
    using entry = typename Entries::entry;
    static constexpr bool kByDigits = requires { requires Entries::kDigits != 0; };
    static constexpr std::size_t kMaxParts = relinker<L, Entries>::kMaxParts;

    entry_sort(L& list, Entries& e, entry* a, std::size_t n)
        : list_(list), e_(e), a_(a), n_(n), sorter_(e, a, a + n) {}

    // The array holds the list in its order, every entry holding its node.
    // Each part takes about 2/3 of what is left, with the rest as its buffer
    // (read back from the list afterwards), down to a short tail.
    void sort_and_relink() {
        TESSIK_ASSERT(n_ >= 2 && e_.fits());
        if constexpr (kByDigits)
            if (n_ >= kSpliceFrom && splice_by_key(list_, e_, a_, n_)) return;
        // Short enough for its buffer to fit on the stack: one part,
        // relinked straight from the array. Not entries that are the nodes
        // alone, whose comparisons read the nodes: there the parts cost
        // little beside them, and the watch window's trace, which takes
        // that layout, shows the parts.
        if constexpr (!std::is_same_v<entry, It>)
            if (n_ <= kWholeMax) return sort_whole_and_relink();
        std::size_t bounds[kMaxParts + 1];
        bounds[0] = 0;
        const std::size_t parts = sort_parts(0, n_, bounds + 1);
        relinker<L, Entries>(list_, e_, a_).run(bounds, parts);
    }

    // Sorts a_[lo, hi), which holds a stretch of the list in its order, in
    // parts (at most kMaxParts): writes where each part ends to ends[], and
    // returns how many there are. Reads the list, never writes it.
    std::size_t sort_parts(std::size_t lo, std::size_t hi, std::size_t* ends) {
        TESSIK_ASSERT(lo < hi && hi <= n_);
        std::size_t parts = 0;
        std::size_t s = lo;
        while (s < hi) {
            const std::size_t left = hi - s;
            std::size_t len;
            if (left <= run_sorter<Entries>::kMinRun) {
                len = sorter_.extend(a_ + s, 1, left);
                if constexpr (watches_phases<Entries>) e_.on_entry_run(a_, s, len);
            } else {
                const std::size_t target = left - (left + 2) / 3;
                list_anchors<It> anchors;
                anchors.note(e_, a_, s + target, hi);
                const part_sorted part = sort_part(a_ + s, left, target, a_ + s + target, true);
                anchors.read_back(e_, a_, s + target, part.used);
                len = part.len;
            }
            if constexpr (watches_phases<Entries>) e_.on_entry_part(a_, s, len);
            s += len;
            ends[parts++] = s;
        }
        TESSIK_ASSERT(parts <= kMaxParts);
        return parts;
    }

    // The array holds the whole list descending, each block of equal
    // entries reversed (as descends_in_array leaves it): relinks it in the
    // opposite order.
    void relink_reversed() {
        TESSIK_ASSERT(e_.fits());
        std::reverse(a_, a_ + n_);
        if constexpr (watches_phases<Entries>) {
            e_.on_entry_run(a_, 0, n_);
            e_.on_entry_part(a_, 0, n_);
        }
        const std::size_t bounds[2] = {0, n_};
        relinker<L, Entries>(list_, e_, a_).run(bounds, 1);
    }

private:
    // A list of at most kWholeMax is sorted as one part, its buffer on the
    // stack (kSpareEntries): the parts, their read back and the final merge
    // of several parts cost more than that sort at a few hundred elements
    // (docs/relinking-sort.md, "Lists of a few hundred").
    static constexpr std::size_t kSpare = kSpareEntries;
    static constexpr std::size_t kWholeMax = 2 * kSpare;
    static constexpr std::size_t kWholeRadixFrom = 128;
    static constexpr std::size_t kBlock = 32;
    static constexpr std::size_t kProbes = 128;  // neighbours looked at to tell random input
    static constexpr std::size_t kAhead = 16;  // nodes prefetched ahead of their relinking

    // Plain entries in raw bytes, whose objects each write creates (an
    // array of std::iterator would set every node to null first: at 100
    // doubles, 16 KiB of stores took a third of the sort).
    struct spare_room {
        alignas(entry) std::byte raw[raw_storable<entry> ? kSpare * sizeof(entry) : 1];
        std::conditional_t<raw_storable<entry>, char, entry[kSpare]> made;
        entry* get() {
            if constexpr (raw_storable<entry>) return reinterpret_cast<entry*>(raw);
            else return made;
        }
    };

    // Its own frame, so that the spare room is taken only here.
    [[gnu::noinline]] void sort_whole_and_relink() {
        spare_room room;
        const entry* sorted = sort_whole(room.get());
        if constexpr (watches_phases<Entries>) {
            // A watcher is shown the part in the array, where it looks.
            if (sorted != a_) sorted = std::copy(sorted, sorted + n_, a_) - n_;
            e_.on_entry_part(a_, 0, n_);
        }
        // One part: each node in turn goes behind the ones placed, which
        // needs no final merge (nor its 64 stages to set up).
        It unplaced = list_.begin();
        for (std::size_t i = 0; i < n_; ++i) {
            if (i + kAhead < n_) prefetch_node(e_.node(sorted[i + kAhead]));
            const It x = e_.node(sorted[i]);
            if constexpr (watches_phases<Entries>) e_.on_place(x, unplaced);
            if (x == unplaced) ++unplaced;
            else relink_before(list_, unplaced, x);
        }
    }

    // Sorts the array with spare (kSpare entries) as its buffer: by digits,
    // from both ends into spare and back, or as one part. Returns where
    // the sorted entries are: a_ or spare.
    const entry* sort_whole(entry* spare) {
        if constexpr (kByDigits) {
            if (n_ >= kWholeRadixFrom && by_digits(spare)) return a_;
        } else {
            if (n_ <= kSpare && looks_random()) return bidirectional_merge_sort(sorter_, a_, spare, n_, kBlock);
        }
        // Not by drop-merge, which sorts what it takes out in the buffer:
        // the sorter's walks (and their prefetches) stay within the array.
        sort_part(a_, n_, n_, spare, false);
        return a_;
    }

    // Whether the array looks random: about half the neighbours descend,
    // and most steps turn (a descent after a rise, or a rise after a
    // descent: two in three for random input, next to none for runs). The
    // merge from both ends takes no natural runs and does not gallop, which
    // made runs (organ pipe: twice the time), input nearly in order and
    // four distinct values slower than the natural-run powersort; organ
    // pipe descends at half its neighbours but turns once.
    // Told from kProbes steps spread over the array: comparing every
    // neighbour cost strings in their nodes 0.3-0.7 of the vector peer's
    // time at 1,000 on input with runs, which the check then sends to the
    // merges.
    bool looks_random() {
        TESSIK_ASSERT(n_ >= 3);
        const std::size_t probes = std::min(kProbes, n_ - 2);
        std::size_t down = 0, turns = 0;
        for (std::size_t k = 0; k < probes; ++k) {
            const std::size_t i = 1 + k * (n_ - 2) / probes;
            const bool before = sorter_.less(a_[i], a_[i - 1]);
            const bool after = sorter_.less(a_[i + 1], a_[i]);
            down += static_cast<std::size_t>(before);
            turns += static_cast<std::size_t>(before != after);
        }
        return down * 16 >= probes * 7 && turns * 2 >= probes;
    }

    // Integer keys whose runs are many: LSD radix sort of the whole array
    // (through spare, where it holds the array), else of each half and one
    // merge. The runs are counted over the whole array, which costs less at
    // these lengths than plan_radix's sample of pairs.
    bool by_digits(entry* spare) {
        std::size_t turns = 0;
        int last = 1;
        for (std::size_t j = 1; j < n_; ++j) {
            const std::uint64_t x = digits<Entries>(a_[j - 1]), y = digits<Entries>(a_[j]);
            const int dir = (x < y) - (y < x);
            turns += static_cast<std::size_t>(dir != 0 && dir != last);
            last = dir != 0 ? dir : last;
        }
        const std::size_t runs = turns / 2 + 1;
        if (runs <= kSureRuns) return false;
        const auto [lo, hi] = key_span<Entries>(a_, n_, ~std::uint64_t{0});
        const unsigned bits = static_cast<unsigned>(std::bit_width(hi - lo));
        const unsigned passes = (bits + kDigitBits - 1) / kDigitBits;
        if (passes == 0 || (runs <= kNeverRuns && runs <= std::size_t{1} << (passes + 2))) return false;
        const radix_plan plan{lo, bits, passes};
        if (n_ <= kSpare) {
            lsd_radix_sort<Entries>(a_, n_, spare, plan);
            return true;
        }
        const std::size_t half = (n_ + 1) / 2;
        lsd_radix_sort<Entries>(a_, half, spare, plan);
        lsd_radix_sort<Entries>(a_ + half, n_ - half, spare, plan);
        sorter_.merge(a_, half, n_ - half, spare);
        return true;
    }

public:
    // The per-part decision: d[0, left) are the entries left, the part aims
    // at `target` of them, buf holds at least (target + 1) / 2. (The pooled
    // sort calls it on its whole array.)
    part_sorted sort_part(entry* d, std::size_t left, std::size_t target, entry* buf, bool mayDropMerge) {
        for (std::size_t i = 0; i < run_sorter<Entries>::kAhead; ++i) sorter_.prefetch_at(d + i);
        std::size_t len = sorter_.take_run(d, left);
        // A first run reaching past target makes the part alone.
        if (len >= target) {
            if constexpr (watches_phases<Entries>) e_.on_entry_run(a_, static_cast<std::size_t>(d - a_), len);
            return {len, 0};
        }
        std::size_t used = 0;
        // Nearly in order: drop-merge, which may stop early with a prefix sorted.
        if (mayDropMerge && target >= kDropMergeFrom) {
            const drop_merged dm = drop_merge(sorter_, d, len, target, buf, [&](entry* p, std::size_t m, entry* spare) {
                return sort_part(p, m, m, spare, false).used;
            });
            used = dm.used;
            len = dm.sorted;
            if (len == target) return {target, used};
        }
        // Integer keys whose runs are many and overlap: by digits, each half,
        // then one merge.
        if constexpr (kByDigits)
            if (target >= kRadixFrom)
                if (const auto plan = plan_radix<Entries>(d, len, target)) {
                    const std::size_t half = (target + 1) / 2;
                    lsd_radix_sort<Entries>(d, half, buf, *plan);
                    lsd_radix_sort<Entries>(d + half, target - half, buf, *plan);
                    used = std::max({used, half, sorter_.merge(d, half, target - half, buf)});
                    return {target, used};
                }
        // Else the runs are merged.
        return {target, std::max(used, sorter_.sort_runs(d, len, target, buf))};
    }

private:
    L& list_;
    Entries& e_;
    entry* const a_;
    const std::size_t n_;
    run_sorter<Entries> sorter_;
};

// Singly linked lists: detail/forward_relink_sort.h.
template <class L, class Comp, class Proj>
void sort_singly_linked(L& list, Comp& comp, Proj& proj);

}  // namespace tessik::detail

namespace tessik {
template <class T>
struct node_pool;
}  // namespace tessik

namespace tessik::detail {

// A list whose nodes all lie in one array: detail/pool_sort.h, from
// <tessik/pool_sort.h> (which names tessik::pool, so is included wherever
// this is called).
template <class L, class T, class Comp, class Proj>
void sort_pooled(L& list, node_pool<T> pool, Comp& comp, Proj& proj);

// comp, counting its calls into *count: the statistics form of the sort.
// Its order is comp's, and digits and text heads are used as for comp
// (standard_order looks through it), so the sort takes the same paths.
template <class Comp>
struct counted_order {
    using counted = Comp;
    mutable Comp comp;
    std::uint64_t* count;
    template <class A, class B>
    bool operator()(A&& a, B&& b) const {
        ++*count;
        return std::invoke(comp, std::forward<A>(a), std::forward<B>(b));
    }
};

// With threads: the policies it takes and the sort itself are in
// <tessik/parallel_sort.h> (detail/parallel_relink_sort.h), so that this
// header does not include <execution> and <thread>.
template <class Policy>
inline constexpr bool is_sort_policy = false;
template <class Policy, class L, class Comp, class Proj>
void sort_in_parallel(const Policy& policy, L& list, Comp& comp, Proj& proj);

struct relink_sort_fn {
    static constexpr bool is_stable = true;

    // With statistics: stats.comparisons is every call of comp; moves and
    // runs are not counted here (0). The list sorted as without them.
    template <class L, class Comp, class Proj>
        requires(splice_list<L> || splice_after_list<L>) &&
                std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                const_order<L, Comp, Proj>
    void operator()(L& list, Comp comp, Proj proj, sort_stats& stats) const {
        stats = {};
        (*this)(list, counted_order<Comp>{std::move(comp), &stats.comparisons}, std::move(proj));
    }
    template <class L, class Comp>
        requires(splice_list<L> || splice_after_list<L>)
    void operator()(L& list, Comp comp, sort_stats& stats) const {
        (*this)(list, std::move(comp), std::identity{}, stats);
    }
    template <class L>
        requires(splice_list<L> || splice_after_list<L>)
    void operator()(L& list, sort_stats& stats) const {
        (*this)(list, std::less<>{}, std::identity{}, stats);
    }

    template <class Policy, class L, class Comp = std::less<>, class Proj = std::identity>
        requires is_sort_policy<Policy> && (splice_list<L> || splice_after_list<L>) &&
                 std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(const Policy& policy, L& list, Comp comp = {}, Proj proj = {}) const {
        sort_in_parallel(policy, list, comp, proj);
    }

    template <splice_after_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, Comp comp = {}, Proj proj = {}) const {
        sort_singly_linked(list, comp, proj);
    }

    // Every node in one array: <tessik/pool_sort.h>.
    template <splice_list L, class T, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, node_pool<T> pool, Comp comp = {}, Proj proj = {}) const {
        sort_pooled(list, pool, comp, proj);
    }

    // A sub-range [first, last) in place: detail/sub_range_sort.h.
    template <splice_list L, class Comp = std::less<>, class Proj = std::identity>
        requires makes_empty_like<L> &&
                 std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, typename L::iterator first, typename L::iterator last, Comp comp = {},
                    Proj proj = {}) const {
        sort_sub_range(list, first, last, *this, comp, proj);
    }

    template <splice_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, Comp comp = {}, Proj proj = {}) const {
        using It = typename L::iterator;
        const std::size_t n = counted_size(list);
        if (n < 2) return;
        const order_check checked = check_order<keys_kept<It, Comp, Proj>()>(list, n, comp, proj);
        if (checked.in_order) return;
        if (n <= kShortMax) {
            using entries = short_entries_for<It, Comp, Proj>;
            entries e = make_entries<entries>(comp, proj, list.begin());
            return short_sort(list, e, n, checked.descends);
        }
        using entries = entries_for<It, Comp, Proj>;
        entries e = make_entries<entries>(comp, proj, list.begin());
        sort_with(list, n, checked.descends, e, comp, proj);
    }

private:
    template <class L, class Entries, class Comp, class Proj>
    static void sort_with(L& list, std::size_t n, bool descends, Entries& e, Comp& comp, Proj& proj) {
        using entry = typename Entries::entry;
        static_assert(alignof(entry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        nothrow_array<entry> buf;
        nothrow_array<typename L::iterator> table;
        if (descends) {
            tie_marks ties(n);
            const descent d = walk_down(list, n, e, buf, ties);
            if (d.whole) return reverse_nodes(list, e, ties);
            if (d.far) {
                // The array was taken: the check goes on there, and the sort
                // from there.
                if (!fill_or_index(list, e, buf.get(), n, table)) return sort_in_place(list, comp, proj);
                entry_sort<L, Entries> s(list, e, buf.get(), n);
                if (descends_in_array(list, e, buf.get(), n, d.i, d.j, ties)) return s.relink_reversed();
                return s.sort_and_relink();
            }
        }
        if (!buf.take(n, true)) return sort_in_place(list, comp, proj);
        if (!fill_or_index(list, e, buf.get(), n, table)) return sort_in_place(list, comp, proj);
        entry_sort<L, Entries>(list, e, buf.get(), n).sort_and_relink();
    }

    // Fills the array; where its entries cannot say where their nodes lie
    // (nodes far apart), fills it again with the nodes in a table. False
    // where the table is refused, the list untouched.
    template <class L, class Entries, class Table>
    static bool fill_or_index(L& list, Entries& e, typename Entries::entry* a, std::size_t n, Table& table) {
        if (fill_entries(list, e, a, n)) return true;
        if constexpr (requires { &Entries::index_by; }) {
            if (n > Entries::kMostIndexed || !table.take(n, true)) return false;
            e.index_by(table.get());
            return fill_entries(list, e, a, n);
        } else {
            return false;
        }
    }

    // Without the buffer: the list sorted in place, in the same order, by
    // std::list's own sort (a merge sort that allocates nothing), or
    // tessik::power_sort for other lists.
    template <class L, class Comp, class Proj>
    static void sort_in_place(L& list, Comp& comp, Proj& proj) {
        using value = std::iter_value_t<typename L::iterator>;
        const auto before = [&](const value& x, const value& y) {
            return std::invoke(comp, std::invoke(proj, x), std::invoke(proj, y));
        };
        if constexpr (is_std_list<L>)
            list.sort(before);
        else
            run_merge_sort_fn<merge_rule::power, gather_rule::strict>{}(list, before);
    }
};

}  // namespace tessik::detail

#include <tessik/detail/forward_relink_sort.h>
