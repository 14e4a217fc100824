#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "<tessik/sort.h> needs C++20 (-std=c++20 or later, /std:c++20)"
#else  // the rest only in C++20: one message, not hundreds after it

// tessik::sort: the fastest stable sort of a linked list here, for when an
// array of one entry per element may be spent on it.
//
//   tessik::sort(list)
//   tessik::sort(list, comp)          comp(a, b): a must come strictly before b
//   tessik::sort(list, comp, proj)    compares comp(proj(a), proj(b))
//   tessik::sort(list[, comp[, proj]], stats)
//                                     the same, and stats (a tessik::sort_stats)
//                                     set to what it did: comparisons, every
//                                     call of comp; moves and runs 0 (not
//                                     counted here). The plain call is untouched.
//   tessik::sort(list, tessik::pool(first, count)[, comp[, proj]])
//                                     every node in one array: <tessik/pool_sort.h>
//
// Arguments. The list is a std::list or any tessik::splice_list (a list other
// than std::list is counted with one walk: its size() is not trusted). comp
// defaults to std::less<>, proj to std::identity, as for std::ranges::sort;
// both must also take const elements, and comp const copies of the keys.
//
// Result. The list in the order of comp on the projected values, stable
// (tessik::sort.is_stable). Elements are never copied, moved or swapped:
// nodes are relinked, so iterators and references stay valid.
//
// Memory. One entry an element, taken with new (std::nothrow): 8 bytes (the
// node, or a key of at most 4 bytes with a 32-bit offset to its node; 16
// where nodes lie more than 16 GiB apart), 16-24 for a projected plain key
// of at most 16 bytes (or a std::pair of numbers, projected or not) beside
// the iterator, 32 for a text under std::less or
// std::greater. Nothing for input already in order. A refused buffer sorts
// in place instead (the same order, slower: std::list's own sort, or
// tessik::power_sort for other lists); the list's allocator is never used.
// At most about 32 KiB of stack.
//
// Complexity. O(n log n) comparisons, whatever comp answers; n - 1 for input
// in order or strictly descending. Each node is relinked at most once. Where
// the key is kept in the array, proj is called at most about 2.5 times an
// element; otherwise twice a comparison.
//
// Exceptions. If comp or proj throws before the list is first relinked, the
// list is unchanged; later (in the final merge, or reversing a descending
// list whose tie marks could not be had), every element is still in the list
// exactly once, the list is sound, and the order is unspecified.
//
// A comparator that is not a strict weak order (NaN under
// std::less<double>, <=, random or changing answers) gets an unspecified
// order, never memory unsafety: every element stays in the list exactly
// once, the links sound both ways, comp is only given values of the list's
// elements, and the bound on comparisons holds.
//
// Which sort to use, and how this one works: docs/relinking-sort.md.

#include <tessik/detail/relink_sort.h>

namespace tessik {

inline constexpr detail::relink_sort_fn sort{};

}  // namespace tessik

#endif  // C++20
