#pragma once

// The run-merge sorts of <tessik/tessik_sort.h> on a std::list-like list:
// their arguments, statistics and observer, over the core of run_merge.h
// (docs/run-merge-sorts.md). Implementation only: include the public header.

#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <tessik/detail/prefetch.h>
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

template <class Compare, class L>
concept list_order = std::predicate<Compare&, const std::iter_value_t<typename L::iterator>&,
                                    const std::iter_value_t<typename L::iterator>&>;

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
    TESSIK_PREFETCHES static void prefetch(node n) { prefetch_node(n); }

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
    void merge_end(std::size_t level, const Run& r, node, node, node)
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

template <class L>
std::size_t list_size(L& list) {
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

    template <splice_list L, list_order<L> Compare = std::less<>>
    void operator()(L& list, Compare comp = {}) const {
        on_list(list, comp, no_count{}, static_cast<no_observer*>(nullptr));
    }
    template <splice_list L, list_order<L> Compare>
    void operator()(L& list, Compare comp, sort_stats& stats) const {
        stats = {};
        on_list(list, comp, stats_count{&stats}, static_cast<no_observer*>(nullptr));
    }
    template <splice_list L>
    void operator()(L& list, sort_stats& stats) const {
        (*this)(list, std::less<>{}, stats);
    }
    template <splice_list L, list_order<L> Compare, not_stats Observer>
    void operator()(L& list, Compare comp, Observer&& observer) const {
        on_list(list, comp, no_count{}, std::addressof(observer));
    }
    template <splice_list L, list_order<L> Compare, class Observer>
    void operator()(L& list, Compare comp, sort_stats& stats, Observer&& observer) const {
        stats = {};
        on_list(list, comp, stats_count{&stats}, std::addressof(observer));
    }

private:
    template <class L, class Compare, class Counter, class Observer>
    static void on_list(L& list, Compare& comp, Counter count, Observer* observer) {
        splice_ops<L, Compare, Observer> ops(list, comp, observer);
        // The Tessik rule needs no length: it gets one only where the list
        // tells it (sizing the read-ahead notes, and telling a large list
        // whose smaller merges may read ahead), never by a walk.
        std::size_t size = 0;
        if constexpr (Rule == merge_rule::power) size = list_size(list);
        else if constexpr (has_size<L>) size = list.size();
        run(ops, size, count);
    }
};

}  // namespace detail

}  // namespace tessik
