#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "<tessik/tessik_sort.h> needs C++20 (-std=c++20 or later, /std:c++20)"
#else  // the rest only in C++20: one message, not hundreds after it

// Adaptive merge sorts for linked lists, by relinking only. Version:
#define TESSIK_VERSION_MAJOR 2
#define TESSIK_VERSION_MINOR 0
#define TESSIK_VERSION_PATCH 0
//
// Three sort objects, called like functions (and passed around like
// std::ranges::sort); each says whether it is stable in `is_stable`:
//
//   tessik::tessik_sort           not stable
//   tessik::stable_tessik_sort    stable
//   tessik::power_sort            stable, O(n log n) always
//
// and, for when a buffer of one entry per element may be spent (8 bytes, or
// 16-24 with a projection to a larger key), the fastest:
//
//   tessik::sort                  stable; sort(list), sort(list, comp),
//                                 sort(list, comp, proj): see detail/relink_sort.h
//
// The first three each take these arguments (comp defaults to std::less<>{}):
//
//   sort(list)                          sort(list, comp)
//   sort(list, stats)                   sort(list, comp, stats)
//   sort(list, comp, observer)          sort(list, comp, stats, observer)
//
// where stats is a tessik::sort_stats, filled with what the sort did, and
// observer any object told each step of the sort (below).
//
// The list is std::list<T, Alloc> or any list type with std::list's
// bidirectional iterators and splice(pos, self, first, last) (the concept
// tessik::splice_list). Elements are never copied, moved or swapped: nodes are
// relinked, so iterators and references stay valid and point to the same
// elements afterwards. `comp(a, b)` is true when a must come strictly before
// b, as for std::sort and std::list::sort; it must be a strict weak order.
// power_sort also reads the list's size() where it has one (else it counts
// the list first): a size() that reports fewer elements than the list holds
// is found out when the runs reach past it, and the rest of the list is then
// counted; the sort stays correct and within its stack, but its merge order
// is then no longer the powersort one.
//
// How they work (the full account is in detail/run_merge.h). A forward pass
// takes the runs already in order (a first pair out of order is swapped, and
// equal elements continue a run; power_sort goes on from such a pair while
// the elements strictly descend, relinking each in front of the run, so that
// a descending stretch is one run). Two neighbouring runs merge by block moves:
// while scanning the lower run, the longest block of the upper run that
// belongs in front of the current element is spliced there in one step, so
// input that is partly in order costs few moves and few comparisons.
//
// Guarantees:
// - Input already in order costs n - 1 comparisons and no moves (all three);
//   strictly descending input costs power_sort n - 1 of each.
// - tessik_sort is NOT stable: a block it gathers also takes in elements equal
//   to the one it is moved in front of, so equal elements can change their
//   relative order.
//   stable_tessik_sort and power_sort keep equal elements in input order.
// - tessik_sort and stable_tessik_sort merge with the Tessik rule: merge
//   while the run below the top of the stack is not longer than the top. This
//   is not O(n log n) in the worst case: runs of strictly decreasing lengths
//   k, k - 1, ..., 2 (about k^2 / 2 elements), each starting below the end of
//   the one before, all stay on the stack and are merged at the end from the
//   smallest up, at a cost of about k^3 / 6 comparisons (471 million for such a
//   list of a million elements, against 20 million for random values). Do not
//   use them on input that someone else can shape; use power_sort.
// - power_sort merges in the order of the powersort policy (Munro and Wild,
//   2018): at most about n log2 n comparisons on any input, and close to the
//   optimum for the lengths of the runs the input has.
// - If comp throws, every element is still in the list exactly once and the
//   list is sound (the basic guarantee, as std::list::sort gives); the order
//   is then unspecified.
// - Memory. Lists of 32768 elements or more get a read-ahead index of one
//   entry (an iterator and a position: 16 bytes) per 128 elements of each
//   run pending on the stack and of the run being built: under 3n/128
//   entries. Where the length is known (always for power_sort; for the
//   others, a list with size()) that is one buffer of at most 3n/8 + 4096
//   bytes, of which only the pages written are touched; otherwise a buffer
//   grown by doubling, at most 9n/8 bytes at its peak (while the old buffer
//   is copied to the new). Taken with new (std::nothrow), and asked for
//   again after a refusal only by the next sort; without it the sort is
//   the same, only slower (see detail/run_merge.h). The Tessik
//   rule's run stack holds 128 runs in place; only an order that keeps more
//   than 128 runs pending at once (runs of decreasing lengths, as above: at
//   least 8,385 elements) makes it allocate, with operator new through a
//   std::vector, and that allocation may throw std::bad_alloc. The list
//   then holds every element exactly once, sound, in an unspecified order
//   (the runs found so far each in order), and the statistics count what was
//   done until then. power_sort's stack is 64 entries in place and never
//   allocates. The list's allocator is never used.
// - The comparisons and moves of tessik_sort equal those of the program's
//   engine (TLinkedListTessikSort) on the same values, with std::less<> for
//   its ascending and std::greater<> for its descending comparator.
//
// The observer. Every member is optional; a sort calls only those the
// observer has, and costs nothing more for the others. It is taken by
// reference and called in the order things happen; It is the list's iterator:
//
//   run(It first, It last, std::size_t count)
//       a natural run was found (after its first pair was swapped and, in
//       power_sort, each further node of a descending run relinked in
//       front of it: each reported as a move before this call)
//   compare(It x, It y, bool result)
//       the sort called comp(*x, *y) and it returned result
//   move(It pos, It first, It last)
//       the block [first, last] (consecutive in the list) was relinked in
//       front of pos (pos may be end()). The counted move that ends a merge
//       by keeping the upper run's tail where it is is reported too, with
//       pos the node after last: replaying every move on a copy of the input
//       gives the sorted list
//   merge_begin(std::size_t level, It aFirst, It aLast, std::size_t aCount,
//               It bFirst, It bLast, std::size_t bCount)
//       runs a (at stack level `level`, from the bottom, 0-based) and b
//       (level + 1, directly after a in the list) are about to merge
//   merge_end(std::size_t level, It first, It last, std::size_t count)
//       the merged run, now at `level`
//   power(std::size_t level, unsigned p)
//       power_sort only: the boundary power p between the run at `level` and
//       the next one, before the merges it triggers
//
// The stack is implied: `run` pushes a run on top, a merge replaces levels
// `level` and `level + 1` by one run at `level`. Its calls add up to
// sort_stats: as many compare calls as comparisons, move calls as moves, run
// calls as runs.

#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <tessik/detail/run_merge.h>

namespace tessik {

// What a sort did. Every counter is 64-bit: a sort of a hundred million
// values makes more than 2^31 comparisons.
struct sort_stats {
    std::uint64_t comparisons = 0;  // calls of comp
    // Each relinking of a node or a block of nodes. A merge that ends at the
    // lower run's last node also counts one move for the upper run's tail,
    // which is already in place.
    std::uint64_t moves = 0;
    std::uint64_t runs = 0;  // natural runs found by the forward pass
};


// A list that can be sorted by relinking: bidirectional iterators, and a
// splice of a range within the list itself that keeps every iterator valid.
template <class L>
concept splice_list = requires(L& list, typename L::iterator it) {
    requires std::bidirectional_iterator<typename L::iterator>;
    { list.begin() } -> std::same_as<typename L::iterator>;
    { list.end() } -> std::same_as<typename L::iterator>;
    list.splice(it, list, it, it);
};

// What the sorts ask of a comparator: called on two const elements (they
// compare through const references), giving something usable as a bool.
template <class Compare, class L>
concept list_order = std::predicate<Compare&, const std::iter_value_t<typename L::iterator>&,
                                    const std::iter_value_t<typename L::iterator>&>;

// What picks a sort's overload: a comparator that can be called on two of
// the list's elements at all. That it also takes them as const and gives a
// bool (list_order) is then checked in the sort, where a mistake there gets
// one sentence rather than a page of notes on the failed constraint.
template <class Compare, class L>
concept list_comparator = std::invocable<Compare&, std::iter_reference_t<typename L::iterator>,
                                         std::iter_reference_t<typename L::iterator>>;

namespace detail {

struct stats_count {
    sort_stats* stats;
    void comparison() const { ++stats->comparisons; }
    void move() const { ++stats->moves; }
    void run() const { ++stats->runs; }
};

// An observer without members: the sorts as they are, with nothing to call.
struct no_observer {};

template <class O, class It>
concept observes_run = requires(O& o, It i, std::size_t n) { o.run(i, i, n); };
template <class O, class It>
concept observes_compare = requires(O& o, It i, bool r) { o.compare(i, i, r); };
template <class O, class It>
concept observes_move = requires(O& o, It i) { o.move(i, i, i); };
template <class O, class It>
concept observes_merge_begin =
    requires(O& o, It i, std::size_t n) { o.merge_begin(n, i, i, n, i, i, n); };
template <class O, class It>
concept observes_merge_end = requires(O& o, It i, std::size_t n) { o.merge_end(n, i, i, n); };
template <class O>
concept observes_power = requires(O& o, std::size_t n, unsigned p) { o.power(n, p); };

// The core's steps on a std::list-like list: nodes are its iterators, moves
// are splices within the list. Each step an observer has a member for is
// reported to it; the hooks for the others do not exist, so the core does
// not call them.
template <class L, class Compare, class Observer = no_observer>
class splice_ops {
public:
    using node = typename L::iterator;

    splice_ops(L& list, Compare& comp, Observer* observer = nullptr)
        : list_(list), comp_(comp), end_(list.end()), obs_(observer) {}

    node first() const { return list_.begin(); }
    bool at_end(node n) const { return n == end_; }
    static node next(node n) { return std::next(n); }
    bool after(node a, node b) {
        const bool r = comp_(std::as_const(*b), std::as_const(*a));
        if constexpr (observes_compare<Observer, node>) obs_->compare(b, a, r);
        return r;
    }
    bool not_before(node a, node b) {
        const bool r = comp_(std::as_const(*a), std::as_const(*b));
        if constexpr (observes_compare<Observer, node>) obs_->compare(a, b, r);
        return !r;
    }

    TESSIK_MOVES void move_to_next(node n) {
        const node second = std::next(n);
        list_.splice(n, list_, second, std::next(second));
        if constexpr (observes_move<Observer, node>) obs_->move(n, second, second);
    }
    TESSIK_MOVES void move_before(node pos, node first, node last) {
        list_.splice(pos, list_, first, std::next(last));
        if constexpr (observes_move<Observer, node>) obs_->move(pos, first, last);
    }
    TESSIK_MOVES void move_before_upto(node pos, node first, node end) {
        if constexpr (observes_move<Observer, node>) {
            const node last = std::prev(end);
            list_.splice(pos, list_, first, end);
            obs_->move(pos, first, last);
        } else {
            list_.splice(pos, list_, first, end);
        }
    }

    // Only called for nodes that hold an element.
    TESSIK_PREFETCHES static void prefetch([[maybe_unused]] node n) {
#if defined(__GNUC__)
        __builtin_prefetch(std::addressof(*n));
#endif
    }

    static const void* address(node n) { return std::addressof(*n); }

    void run_found(node first, node last, std::size_t count)
        requires observes_run<Observer, node>
    {
        obs_->run(first, last, count);
    }
    void tail_kept(node first, node last)
        requires observes_move<Observer, node>
    {
        obs_->move(std::next(last), first, last);
    }
    template <class Run>
    void merge_begin(std::size_t level, const Run& a, const Run& b)
        requires observes_merge_begin<Observer, node>
    {
        obs_->merge_begin(level, a.First, a.Last, static_cast<std::size_t>(a.Count), b.First, b.Last,
                          static_cast<std::size_t>(b.Count));
    }
    template <class Run>
    void merge_end(std::size_t level, const Run& r)
        requires observes_merge_end<Observer, node>
    {
        obs_->merge_end(level, r.First, r.Last, static_cast<std::size_t>(r.Count));
    }
    void power(std::size_t level, unsigned p)
        requires observes_power<Observer>
    {
        obs_->power(level, p);
    }

private:
    L& list_;
    Compare& comp_;
    const node end_;
    Observer* obs_;
};

// The Tessik rule's run stack: 128 records in place (a random million uses
// about 30), more on the heap only for orders built to need them. Growing it
// may throw std::bad_alloc from push(), between merges: the list is then
// sound, every element in it once.
template <class Run>
class small_run_stack {
public:
    Run& top() { return at(depth_); }
    bool has_below() const { return depth_ > 0; }
    Run& below() { return at(depth_ - 1); }
    void push() {
        ++depth_;
        if (depth_ >= kInPlace && depth_ - kInPlace >= more_.size()) more_.emplace_back();
    }
    void pop() { --depth_; }

private:
    static constexpr std::size_t kInPlace = 128;
    Run& at(std::size_t i) { return i < kInPlace ? inPlace_[i] : more_[i - kInPlace]; }

    Run inPlace_[kInPlace];
    std::vector<Run> more_;
    std::size_t depth_ = 0;
};

template <class L>
concept has_size = requires(L& list) {
    { list.size() } -> std::convertible_to<std::size_t>;
};

// The length, from any size() the list has (relink_sort.h's counted_size
// trusts std::list's alone), else counted.
template <class L>
std::size_t size_trusting_member(L& list) {
    if constexpr (has_size<L>)
        return list.size();
    else
        return static_cast<std::size_t>(std::distance(list.begin(), list.end()));
}

template <gather_rule Gather, class Ops, class Counter>
void sort_with_tessik_rule(Ops& ops, Counter count, std::size_t size) {
    if (ops.at_end(ops.first())) return;
    run_merger<Ops, Gather, Counter> merger(ops, count, size);
    small_run_stack<run_record<typename Ops::node, std::size_t>> stack;
    tessik_policy(merger, ops, stack);
}

template <class Ops, class Counter>
void sort_with_power_rule(Ops& ops, Counter count, std::size_t size) {
    if (ops.at_end(ops.first())) return;
    run_merger<Ops, gather_rule::strict, Counter> merger(ops, count, size);
    power_policy<decltype(merger), Ops, run_record<typename Ops::node, std::size_t>>(merger, ops, size);
}

template <class O>
concept not_stats = !std::same_as<std::remove_cvref_t<O>, sort_stats>;

enum class merge_rule { tessik, power };

// The type of each sort object: the merge rule and how far a merge gathers.
template <merge_rule Rule, gather_rule Gather>
struct run_merge_sort_fn {
    static constexpr bool is_stable = Gather == gather_rule::strict;

    // The sort on the core's view of a list; `size` is the number of its
    // nodes as far as the caller knows, or 0 if it does not.
    template <run_ops Ops, class Counter = no_count>
    static void run(Ops& ops, std::size_t size, Counter count = {}) {
        if constexpr (Rule == merge_rule::power) sort_with_power_rule(ops, count, size);
        else sort_with_tessik_rule<Gather>(ops, count, size);
    }

    template <splice_list L, list_comparator<L> Compare = std::less<>>
    void operator()(L& list, Compare comp = {}) const {
        on_list(list, comp, no_count{}, static_cast<no_observer*>(nullptr));
    }
    template <splice_list L, list_comparator<L> Compare>
    void operator()(L& list, Compare comp, sort_stats& stats) const {
        stats = {};
        on_list(list, comp, stats_count{&stats}, static_cast<no_observer*>(nullptr));
    }
    template <splice_list L>
    void operator()(L& list, sort_stats& stats) const {
        (*this)(list, std::less<>{}, stats);
    }
    template <splice_list L, list_comparator<L> Compare, not_stats Observer>
    void operator()(L& list, Compare comp, Observer&& observer) const {
        on_list(list, comp, no_count{}, std::addressof(observer));
    }
    template <splice_list L, list_comparator<L> Compare, class Observer>
    void operator()(L& list, Compare comp, sort_stats& stats, Observer&& observer) const {
        stats = {};
        on_list(list, comp, stats_count{&stats}, std::addressof(observer));
    }

private:
    template <class L, class Compare, class Counter, class Observer>
    static void on_list(L& list, Compare& comp, Counter count, Observer* observer) {
        // Checked here rather than in the signature (see list_comparator).
        constexpr bool comparator_fits = list_order<Compare, L>;
        static_assert(comparator_fits,
                      "tessik: the comparator must be callable as comp(a, b) on two const elements of the "
                      "list (take them as const T& or by value) and return bool");
        if constexpr (comparator_fits) sort_list(list, comp, count, observer);
    }
    template <class L, class Compare, class Counter, class Observer>
    static void sort_list(L& list, Compare& comp, Counter count, Observer* observer) {
        splice_ops<L, Compare, Observer> ops(list, comp, observer);
        // The Tessik rule needs no length: it gets one only where the list
        // tells it (sizing the read-ahead notes, and telling a large list
        // whose smaller merges may read ahead), never by a walk.
        std::size_t size = 0;
        if constexpr (Rule == merge_rule::power) size = size_trusting_member(list);
        else if constexpr (has_size<L>) size = list.size();
        run(ops, size, count);
    }
};

}  // namespace detail

inline constexpr detail::run_merge_sort_fn<detail::merge_rule::tessik, detail::gather_rule::not_after> tessik_sort{};
inline constexpr detail::run_merge_sort_fn<detail::merge_rule::tessik, detail::gather_rule::strict> stable_tessik_sort{};
inline constexpr detail::run_merge_sort_fn<detail::merge_rule::power, detail::gather_rule::strict> power_sort{};

}  // namespace tessik

// tessik::sort, built on the sorts above (its fallback is power_sort).
#include <tessik/detail/relink_sort.h>

#endif  // C++20
