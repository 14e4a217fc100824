#pragma once

// The pooled sort's relink: the list's links written from the sorted array,
// each node's prev and its predecessor's next, with no splice and no walk
// (docs/list-kinds.md, "Nodes in one array"). The nodes a step writes are
// known from the array well ahead, so they are prefetched for writing and
// many stores are in flight at once; a splice in sorted order would read
// each node's neighbours first, a chain of misses.
//
// The links are written through the list's own link access: a
// tessik::ring_list's members, or the node traits of a Boost.Intrusive
// list (set_next, set_previous, and its iterators' pointed_node()). Any
// other list whose iterators are made from addresses is relinked by
// splicing each node in turn.

#include <cstddef>
#include <iterator>
#include <memory>

#include <tessik/detail/config.h>
#include <tessik/detail/list_ops.h>
#include <tessik/ring_list.h>

namespace tessik::detail {

// No link access: relink_pool splices.
template <class L>
struct link_writer {
    static constexpr bool kWrites = false;
};

template <class Link, Link* Link::*Next, Link* Link::*Prev>
struct link_writer<ring_list<Link, Next, Prev>> {
    static constexpr bool kWrites = true;
    using node = Link*;
    static node of(ring_list<Link, Next, Prev>&, Link& v) { return &v; }
    static node head(ring_list<Link, Next, Prev>& list) { return list.end().link(); }
    static void set_next(node a, node b) { a->*Next = b; }
    static void set_prev(node a, node b) { a->*Prev = b; }
};

// A list with Boost.Intrusive's node traits (its list; not its slist, which
// has no set_previous).
template <class L>
concept node_traits_list = requires(L& list, typename L::iterator it, typename L::node_traits::node_ptr p) {
    { it.pointed_node() } -> std::convertible_to<typename L::node_traits::node_ptr>;
    L::node_traits::set_next(p, p);
    L::node_traits::set_previous(p, p);
};

template <node_traits_list L>
struct link_writer<L> {
    static constexpr bool kWrites = true;
    using traits = typename L::node_traits;
    using node = typename traits::node_ptr;
    static node of(L& list, std::iter_value_t<typename L::iterator>& v) { return list.iterator_to(v).pointed_node(); }
    static node head(L& list) { return list.end().pointed_node(); }
    static void set_next(node a, node b) { traits::set_next(a, b); }
    static void set_prev(node a, node b) { traits::set_previous(a, b); }
};

inline constexpr std::size_t kPoolRelinkAhead = 16;  // nodes prefetched for writing ahead of their turn

// Relinks the list (n >= 1 nodes) in the order value(0), ..., value(n - 1),
// references to its values, every value of the list once.
template <class L, class Value>
void relink_pool(L& list, std::size_t n, Value&& value) {
    TESSIK_ASSERT(n >= 1);
    using W = link_writer<L>;
    if constexpr (W::kWrites) {
        using node = typename W::node;
        const node h = W::head(list);
        node prev = h;
        for (std::size_t k = 0; k < n; ++k) {
#if defined(__GNUC__)
            if (k + kPoolRelinkAhead < n) __builtin_prefetch(std::addressof(value(k + kPoolRelinkAhead)), 1);
#endif
            const node x = W::of(list, value(k));
            W::set_next(prev, x);
            W::set_prev(x, prev);
            prev = x;
        }
        W::set_next(prev, h);
        W::set_prev(h, prev);
    } else {
        // The placed nodes in sorted order, then the others as they were.
        auto unplaced = list.begin();
        for (std::size_t k = 0; k < n; ++k) {
            const auto x = list.iterator_to(value(k));
            if (x == unplaced) ++unplaced;
            else relink_before(list, unplaced, x);
        }
    }
}

}  // namespace tessik::detail
