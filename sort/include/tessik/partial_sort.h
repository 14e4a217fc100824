#pragma once

// tessik::partial_sort: the k smallest elements of a list, in order, at
// its front; the others after them in their first order.
//
//   tessik::partial_sort(list, k)
//   tessik::partial_sort(list, k, comp)
//   tessik::partial_sort(list, k, comp, proj)
//
// One walk keeps the k smallest seen so far in a max-heap of (iterator,
// place): an element goes in only where it is strictly before the heap's
// greatest, so of equal elements the earlier are kept, and the front is
// what a stable sort would put there. Then the k are sorted by (key,
// place) and spliced to the front: k moves, nothing else relinked. About
// n + O(k log k log n) comparisons (fewer as the heap fills with small
// ones: each later element costs one). The heap takes k entries (16 bytes
// each) with new (std::nothrow); where it cannot be had, or the list holds
// no more than k, the whole list is sorted by tessik::sort instead, which
// leaves the same front.
//
// For std::list or any tessik::splice_list. If comp or proj throws, the list
// is as it was (nothing is relinked before the last comparison).

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include <tessik/tessik_sort.h>

namespace tessik {
namespace detail {

struct partial_sort_fn {
    template <splice_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, std::size_t k, Comp comp = {}, Proj proj = {}) const {
        using It = typename L::iterator;
        if (k == 0 || list.begin() == list.end()) return;
        struct kept {
            It at;
            std::size_t place;
        };
        const auto less = [&](const kept& x, const kept& y) {  // x before y
            return std::invoke(comp, std::invoke(proj, *x.at), std::invoke(proj, *y.at));
        };
        const auto before = [&](const kept& x, const kept& y) {  // with places for ties
            if (less(x, y)) return true;
            return !less(y, x) && x.place < y.place;
        };
        std::unique_ptr<kept[]> heap(new (std::nothrow) kept[k]);
        if (!heap) {
            tessik::sort(list, comp, proj);
            return;
        }
        std::size_t size = 0, place = 0;
        It it = list.begin();
        const It end = list.end();
        for (; it != end && size < k; ++it) heap[size++] = {it, place++};
        if (it == end) {
            // No more than k: the whole list, sorted, is the answer.
            heap.reset();
            tessik::sort(list, comp, proj);
            return;
        }
        kept* const h = heap.get();
        std::make_heap(h, h + size, before);
        for (; it != end; ++it, ++place) {
            const kept x{it, place};
            if (less(x, h[0])) {
                std::pop_heap(h, h + size, before);
                h[size - 1] = x;
                std::push_heap(h, h + size, before);
            }
        }
        std::sort_heap(h, h + size, before);
        // The k to the front, in order: each spliced behind the one before.
        It pos = list.begin();
        for (std::size_t i = 0; i < size; ++i) {
            if (h[i].at == pos) {
                ++pos;
            } else {
                list.splice(pos, list, h[i].at, std::next(h[i].at));
            }
        }
    }
};

}  // namespace detail

inline constexpr detail::partial_sort_fn partial_sort{};

}  // namespace tessik
