#pragma once

// tessik::merge: merges `other`, sorted, into `list`, sorted, by relinking
// (every node of other ends up in list; other is left empty):
//
//   tessik::merge(list, other)
//   tessik::merge(list, other, comp)
//   tessik::merge(list, other, comp, proj)   compares comp(proj(a), proj(b))
//
// Stable: of equal elements, list's come first, each list's in its order,
// as std::list::merge. Unlike it, a side that keeps winning is galloped:
// after 7 wins in a row the rest of its stretch is found by probing 1, 2,
// 4, ... nodes ahead (detail/list_gallop.h), so a merge of lists whose
// values lie in few long stretches costs O(log) comparisons a stretch,
// where std::list::merge makes up to n + m - 1. Each comparison's answer
// is used once: a stretch stops at a node known to go next.
//
// For std::list or any tessik::splice_list whose splice can take a range
// from another list of its type. If comp or proj throws, every element is
// in one of the two lists exactly once, each list sound (the nodes moved so
// far are in list, in order with the ones they were merged among).

#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

#include <tessik/detail/list_gallop.h>
#include <tessik/tessik_sort.h>

namespace tessik {
namespace detail {

struct merge_fn {
    static constexpr std::size_t kGallop = 7;  // wins in a row before a side is galloped

    template <splice_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 requires(L& l, typename L::iterator it) { l.splice(it, l, it, it); }
    void operator()(L& list, L& other, Comp comp = {}, Proj proj = {}) const {
        using It = typename L::iterator;
        if (&list == &other) return;
        const auto less = [&](const auto& x, const auto& y) {
            return std::invoke(comp, std::invoke(proj, x), std::invoke(proj, y));
        };
        It a = list.begin();
        const It ae = list.end();
        It b = other.begin();
        const It be = other.end();
        if (a == ae || b == be) {
            list.splice(ae, other, b, be);
            return;
        }
        // Which side is known to go next: a (its node not after *b), or b
        // (its node before *a), once a comparison has said so.
        bool bNext = less(*b, *a);
        for (;;) {
            if (bNext) {
                // The stretch of other before *a: [b, e).
                It e = std::next(b);
                std::size_t k = 1;
                while (e != be && k < kGallop && less(*e, *a)) ++e, ++k;
                if (k == kGallop && e != be) e = gallop_list(e, be, [&](const auto& x) { return less(x, *a); });
                list.splice(a, other, b, e);
                b = e;
                if (b == be) return;
                bNext = false;  // *a is not after *b: the stretch stopped there
            } else {
                // The stretch of list not after *b: [a, e).
                It e = std::next(a);
                std::size_t k = 1;
                while (e != ae && k < kGallop && !less(*b, *e)) ++e, ++k;
                if (k == kGallop && e != ae) e = gallop_list(e, ae, [&](const auto& x) { return !less(*b, x); });
                a = e;
                if (a == ae) {
                    list.splice(ae, other, b, be);
                    return;
                }
                bNext = true;  // *b is before *a: the stretch stopped there
            }
        }
    }
};

}  // namespace detail

inline constexpr detail::merge_fn merge{};

}  // namespace tessik
