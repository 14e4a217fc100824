#pragma once

// tessik::forward_merge_sort: a stable sort of a singly linked list
// (std::forward_list, Boost's intrusive slist, any tessik::splice_after_list)
// in place, allocating nothing.
//
//   tessik::forward_merge_sort(list)
//   tessik::forward_merge_sort(list, comp)
//   tessik::forward_merge_sort(list, comp, proj)   compares comp(proj(a), proj(b))
//
// A natural merge sort: one walk finds the runs already in order (a run
// that descends is turned round as it is found, each node spliced to its
// front, or behind the block of its equals there, so that ties keep their
// order; a short run is lengthened to kMinRun by insertion), and
// neighbouring runs are merged by the rule of adaptive ShiversSort (Jugé,
// 2020), which needs no length: O(n + n H) comparisons, H the entropy of the
// run lengths, so O(n log n) on any input. Unlike std::forward_list::sort,
// which makes about log2 n passes over the whole list, the merges are done
// depth first, while the runs they join are still in cache.
//
// Guarantees: stable; input in order costs n - 1 comparisons and one walk,
// strictly descending input n - 1 comparisons and n - 1 splices (a tie
// in a descent costs two). Nothing is
// allocated (the run stack is 128 records on the stack), nodes are relinked
// only (iterators and references stay valid). If comp or proj throws, every
// element is still in the list exactly once and the list is sound, the order
// unspecified. A comparator that is no strict weak order leaves the list
// sound, each element in it once, in an unspecified order.
// The design: docs/list-kinds.md.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

#include <tessik/detail/config.h>
#include <tessik/detail/singly_linked.h>

namespace tessik {
namespace detail {

// The descent that starts after `before`, turned round in place as it is
// walked: each node strictly below the one before it goes to the front; one
// tied with it goes right behind it, so that equal nodes keep their order.
// Stops at the first node above the one before it, or at the end. One
// comparison a pair, two a tie. The descent may open with a block of
// `tied` equal nodes ending at `last` (the caller has seen them tie), the
// node after it strictly below: they stay where they are, the block that
// ends the run (a descending list with repeated keys often opens so).
template <class It>
struct turned {
    It last;          // the run's last node, now in order
    std::size_t len;
};
template <class L, class Less>
turned<typename L::iterator> turn_descent(L& list, typename L::iterator before, Less less,
                                          typename L::iterator last, std::size_t tied) {
    using It = typename L::iterator;
    const It end = list.end();
    It tail = std::next(last);  // the node taken last: the back of the block of its equals at the front
    TESSIK_ASSERT(tail != end && tied >= 1);
    move_after(list, before, list, last);
    std::size_t len = tied + 1;
    for (It x = std::next(last); x != end; x = std::next(last), ++len) {
        if (less(x, tail)) {
            move_after(list, before, list, last);
        } else if (!less(tail, x)) {
            if (tail == last) last = x;  // tied with the run's last: it stays where it is
            else move_after(list, tail, list, last);
        } else {
            break;
        }
        tail = x;
    }
    return {last, len};
}
template <class L, class Less>
turned<typename L::iterator> turn_descent(L& list, typename L::iterator before, Less less) {
    return turn_descent(list, before, less, std::next(before), 1);
}

template <class L, class Comp, class Proj>
class forward_merger {
public:
    using It = typename L::iterator;

    forward_merger(L& list, Comp& comp, Proj& proj) : list_(list), comp_(comp), proj_(proj) {}

    void sort() {
        const It end = list_.end();
        if (list_.begin() == end) return;
        run stack[kStack];
        std::size_t h = 0;
        It before = list_.before_begin();
        while (std::next(before) != end) {
            stack[h++] = find_run(before);
            before = stack[h - 1].last;
            // The adaptive ShiversSort rule, on the floor of log2 of each length.
            while (h >= 3 && floor_log2(stack[h - 3].len) <=
                                 std::max(floor_log2(stack[h - 2].len), floor_log2(stack[h - 1].len))) {
                stack[h - 3] = merge(stack[h - 3], stack[h - 2]);
                stack[h - 2] = stack[h - 1];
                stack[h - 2].before = stack[h - 3].last;
                --h;
            }
            TESSIK_ASSERT(h < kStack);
        }
        while (h >= 2) {
            stack[h - 2] = merge(stack[h - 2], stack[h - 1]);
            --h;
        }
    }

private:
    static constexpr std::size_t kMinRun = 8;
    // The rule keeps the floors of log2 strictly falling but for the top two.
    static constexpr std::size_t kStack = 128;

    // The nodes after `before` up to and including `last`.
    struct run {
        It before;
        It last;
        std::size_t len;
    };

    static unsigned floor_log2(std::size_t x) { return static_cast<unsigned>(std::bit_width(x)) - 1; }

    bool less(It a, It b) {
        return std::invoke(comp_, std::invoke(proj_, std::as_const(*a)), std::invoke(proj_, std::as_const(*b)));
    }
    auto less_fn() {
        return [this](It a, It b) { return less(a, b); };
    }

    // The run that starts after `before`, in order once this returns.
    run find_run(It before) {
        const It end = list_.end();
        It last = std::next(before);
        std::size_t len = 1;
        It x = std::next(last);
        if (x != end && less(x, last)) {
            const turned t = turn_descent(list_, before, less_fn());
            last = t.last;
            len = t.len;
            x = std::next(last);
        } else if (x != end) {
            do {
                last = x;
                ++len;
                x = std::next(x);
            } while (x != end && !less(x, last));
        }
        // Lengthened by insertion: x, after the one it must follow, found
        // from the front (at most len - 1 steps, whatever comp answers).
        while (len < kMinRun && x != end) {
            if (!less(x, last)) {
                last = x;
            } else {
                It p = before;
                for (std::size_t k = 1; k < len && !less(x, std::next(p)); ++k) p = std::next(p);
                move_after(list_, p, list_, last);
            }
            ++len;
            x = std::next(last);
        }
        return {before, last, len};
    }

    // Merges b into a, the run just before it; ties go to a.
    run merge(const run& a, const run& b) {
        TESSIK_ASSERT(b.before == a.last);
        const std::size_t len = a.len + b.len;
        if (!less(std::next(a.last), a.last)) return {a.before, b.last, len};
        It pos = a.before;      // the merged nodes end here
        const It bBefore = a.last;  // a's last stays in front of what is left of b
        std::size_t aLeft = a.len, bLeft = b.len;
        for (;;) {
            const It y = std::next(bBefore);
            if (less(y, std::next(pos))) {
                move_after(list_, pos, list_, bBefore);
                pos = y;
                if (--bLeft == 0) return {a.before, a.last, len};
            } else {
                pos = std::next(pos);
                if (--aLeft == 0) return {a.before, b.last, len};
            }
        }
    }

    L& list_;
    Comp& comp_;
    Proj& proj_;
};

struct forward_merge_sort_fn {
    static constexpr bool is_stable = true;

    template <splice_after_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<const std::iter_value_t<typename L::iterator>*, Proj>>
    void operator()(L& list, Comp comp = {}, Proj proj = {}) const {
        forward_merger<L, Comp, Proj>(list, comp, proj).sort();
    }
};

}  // namespace detail

inline constexpr detail::forward_merge_sort_fn forward_merge_sort{};

}  // namespace tessik
