#pragma once

// Adaptive merge sorts for linked lists, by relinking only.
//
//   tessik::tessik_sort(list, comp = std::less<>{})         not stable
//   tessik::stable_tessik_sort(list, comp = std::less<>{})  stable
//   tessik::power_sort(list, comp = std::less<>{})          stable, O(n log n) always
//
// Each also takes a tessik::sort_stats& as a third argument and fills it with
// the comparisons, moves and natural runs of the sort.
//
// The list is std::list<T, Alloc> or any list type with std::list's
// bidirectional iterators and splice(pos, self, first, last) (the concept
// tessik::splice_list). Elements are never copied, moved or swapped: nodes are
// relinked, so iterators and references stay valid and point to the same
// elements afterwards. `comp(a, b)` is true when a must come strictly before
// b, as for std::sort and std::list::sort; it must be a strict weak order.
//
// How they work. A forward pass takes the runs already in order (a first pair
// out of order is swapped, and equal elements continue a run). Two
// neighbouring runs merge by block moves: while scanning the lower run, the
// longest block of the upper run that belongs in front of the current element
// is spliced there in one step, so input that is partly in order costs few
// moves and few comparisons.
//
// Guarantees:
// - Input already in order costs n - 1 comparisons and no moves (all three).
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
// - Lists of 32768 elements or more get a read-ahead index of one entry per
//   128 elements (at most about 3n/4 bytes), taken with new (std::nothrow);
//   without it the sort is the same, only slower (see detail/run_merge.h).
//   Besides, tessik_sort and stable_tessik_sort allocate when a contrived
//   order (as above) keeps more than 128 runs pending. Nothing else is
//   allocated, and the list's allocator is never used.
// - The comparisons and moves of tessik_sort equal those of the program's
//   engine (TLinkedListTessikSort) on the same values, with std::less<> for
//   its ascending and std::greater<> for its descending comparator.

#include <concepts>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <tessik/detail/run_merge.h>

namespace tessik {

// A list that can be sorted by relinking: bidirectional iterators, and a
// splice of a range within the list itself that keeps every iterator valid.
template <class L>
concept splice_list = requires(L& list, typename L::iterator it) {
    requires std::bidirectional_iterator<typename L::iterator>;
    { list.begin() } -> std::same_as<typename L::iterator>;
    { list.end() } -> std::same_as<typename L::iterator>;
    list.splice(it, list, it, it);
};

template <class Compare, class L>
concept list_order = std::predicate<Compare&, const std::iter_value_t<typename L::iterator>&,
                                    const std::iter_value_t<typename L::iterator>&>;

namespace detail {

template <class L, class Compare>
class splice_ops {
public:
    using node = typename L::iterator;

    splice_ops(L& list, Compare& comp) : list_(list), comp_(comp), end_(list.end()) {}

    node first() const { return list_.begin(); }
    bool at_end(node n) const { return n == end_; }
    static node next(node n) { return std::next(n); }
    bool after(node a, node b) { return comp_(std::as_const(*b), std::as_const(*a)); }
    bool not_before(node a, node b) { return !comp_(std::as_const(*a), std::as_const(*b)); }

    void move_to_next(node n) { list_.splice(n, list_, std::next(n), std::next(n, 2)); }
    void move_before(node pos, node first, node last) {
        list_.splice(pos, list_, first, std::next(last));
    }
    void move_before_upto(node pos, node first, node end) { list_.splice(pos, list_, first, end); }

    // Only called for nodes that hold an element.
    static void prefetch([[maybe_unused]] node n) {
#if defined(__GNUC__)
        __builtin_prefetch(std::addressof(*n));
#endif
    }

    template <class Run>
    static void merging(Run&, Run&) {}
    static void merged(node, node, node) {}

private:
    L& list_;
    Compare& comp_;
    const node end_;
};

// The Tessik rule's run stack: 128 records in place (a random million uses
// about 30), more on the heap only for orders built to need them.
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
std::size_t list_size(L& list) {
    if constexpr (requires { { list.size() } -> std::convertible_to<std::size_t>; })
        return list.size();
    else
        return static_cast<std::size_t>(std::distance(list.begin(), list.end()));
}

template <gather_rule Gather, class L, class Compare, class Counter>
void sort_with_tessik_rule(L& list, Compare& comp, Counter count) {
    if (list.begin() == list.end()) return;
    using ops_t = splice_ops<L, Compare>;
    ops_t ops(list, comp);
    run_merger<ops_t, Gather, Counter> merger(ops, count);
    small_run_stack<run_record<typename L::iterator, std::size_t>> stack;
    tessik_policy(merger, ops, stack);
}

template <class L, class Compare, class Counter>
void sort_with_power_rule(L& list, Compare& comp, Counter count) {
    if (list.begin() == list.end()) return;
    using ops_t = splice_ops<L, Compare>;
    ops_t ops(list, comp);
    run_merger<ops_t, gather_rule::strict, Counter> merger(ops, count);
    power_policy<decltype(merger), ops_t, run_record<typename L::iterator, std::size_t>>(
        merger, ops, list_size(list));
}

}  // namespace detail

template <splice_list L, list_order<L> Compare = std::less<>>
void tessik_sort(L& list, Compare comp = {}) {
    detail::sort_with_tessik_rule<detail::gather_rule::not_after>(list, comp, detail::no_count{});
}

template <splice_list L, list_order<L> Compare>
void tessik_sort(L& list, Compare comp, sort_stats& stats) {
    stats = {};
    detail::sort_with_tessik_rule<detail::gather_rule::not_after>(list, comp, detail::stats_count{&stats});
}

template <splice_list L, list_order<L> Compare = std::less<>>
void stable_tessik_sort(L& list, Compare comp = {}) {
    detail::sort_with_tessik_rule<detail::gather_rule::strict>(list, comp, detail::no_count{});
}

template <splice_list L, list_order<L> Compare>
void stable_tessik_sort(L& list, Compare comp, sort_stats& stats) {
    stats = {};
    detail::sort_with_tessik_rule<detail::gather_rule::strict>(list, comp, detail::stats_count{&stats});
}

template <splice_list L, list_order<L> Compare = std::less<>>
void power_sort(L& list, Compare comp = {}) {
    detail::sort_with_power_rule(list, comp, detail::no_count{});
}

template <splice_list L, list_order<L> Compare>
void power_sort(L& list, Compare comp, sort_stats& stats) {
    stats = {};
    detail::sort_with_power_rule(list, comp, detail::stats_count{&stats});
}

}  // namespace tessik
