#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "<tessik/pool_sort.h> needs C++20 (-std=c++20 or later, /std:c++20)"
#else  // the rest only in C++20: one message, not hundreds after it

// tessik::sort of a list whose every node lies in one array: objects kept
// in one std::vector (or any array) and linked into a Boost.Intrusive list
// or a C-style list_head ring (tessik::ring_list):
//
//   std::vector<Order> orders = ...;             // each linked into book
//   tessik::sort(book, tessik::pool(orders.data(), orders.size()), comp, proj)
//
// comp and proj as for tessik::sort (<tessik/sort.h>), defaulting to
// std::less<> and std::identity; the result is the same order (stable).
// Knowing where every node lies, the sort reads the list from many places
// at once and writes its links without walking it: several times quicker
// than tessik::sort where the nodes lie scattered (docs/list-kinds.md,
// "Nodes in one array", has the figures).
//
// Lists. Those whose iterator is made from a reference to a value,
// list.iterator_to(value): Boost.Intrusive's list (links written through
// its node traits) and tessik::ring_list (its link members); another list
// with iterator_to and splice is relinked by splicing. std::list cannot
// say where its nodes are and is refused at compile time.
//
// Precondition. The list holds every object of the pool exactly once, and
// nothing else: pool(first, count) names count objects of T from first,
// each holding one of the list's values (the object itself, or its link
// member at the same place in every object). Checked where it costs little:
// a node outside the pool, or not at the same place in its object, more
// nodes than the pool holds, a Boost list whose size() is not count, or
// segments that do not join into one list are found before anything is
// written; the list is then sorted by tessik::sort as if no pool had been
// given (and, with TESSIK_ENABLE_ASSERTS, the program stops with a
// message). What cannot be checked: an object of the pool that is in no
// list is still read as a node from which the list goes on, so its links
// must not be garbage (Boost's safe-mode hooks, null when unlinked, are
// not followed safely either): do not pass a pool with unlinked objects.
//
// Memory. About 2.1 entries an element (an entry: the key beside the
// node's 32-bit place in the pool, 8 bytes for a key of at most 4 bytes,
// 16-24 for a larger plain key; else the iterator): the array, and the
// walk's blocks, which the sort then uses as its buffer; for input nearly
// in order, 4 bytes more an element, the list's order, so that only the
// links that change are written. Refused, or for
// pools of 2^32 objects or more and lists of fewer than 4096, tessik::sort
// runs instead.
//
// Complexity, a comparator that is not an order, exceptions: as
// tessik::sort, but every comparison comes before the first link is
// written, so if comp or proj throws the list is as it was.

#include <cstddef>

#include <tessik/sort.h>

namespace tessik {

// count objects of T from first, all of them nodes of the list to be sorted.
template <class T>
struct node_pool {
    T* first = nullptr;
    std::size_t count = 0;
};

template <class T>
constexpr node_pool<T> pool(T* first, std::size_t count) noexcept {
    return node_pool<T>{first, count};
}

}  // namespace tessik

#include <tessik/detail/pool_sort.h>

#endif  // C++20
