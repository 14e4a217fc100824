#pragma once

// The one implementation of the Tessik run detection, block merge and merge
// policies. Both front ends run on it: the generic tessik_sort family (over
// std::list and alike) and the program's engine (TLinkedListTessikSort). The
// idea that holds it together is told at the top of LinkedListTessikSort.h.
//
// A front end supplies an `Ops` type that knows its list and its comparator:
//
//   using node                    a cheap handle: a node pointer or an iterator
//   node first()                  the list's first node
//   bool at_end(node)             past the last node
//   node next(node)
//   bool after(a, b)              b must come strictly before a  (one comparison)
//   bool not_before(a, b)         a need not come strictly before b (one comparison)
//   void move_to_next(n)          swap n with its successor
//   void move_before(pos, first, last)     the block [first, last] in front of pos
//   void move_before_upto(pos, first, end) the block [first, end) in front of pos
//   void prefetch(node)           a hint: this node is about to be read
//   void merging(run& a, run& b)  told before every merge (the engine records it)
//   void merged(n1, n2, n2start)  told after every merge (the engine records it)
//
// A run record has First, Last and Count, named as the engine's records are.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tessik {

// What a sort did, for those who ask. Every counter is 64-bit: a sort of a
// hundred million values makes more than 2^31 comparisons.
struct sort_stats {
    std::uint64_t comparisons = 0;
    // Each relinking of a node or a block of nodes. A merge that ends at the
    // lower run's last node also counts one move for the upper run's tail,
    // which is already in place.
    std::uint64_t moves = 0;
    std::uint64_t runs = 0;   // natural runs found by the forward pass
};

namespace detail {

// Counting that costs nothing when nobody asked for it.
struct no_count {
    void comparison() const {}
    void move() const {}
    void run() const {}
};

struct stats_count {
    sort_stats* stats;
    void comparison() const { ++stats->comparisons; }
    void move() const { ++stats->moves; }
    void run() const { ++stats->runs; }
};

template <class Node, class Size>
struct run_record {
    Node First{};
    Node Last{};
    Size Count = 0;
};

// How long a merge is allowed to go on gathering an upper block.
enum class gather_rule {
    not_after,  // while node1 does not come strictly before node2: fewer, longer moves
    strict,     // while node2 comes strictly before node1: equal elements keep their order
};

template <class Ops, gather_rule Gather, class Counter = no_count>
class run_merger {
public:
    using node = typename Ops::node;

    run_merger(Ops& ops, Counter count = {}) : ops_(ops), count_(count) {}

    // Reads the run that starts at n into r: a pair out of order at its start
    // is swapped, then the run goes on while no element must come strictly
    // before its predecessor (so equal elements continue a run).
    template <class Run>
    void collect(Run& r, node n) {
        count_.run();
        node succ = ops_.next(n);
        if (ops_.at_end(succ)) {
            r.First = n;
            r.Last = n;
            r.Count = 1;
            return;
        }
        decltype(r.Count) size = 2;
        if (after(n, succ)) {
            r.First = succ;
            ops_.move_to_next(n);
            count_.move();
        } else {
            r.First = n;
            n = succ;
        }
        for (succ = ops_.next(n); !ops_.at_end(succ); succ = ops_.next(n)) {
            if (after(n, succ)) break;
            ++size;
            n = succ;
        }
        r.Count = size;
        r.Last = n;
    }

    // Merges the upper run b into the lower run a, which it directly follows;
    // a then describes the merged run. node1 scans a; when node2 (the first
    // element of b not yet placed) must come strictly before node1, the block
    // of b that belongs in front of node1 is gathered and moved there in one
    // step. Every merge ends with exactly one counted move.
    template <class Run>
    void merge(Run& a, Run& b) {
        ops_.merging(a, b);
        const node aLast = a.Last;
        const node bLast = b.Last;
        a.Count += b.Count;
        node n1 = a.First;
        node n2 = b.First;
        node n2start{};
        ops_.prefetch(ops_.next(n1));
        if (n2 != bLast) ops_.prefetch(ops_.next(n2));
        bool gather = after(n1, n2);
        if (gather) a.First = n2;
        for (;;) {
            while (!gather) {
                if (n1 == aLast) {
                    // The rest of b already follows a's last node: moving it
                    // there is counted as a move but needs no relinking.
                    a.Last = bLast;
                    count_.move();
                    return ops_.merged(n1, n2, n2start);
                }
                n1 = ops_.next(n1);
                ops_.prefetch(ops_.next(n1));
                gather = after(n1, n2);
            }
            if (n2 == bLast) {
                ops_.move_before(n1, n2, n2);
                count_.move();
                return ops_.merged(n1, n2, n2start);
            }
            n2start = n2;
            for (;;) {
                n2 = ops_.next(n2);
                if (n2 != bLast) ops_.prefetch(ops_.next(n2));
                if (!joins(n1, n2)) break;
                if (n2 == bLast) {
                    ops_.move_before(n1, n2start, n2);
                    count_.move();
                    return ops_.merged(n1, n2, n2start);
                }
            }
            ops_.move_before_upto(n1, n2start, n2);
            count_.move();
            // node2 does not join the block: the scan goes on from node1.
            gather = false;
        }
    }

private:
    bool after(node a, node b) {
        count_.comparison();
        return ops_.after(a, b);
    }

    bool joins(node n1, node n2) {
        count_.comparison();
        if constexpr (Gather == gather_rule::strict) return ops_.after(n1, n2);
        else return ops_.not_before(n1, n2);
    }

    Ops& ops_;
    Counter count_;
};

// The Tessik merge policy. Runs are pushed on a stack as they are found;
// whenever the run below the top is not longer than the top, the two merge.
// So the lengths on the stack strictly decrease from the bottom up, and at
// the end of the list the stack is merged down from the top.
//
// Stack: run& top(), bool has_below(), run& below(), void push(), void pop().
template <class Merger, class Ops, class Stack>
void tessik_policy(Merger& m, Ops& ops, Stack& stack) {
    for (auto n = ops.first();;) {
        m.collect(stack.top(), n);
        while (stack.has_below() && !(stack.below().Count > stack.top().Count)) {
            m.merge(stack.below(), stack.top());
            stack.pop();
        }
        n = ops.next(stack.top().Last);
        if (ops.at_end(n)) break;
        stack.push();
    }
    while (stack.has_below()) {
        m.merge(stack.below(), stack.top());
        stack.pop();
    }
}

// The node power of the boundary between two neighbouring runs [s1, s1 + n1)
// and [s1 + n1, s1 + n1 + n2) of a list of n elements: the position of the
// first bit in which the binary fractions of their midpoints, taken relative
// to n, differ. A boundary near the middle of the list has power 1, one near
// a quarter 2, and so on; merging the boundaries of higher power first gives
// a merge tree close to the optimal one for the run lengths.
inline unsigned node_power(std::size_t s1, std::size_t n1, std::size_t n2, std::size_t n) {
#if defined(__SIZEOF_INT128__)
    // First 64 bits of each midpoint fraction (2 * s + len) / (2 * n).
    __extension__ typedef unsigned __int128 wide;
    const std::uint64_t a = static_cast<std::uint64_t>((wide(2 * s1 + n1) << 63) / n);
    const std::uint64_t b = static_cast<std::uint64_t>((wide(2 * s1 + 2 * n1 + n2) << 63) / n);
    return static_cast<unsigned>(std::countl_zero(a ^ b)) + 1;
#else
    // Bit by bit: double both numerators until they fall on either side of n.
    std::size_t a = 2 * s1 + n1;
    std::size_t b = a + n1 + n2;
    unsigned power = 1;
    for (;; ++power) {
        if (a >= n) {
            a -= n;
            b -= n;
        } else if (b >= n) {
            return power;
        }
        a *= 2;
        b *= 2;
    }
#endif
}

// The powersort merge policy (Munro and Wild, "Nearly-Optimal Mergesorts",
// 2018) over the same run detection and block merge. Each run found is paired
// with the power of its boundary to the next run; runs on the stack whose
// boundary power is greater than the new one are merged first. The powers on
// the stack strictly increase from the bottom up (two equal ones would put the
// midpoint of the run between them into two different dyadic intervals of the
// same size), and a power is at most 64, so 64 entries always suffice.
template <class Merger, class Ops, class Run>
void power_policy(Merger& m, Ops& ops, std::size_t n) {
    struct entry {
        Run run;
        std::size_t start;
        unsigned power;
    };
    entry stack[64];
    std::size_t depth = 0;

    Run current;
    std::size_t start = 0;
    m.collect(current, ops.first());
    for (auto next = ops.next(current.Last); !ops.at_end(next); next = ops.next(current.Last)) {
        Run following;
        m.collect(following, next);
        const unsigned p = node_power(start, current.Count, following.Count, n);
        while (depth > 0 && stack[depth - 1].power > p) {
            entry& below = stack[--depth];
            m.merge(below.run, current);
            current = below.run;
            start = below.start;
        }
        stack[depth++] = entry{current, start, p};
        start += current.Count;
        current = following;
    }
    while (depth > 0) {
        entry& below = stack[--depth];
        m.merge(below.run, current);
        current = below.run;
    }
}

}  // namespace detail
}  // namespace tessik
