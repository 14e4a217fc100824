#pragma once

// Lists whose links the threaded sort may write itself (docs/parallel-sort.md,
// "Relinking in parallel"). A splice also writes the list object (std::list
// keeps its size there, even when a node moves within it), so threads
// splicing one list would race; writing each node's two links directly does
// not, as long as each node is written by one thread. Where a list's links
// cannot be reached, it is relinked by splices on one thread.
//
//   open_links<L>::kOpen        whether the links can be written
//   of(it)                      the link of the node at it (end(): the head)
//   join(at, prev, next)        at's links set to prev and next
//   set_next(at, next), set_prev(at, prev)  one of them

#include <concepts>
#include <list>
#include <type_traits>

#include <tessik/ring_list.h>

namespace tessik::detail {

template <class L>
struct open_links {
    static constexpr bool kOpen = false;
};

#if defined(__GLIBCXX__)
// std::list as libstdc++ builds it (not its debug mode, whose iterators
// differ): a node's links are its base's.
template <class T, class A>
    requires std::is_same_v<typename std::list<T, A>::iterator, std::_List_iterator<T>>
struct open_links<std::list<T, A>> {
    static constexpr bool kOpen = true;
    using link = std::__detail::_List_node_base*;
    static link of(typename std::list<T, A>::iterator it) { return it._M_node; }
    static void join(link at, link prev, link next) {
        at->_M_prev = prev;
        at->_M_next = next;
    }
    static void set_next(link at, link next) { at->_M_next = next; }
    static void set_prev(link at, link prev) { at->_M_prev = prev; }
};
#endif

// A ring of C-style links.
template <class Link, Link* Link::*Next, Link* Link::*Prev>
struct open_links<ring_list<Link, Next, Prev>> {
    static constexpr bool kOpen = true;
    using link = Link*;
    static link of(typename ring_list<Link, Next, Prev>::iterator it) { return it.link(); }
    static void join(link at, link prev, link next) {
        at->*Prev = prev;
        at->*Next = next;
    }
    static void set_next(link at, link next) { at->*Next = next; }
    static void set_prev(link at, link prev) { at->*Prev = prev; }
};

// Boost.Intrusive's list: its node traits set the links, its iterators give
// their nodes (the head for end()).
template <class L>
    requires requires(typename L::iterator it, typename L::node_traits::node_ptr p) {
        { it.pointed_node() } -> std::convertible_to<typename L::node_traits::node_ptr>;
        L::node_traits::set_next(p, p);
        L::node_traits::set_previous(p, p);
    }
struct open_links<L> {
    static constexpr bool kOpen = true;
    using link = typename L::node_traits::node_ptr;
    static link of(typename L::iterator it) { return it.pointed_node(); }
    static void join(link at, link prev, link next) {
        L::node_traits::set_previous(at, prev);
        L::node_traits::set_next(at, next);
    }
    static void set_next(link at, link next) { L::node_traits::set_next(at, next); }
    static void set_prev(link at, link prev) { L::node_traits::set_previous(at, prev); }
};

}  // namespace tessik::detail
