#pragma once

// The run-merge sort of a linked list by relinking, in one place: run
// detection, the block merge, the run stack with its two merge rules (the
// Tessik rule, the power rule) and the read-ahead. The generic sorts of
// <tessik/tessik_sort.h> and the program's engine both run this code, each
// on its own list through an `Ops` type (the concept run_ops below lists its
// members and hooks). The design: docs/run-merge-sorts.md.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>

namespace tessik {

namespace detail {

// Counting that costs nothing when nobody asked for it.
struct no_count {
    void comparison() const {}
    void move() const {}
    void run() const {}
};

#if defined(TESSIK_ENABLE_ASSERTS)
inline constexpr bool kChecked = true;
#else
inline constexpr bool kChecked = false;
#endif

template <class Ops>
concept run_ops = requires(Ops& ops, const typename Ops::node n) {
    requires std::regular<typename Ops::node>;
    { ops.first() } -> std::same_as<typename Ops::node>;
    { ops.at_end(n) } -> std::convertible_to<bool>;
    { ops.next(n) } -> std::same_as<typename Ops::node>;
    { ops.after(n, n) } -> std::convertible_to<bool>;
    { ops.not_before(n, n) } -> std::convertible_to<bool>;
    ops.move_to_next(n);
    ops.move_before(n, n, n);
    ops.move_before_upto(n, n, n);
};

template <class Ops>
TESSIK_PREFETCHES void prefetch(Ops& ops, const typename Ops::node& n) {
    if constexpr (requires { ops.prefetch(n); }) ops.prefetch(n);
}

// Where n lies in memory, if the Ops can say (the address hook); null if not.
template <class Ops>
const void* address(Ops& ops, const typename Ops::node& n) {
    if constexpr (requires { ops.address(n); }) return static_cast<const void*>(ops.address(n));
    else return nullptr;
}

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

// Read-ahead for large merges.
//
// A merge of runs that no longer fit in cache waits on memory at every step:
// each node's address is only known once its predecessor has been read, so a
// run is walked at one cache miss per node (about 170 ns here), and a merge
// that walks one long run against a short one gets no overlap at all.
//
// So every merge of kIndexFrom or more nodes (and, in a large list, smaller
// ones whose runs lie spread out: below) notes every kSpacing-th node of
// the run it builds, with its position (a tail that it does not walk keeps
// the notes of the run it came from). When such a run is merged again, a few
// cursors start from those notes a short way ahead of the merge and walk the
// run in parallel, each loading the nodes of its own stretch; their misses
// overlap, and the merge finds its nodes in cache. The cursors never compare
// or move anything and take no branch on what they read. Each stops at the
// last node of its stretch, so they never leave the two runs being merged:
// a merge keeps each run in its order and only puts blocks of the other in
// between, even where it has overtaken a cursor.
//
// Where the nodes of a stretch already lie in memory in the run's order, up
// or down (reversed or nearly sorted input allocated in order, say), the
// hardware prefetcher follows them and a cursor only adds work: it made such
// merges 1.3 to 2 times as long. So a stretch gets a cursor only if its two
// ends (its note and the next, or the run's last node) lie more than
// kNearBytes per node of the stretch apart; the cursors left without a
// stretch take no turns. The addresses come from the Ops' `address` hook and
// cost no memory access; an Ops without it runs every cursor. The two ends
// alone miss a stretch that wanders off and comes back: that stretch goes
// without read-ahead, no more. Timing a short walk into the runs instead was
// tried: how a run starts does not tell how the rest of it lies, and the wrong
// guesses cost more than the right ones saved.
//
// In a list known to hold kLargeList nodes or more whose nodes lie scattered
// over memory, merges of a few thousand nodes already wait on memory: the
// runs' nodes fit in cache, but they lie on so many pages that the address
// translations miss. So there merges from kSpreadFrom nodes take notes too,
// where the ends of their two runs lie further apart than kSpreadBytes for
// each of their nodes: far more than nodes of a few cache lines take, so they
// lie among many others. Not everywhere: runs whose nodes lie together (any
// input allocated in list order and merged from the bottom up) find them in
// cache, and the notes' bookkeeping alone made such merges 10-15 % slower
// (sawtooth input in order); nor in smaller lists, where it cost 8 % at 30,000
// nodes scattered. A merge that takes no notes drops those its runs had.
//
// The notes of the runs pending on the stack are kept in one buffer, in list
// order, one range per stack level. It is made once for the sort's length
// where the caller knows it, else it grows by doubling; a merge that cannot
// get room for its notes takes none (its run is then merged without cursors).
template <class Ops>
class read_ahead {
public:
    using node = typename Ops::node;

    static constexpr std::size_t kIndexFrom = 32768;  // merges this size and up take notes
    static constexpr std::size_t kSpreadFrom = 4096;  // and in a large list, from this size if spread
    static constexpr std::size_t kLargeList = 262144;
    static constexpr std::size_t kSpreadBytes = 256;  // a node, between the runs' ends: spread
    static constexpr std::size_t kSpacing = 128;     // one note per this many nodes
    static constexpr std::size_t kLead = 1024;       // how far ahead of a merge cursors may start
    static constexpr unsigned kCursors = 8;
    static constexpr std::size_t kLevels = 64;       // deeper stack levels keep no notes
    static constexpr std::size_t kNearBytes = 64;  // a stretch within a cache line a node runs no cursor

    struct note {
        node at{};
        std::size_t pos = 0;  // from the start of its run
    };

    // The most notes a sort of n nodes keeps at once: those of the runs
    // pending on the stack (one per kSpacing nodes, and a few more for each
    // run's merge history) and of the run being built, together under
    // 3n / kSpacing, and a margin for the few.
    static constexpr std::size_t most_notes(std::size_t n) { return 3 * (n / kSpacing) + 4 * kLevels; }

    // The sort's length, where the caller knows it: the notes then take one
    // buffer of most_notes(n), made when the first large merge needs it,
    // instead of one that doubles (each step a copy and fresh pages).
    void expect(std::size_t n) { expected_ = n; }
    std::size_t expected() const { return expected_; }

    // Whether a merge of runs a and b (in a list of `size` nodes, 0 if not
    // known) takes notes.
    template <class Run>
    static bool wanted(Ops& ops, const Run& a, const Run& b, std::size_t size) {
        const std::size_t total = static_cast<std::size_t>(a.Count) + static_cast<std::size_t>(b.Count);
        if (total < kSpreadFrom) return false;  // most merges: one comparison
        if (total >= kIndexFrom) return true;
        if (size < kLargeList) return false;
        std::uintptr_t lo = UINTPTR_MAX, hi = 0;
        const node ends[] = {a.First, a.Last, b.First, b.Last};
        for (const node& n : ends) {
            const auto x = reinterpret_cast<std::uintptr_t>(detail::address(ops, n));
            if (x == 0) return false;  // the Ops cannot say
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        return hi - lo > total * kSpreadBytes;
    }

    // A new run, found by the forward pass, takes `level`: it has no notes.
    // So does a run merged without taking notes.
    void fresh(std::size_t level) {
        if (level < kLevels) lo_[level + 1] = lo_[level];
    }

    const note* begin(std::size_t level) const { return level < kLevels ? buf_.get() + lo_[level] : nullptr; }
    std::size_t size(std::size_t level) const { return level < kLevels ? lo_[level + 1] - lo_[level] : 0; }

    // The notes of the run being built at `level`, from `total` nodes, are
    // written after the two runs being merged, then moved down into place by
    // `finish`. Room for all of them is made first, so that the notes the
    // cursors read stay where they are.
    void start(std::size_t level, std::size_t total) {
        writing_ = false;
        if (level >= kLevels) return;
        out_ = outBegin_ = lo_[std::min(level + 2, kLevels)];
        const std::size_t most = total / kSpacing + 2 + size(level) + size(level + 1);
        writing_ = reserve(out_ + most);
    }
    void add(node at, std::size_t pos) {
        if (writing_ && out_ < cap_) buf_.get()[out_++] = note{at, pos};
    }
    // The merged run ends with the rest of the run at `from_level`, from its
    // node `from` (its `at`-th) on, placed at `pos`: that run's notes past it
    // carry over.
    void finish(std::size_t level, node from, std::size_t pos, std::size_t at, std::size_t from_level) {
        if (level >= kLevels) return;
        if (writing_) {
            add(from, pos);
            const note* p = begin(from_level);
            for (std::size_t i = 0, n = size(from_level); i < n; ++i)
                if (p[i].pos > at) add(p[i].at, pos + p[i].pos - at);
        }
        const std::size_t n = writing_ ? out_ - outBegin_ : 0;
        if (outBegin_ != lo_[level])
            std::copy(buf_.get() + outBegin_, buf_.get() + outBegin_ + n, buf_.get() + lo_[level]);
        lo_[level + 1] = lo_[level] + n;
    }

    // The cursors over one run of a merge; `step` is called once for every
    // node the merge passes in that run.
    class chain {
    public:
        chain() = default;
        chain(Ops& ops, const note* notes, std::size_t count, std::size_t length, node last)
            : notes_(notes), count_(count), length_(length), last_(last) {
            if (count_ > 1) take(ops);
        }

        // The merge calls advance once its walk of this run has passed wake()
        // nodes (at once, while the cursors are walking).
        std::size_t wake() const { return wake_; }

        void advance(Ops& ops) {
            if (left_ == 0) {
                // Woken: the next stretches' first note is within kLead.
                take(ops);
                return;
            }
            for (int i = 0; i < 2; ++i) {
                const unsigned c = turn_;
                turn_ = turn_ + 1 == active_ ? 0 : turn_ + 1;
                // No branch on the loaded address: a mispredicted one would
                // wait for the miss and throw the other loads away.
                const node ahead = ops.next(at_[c]);
                const bool go = steps_[c] != 0;
                at_[c] = go ? ahead : at_[c];
                steps_[c] -= go;
                detail::prefetch(ops, at_[c]);
            }
            left_ -= std::min<std::size_t>(left_, 2);
            if (left_ == 0) set_wake();
        }

    private:
        // While idle, the next stretches are taken kLead nodes before their
        // first note.
        void set_wake() {
            if (next_ >= count_) wake_ = static_cast<std::size_t>(-1);
            else wake_ = notes_[next_].pos > kLead ? notes_[next_].pos - kLead : 0;
        }

        // The next kCursors stretches: a cursor for each that is not near.
        void take(Ops& ops) {
            std::size_t most = 0;
            active_ = 0;
            turn_ = 0;
            const std::size_t stop = std::min<std::size_t>(next_ + kCursors, count_);
            for (std::size_t j = next_; j < stop; ++j) {
                const bool final = j + 1 == count_;
                const node to = final ? last_ : notes_[j + 1].at;
                const std::size_t toPos = final ? length_ - 1 : notes_[j + 1].pos;
                if (near(ops, notes_[j], to, toPos)) continue;
                at_[active_] = notes_[j].at;
                steps_[active_] = toPos - notes_[j].pos - !final;
                detail::prefetch(ops, at_[active_]);
                most = std::max(most, steps_[active_]);
                ++active_;
            }
            next_ = stop;
            left_ = most * active_;
            if (left_ == 0) set_wake();
            else wake_ = 0;
        }

        // The stretch from note a to node `to` (at toPos) lies in so little
        // memory for its nodes that the merge finds it in cache or the
        // hardware prefetcher runs ahead of it: a cursor would only cost.
        static bool near(Ops& ops, const note& a, const node& to, std::size_t toPos) {
            const auto x = reinterpret_cast<std::uintptr_t>(detail::address(ops, a.at));
            const auto y = reinterpret_cast<std::uintptr_t>(detail::address(ops, to));
            if (x == 0) return false;  // the Ops cannot say
            const std::uintptr_t span = x < y ? y - x : x - y;
            return span <= (toPos - a.pos) * kNearBytes;
        }

        const note* notes_ = nullptr;
        std::size_t count_ = 0;   // notes
        std::size_t length_ = 0;  // nodes in the run
        node last_{};             // the run's last node
        std::size_t next_ = 1;    // the first note belongs to the merge's own start
        std::size_t left_ = 0;    // steps until the cursors are all done
        std::size_t wake_ = static_cast<std::size_t>(-1);  // nothing to do before this many passed
        unsigned active_ = 0;     // cursors with a stretch to walk
        unsigned turn_ = 0;
        node at_[kCursors]{};
        std::size_t steps_[kCursors]{};
    };

private:
    // Notes of plain handles are kept in raw memory, so that only the pages
    // written are touched (a first touch is a page fault, which costs as much
    // as sorting a few thousand nodes in order): no huge pages.
    bool reserve(std::size_t want) {
        if (want <= cap_) return true;
        if (refused_) return false;  // asked once: memory is short, the sort goes on without
        std::size_t cap = 0;
        if (expected_ != 0) {
            // The one buffer, sized once: a merge it cannot hold takes no notes.
            if (cap_ != 0) return false;
            cap = most_notes(expected_);
            if (want > cap) return false;
        } else {
            cap = cap_ ? cap_ : 1024;
            while (cap < want) cap *= 2;
        }
        nothrow_array<note> bigger;
        if (!bigger.take(cap, false)) {
            refused_ = true;
            return false;
        }
        std::copy(buf_.get(), buf_.get() + cap_, bigger.get());
        buf_ = std::move(bigger);
        cap_ = cap;
        return true;
    }

    nothrow_array<note> buf_;
    std::size_t cap_ = 0;
    std::size_t expected_ = 0;  // the sort's length if known, else 0
    bool refused_ = false;      // an allocation failed
    std::size_t lo_[kLevels + 1]{};
    std::size_t out_ = 0;
    std::size_t outBegin_ = 0;
    bool writing_ = false;
};

template <run_ops Ops, gather_rule Gather, class Counter = no_count>
class run_merger {
public:
    using node = typename Ops::node;

    // `size`: the list's length if the caller knows it, else 0; it sizes the
    // read-ahead notes' buffer, and only in a large list do merges of spread
    // runs under kIndexFrom read ahead.
    run_merger(Ops& ops, Counter count = {}, std::size_t size = 0) : ops_(ops), count_(count) {
        ahead_.expect(size);
    }

    // Reads the run that starts at n into r: a pair out of order at its start
    // is swapped, then the run goes on while no element must come strictly
    // before its predecessor (so equal elements continue a run). With
    // Descents, a run whose first pair is out of order goes on instead while
    // each element comes strictly before its predecessor, each relinked in
    // front of the run, which reverses it (equal elements never pass each
    // other): reversed input is one run, at a move a node.
    template <bool Descents = false, class Run>
    void collect(Run& r, node n) {
        count_.run();
        node succ = ops_.next(n);
        if (ops_.at_end(succ)) {
            r.First = n;
            r.Last = n;
            r.Count = 1;
            return found(r);
        }
        decltype(r.Count) size = 2;
        if (after(n, succ)) {
            r.First = succ;
            ops_.move_to_next(n);
            count_.move();
            if constexpr (Descents) {
                // n, the first node, stays the run's last.
                for (succ = ops_.next(n); !ops_.at_end(succ) && after(r.First, succ); succ = ops_.next(n)) {
                    ops_.move_before(r.First, succ, succ);
                    count_.move();
                    r.First = succ;
                    ++size;
                }
                r.Count = size;
                r.Last = n;
                return found(r);
            }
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
        found(r);
    }

    // A run just collected takes `level` on the run stack (so it has no notes).
    void fresh(std::size_t level) { ahead_.fresh(level); }

    // Merges the upper run b into the lower run a, which it directly follows;
    // a then describes the merged run. node1 scans a; when node2 (the first
    // element of b not yet placed) must come strictly before node1, the block
    // of b that belongs in front of node1 is gathered and moved there in one
    // step. Every merge ends with exactly one counted move. `level` is a's
    // place on the run stack; b is the one above.
    template <class Run>
    void merge(Run& a, Run& b, std::size_t level) {
        if (ahead_t::wanted(ops_, a, b, ahead_.expected())) {
            merge_runs<true>(a, b, level);
        } else {
            merge_runs<false>(a, b, level);
            // Notes its runs had would no longer match the merged run.
            ahead_.fresh(level);
        }
    }

private:
    using ahead_t = read_ahead<Ops>;

    template <class Run>
    void found(const Run& r) {
        if constexpr (requires { ops_.run_found(r.First, r.Last, std::size_t{}); })
            ops_.run_found(r.First, r.Last, static_cast<std::size_t>(r.Count));
    }

    template <class Run>
    void ended(std::size_t level, const Run& r, node n1, node n2, node n2start) {
        if constexpr (requires { ops_.merge_end(level, r, n1, n2, n2start); })
            ops_.merge_end(level, r, n1, n2, n2start);
    }

    // With Indexed, the merge also keeps the read-ahead notes: it walks both
    // runs with cursors ahead of it and notes the run it builds. The
    // comparisons and moves are the same either way.
    //
    // Most nodes of a large merge pass with nothing to note and idle cursors
    // (runs in memory order), so the bookkeeping costs one comparison a node:
    // the walk of a run counts its nodes up to a threshold, the first of the
    // next note's position and that run's cursors' wake-up position, both
    // taken when the walk starts or reaches it.
    template <bool Indexed, class Run>
    void merge_runs(Run& a, Run& b, std::size_t level) {
        if constexpr (requires { ops_.merge_begin(level, a, b); }) ops_.merge_begin(level, a, b);
        const node aLast = a.Last;
        const node bLast = b.Last;
        const std::size_t aCount = static_cast<std::size_t>(a.Count);
        const std::size_t bCount = static_cast<std::size_t>(b.Count);
        a.Count += b.Count;
        node n1 = a.First;
        node n2 = b.First;
        node n2start{};

        std::size_t inA = 0;  // nodes of a placed so far
        std::size_t inB = 0;  // nodes of b placed so far
        typename ahead_t::chain aheadA, aheadB;
        std::size_t noteAt = 0;  // the merged run's next note, by position
        std::size_t until = 0;   // the walking run's count at which `event` is due
        if constexpr (Indexed) {
            ahead_.start(level, aCount + bCount);
            aheadA = typename ahead_t::chain(ops_, ahead_.begin(level), ahead_.size(level), aCount, aLast);
            aheadB = typename ahead_t::chain(ops_, ahead_.begin(level + 1), ahead_.size(level + 1), bCount, bLast);
        }
        // The walk of one run starts (other: the other run's count).
        const auto walk = [&]([[maybe_unused]] std::size_t other, [[maybe_unused]] typename ahead_t::chain& ahead) {
            if constexpr (Indexed) until = std::min(ahead.wake(), noteAt - other);
        };
        // n, the in-th node of its run, is placed next: a note may be due, and
        // the cursors' turn.
        const auto event = [&](node n, std::size_t in, std::size_t other, typename ahead_t::chain& ahead) {
            if (in + other == noteAt) {
                ahead_.add(n, noteAt);
                noteAt += ahead_t::kSpacing;
            }
            if (in >= ahead.wake()) ahead.advance(ops_);
            walk(other, ahead);
        };
        const auto placed = [&]([[maybe_unused]] node n, [[maybe_unused]] std::size_t& in,
                                [[maybe_unused]] std::size_t other, [[maybe_unused]] typename ahead_t::chain& ahead) {
            if constexpr (Indexed) {
                if (in >= until) [[unlikely]] event(n, in, other, ahead);
            }
            if constexpr (Indexed || kChecked) ++in;
        };
        // The rest of the run at `from_level`, from its node `from` (its
        // `at`-th), ends the merged run unwalked: its notes carry over.
        const auto finish = [&](node from, std::size_t at, std::size_t from_level) {
            if constexpr (Indexed) ahead_.finish(level, from, inA + inB, at, from_level);
        };

        detail::prefetch(ops_, ops_.next(n1));
        if (n2 != bLast) detail::prefetch(ops_, ops_.next(n2));
        bool gather = after(n1, n2);
        if (gather) a.First = n2;
        for (;;) {
            walk(inB, aheadA);
            while (!gather) {
                placed(n1, inA, inB, aheadA);
                if (n1 == aLast) {
                    // The rest of b already follows a's last node: moving it
                    // there is counted as a move but needs no relinking.
                    a.Last = bLast;
                    count_.move();
                    if constexpr (requires { ops_.tail_kept(n2, bLast); }) ops_.tail_kept(n2, bLast);
                    TESSIK_ASSERT(inA == aCount && inB < bCount);
                    finish(n2, inB, level + 1);
                    return ended(level, a, n1, n2, n2start);
                }
                n1 = ops_.next(n1);
                detail::prefetch(ops_, ops_.next(n1));
                gather = after(n1, n2);
            }
            walk(inA, aheadB);
            if (n2 == bLast) {
                ops_.move_before(n1, n2, n2);
                count_.move();
                placed(n2, inB, inA, aheadB);
                TESSIK_ASSERT(inB == bCount && inA < aCount);
                finish(n1, inA, level);
                return ended(level, a, n1, n2, n2start);
            }
            n2start = n2;
            for (;;) {
                placed(n2, inB, inA, aheadB);
                n2 = ops_.next(n2);
                if (n2 != bLast) detail::prefetch(ops_, ops_.next(n2));
                if (!joins(n1, n2)) break;
                if (n2 == bLast) {
                    ops_.move_before(n1, n2start, n2);
                    count_.move();
                    placed(n2, inB, inA, aheadB);
                    TESSIK_ASSERT(inB == bCount && inA < aCount);
                    finish(n1, inA, level);
                    return ended(level, a, n1, n2, n2start);
                }
            }
            ops_.move_before_upto(n1, n2start, n2);
            count_.move();
            // node2 does not join the block: the scan goes on from node1.
            gather = false;
        }
    }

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
    ahead_t ahead_;
};

// The Tessik merge policy. Runs are pushed on a stack as they are found;
// whenever the run below the top is not longer than the top, the two merge.
// So the lengths on the stack strictly decrease from the bottom up, and at
// the end of the list the stack is merged down from the top.
//
// Stack: run& top(), bool has_below(), run& below(), void push(), void pop().
template <class Merger, class Ops, class Stack>
void tessik_policy(Merger& m, Ops& ops, Stack& stack) {
    std::size_t top = 0;  // the stack level of stack.top(), counted from the bottom
    for (auto n = ops.first();;) {
        m.collect(stack.top(), n);
        m.fresh(top);
        while (stack.has_below() && !(stack.below().Count > stack.top().Count)) {
            m.merge(stack.below(), stack.top(), --top);
            stack.pop();
        }
        TESSIK_ASSERT(!stack.has_below() || stack.below().Count > stack.top().Count);
        n = ops.next(stack.top().Last);
        if (ops.at_end(n)) break;
        stack.push();
        ++top;
    }
    while (stack.has_below()) {
        m.merge(stack.below(), stack.top(), --top);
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
    // The two midpoint fractions lie (n1 + n2) / (2n) >= 1/n apart, so for n
    // under 2^31 they differ within their first 32 bits, and a 64-bit
    // division gives those (a 128-bit one is a library call, which on input
    // of many short runs, reversed say, took about 5 % of the sort).
    if (n < (std::size_t{1} << 31)) {
        const std::uint64_t a = (std::uint64_t{2 * s1 + n1} << 31) / n;
        const std::uint64_t b = (std::uint64_t{2 * s1 + 2 * n1 + n2} << 31) / n;
        return static_cast<unsigned>(std::countl_zero(a ^ b)) - 31;
    }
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
//
// That holds for one length n of the list throughout. `n` comes from the
// caller, who may have it from a size() that cannot be checked in advance:
// if the runs found reach past it, the rest of the list is counted once and
// the true length used from then on. The powers on the stack then come from
// two lengths and need not increase, so a full stack merges its top first:
// the order stays sorted and the stack in bounds, only the merge tree is no
// longer the powersort one.
template <class Merger, class Ops, class Run>
void power_policy(Merger& m, Ops& ops, std::size_t n) {
    constexpr std::size_t kDepth = 64;
    // Run records stay where they were written: runs[i] is the run at level
    // i, runs[depth] the current one, runs[depth + 1] the one just found.
    // (Copying a record whose fields were just stored one by one stalls the
    // processor until the stores reach the cache: on input of many short
    // runs, reversed say, that cost about 8 % of the sort.)
    Run runs[kDepth + 2];
    std::size_t starts[kDepth];  // where the pending runs start
    unsigned powers[kDepth];     // the power of each pending run's boundary to the next
    std::size_t depth = 0;
    [[maybe_unused]] bool sized = true;  // every power so far comes from the true length

    std::size_t start = 0;  // where the current run starts
    m.template collect<true>(runs[0], ops.first());
    m.fresh(0);
    const auto merge_top = [&] {
        --depth;
        m.merge(runs[depth], runs[depth + 1], depth);
        start = starts[depth];
    };
    for (auto next = ops.next(runs[0].Last); !ops.at_end(next); next = ops.next(runs[depth].Last)) {
        const std::size_t found = depth + 1;
        m.template collect<true>(runs[found], next);
        m.fresh(found);
        const std::size_t count = static_cast<std::size_t>(runs[depth].Count);
        const std::size_t following = static_cast<std::size_t>(runs[found].Count);
        const std::size_t reach = start + count + following;
        if (reach > n) {
            sized = false;
            n = reach;
            for (auto rest = ops.next(runs[found].Last); !ops.at_end(rest); rest = ops.next(rest)) ++n;
        }
        const unsigned p = node_power(start, count, following, n);
        if constexpr (requires { ops.power(depth, p); }) ops.power(depth, p);
        // The merges leave the run just found where it is, above them.
        while (depth > 0 && powers[depth - 1] > p) merge_top();
        if (depth == kDepth) {
            TESSIK_ASSERT(!sized);
            merge_top();
        }
        TESSIK_ASSERT(!sized || depth == 0 || powers[depth - 1] < p);
        powers[depth] = p;
        starts[depth] = start;
        start += static_cast<std::size_t>(runs[depth].Count);
        if (++depth != found) runs[depth] = runs[found];
        m.fresh(depth);
    }
    while (depth > 0) merge_top();
}

}  // namespace detail
}  // namespace tessik
