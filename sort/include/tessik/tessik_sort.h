#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "<tessik/tessik_sort.h> needs C++20 (-std=c++20 or later, /std:c++20)"
#else  // the rest only in C++20: one message, not hundreds after it

// Adaptive merge sorts for linked lists, by relinking only. Version:
#define TESSIK_VERSION_MAJOR 2
#define TESSIK_VERSION_MINOR 0
#define TESSIK_VERSION_PATCH 0
//
// Three sort objects, called like functions (and passed around like
// std::ranges::sort); each says whether it is stable in `is_stable`:
//
//   tessik::tessik_sort           not stable
//   tessik::stable_tessik_sort    stable
//   tessik::power_sort            stable, O(n log n) always
//
// and, for when a buffer of one entry per element may be spent (8 bytes, or
// 16-24 with a projection to a larger key), the fastest:
//
//   tessik::sort                  stable; sort(list), sort(list, comp),
//                                 sort(list, comp, proj), each also with a
//                                 sort_stats last: see <tessik/sort.h>
//
// The first three each take these arguments (comp defaults to std::less<>{}):
//
//   sort(list)                          sort(list, comp)
//   sort(list, stats)                   sort(list, comp, stats)
//   sort(list, comp, observer)          sort(list, comp, stats, observer)
//
// where stats is a tessik::sort_stats, filled with what the sort did, and
// observer any object told each step of the sort (below).
//
// The list is std::list<T, Alloc> or any list type with std::list's
// bidirectional iterators and splice(pos, self, first, last) (the concept
// tessik::splice_list). Elements are never copied, moved or swapped: nodes are
// relinked, so iterators and references stay valid and point to the same
// elements afterwards. `comp(a, b)` is true when a must come strictly before
// b, as for std::sort and std::list::sort; it must be a strict weak order.
// power_sort also reads the list's size() where it has one (else it counts
// the list first): a size() that reports fewer elements than the list holds
// is found out when the runs reach past it, and the rest of the list is then
// counted; the sort stays correct and within its stack, but its merge order
// is then no longer the powersort one.
//
// How they work: docs/run-merge-sorts.md.
//
// Guarantees:
// - Input already in order costs n - 1 comparisons and no moves (all three);
//   strictly descending input costs power_sort n - 1 of each.
// - tessik_sort is NOT stable: a block it gathers also takes in elements equal
//   to the one it is moved in front of, so equal elements can change their
//   relative order.
//   stable_tessik_sort and power_sort keep equal elements in input order.
// - tessik_sort and stable_tessik_sort merge with the Tessik rule: merge
//   while the run below the top of the stack is not longer than the top. This
//   is not O(n log n) in the worst case: runs of strictly decreasing lengths
//   k, k - 1, ..., 2 (about k^2 / 2 elements), each starting below the end of
//   the one before, all stay on the stack and are merged at the end from the
//   smallest up, at a cost of about k^3 / 6 comparisons (471 million for such a
//   list of a million elements, against 20 million for random values). Do not
//   use them on input that someone else can shape; use power_sort.
// - power_sort merges in the order of the powersort policy (Munro and Wild,
//   2018): at most about n log2 n comparisons on any input, and close to the
//   optimum for the lengths of the runs the input has.
// - If comp throws, every element is still in the list exactly once and the
//   list is sound (the basic guarantee, as std::list::sort gives); the order
//   is then unspecified.
// - Memory. Lists of 32768 elements or more get a read-ahead index of one
//   entry (an iterator and a position: 16 bytes) per 128 elements of each
//   run pending on the stack and of the run being built: under 3n/128
//   entries. Where the length is known (always for power_sort; for the
//   others, a list with size()) that is one buffer of at most 3n/8 + 4096
//   bytes, of which only the pages written are touched; otherwise a buffer
//   grown by doubling, at most 9n/8 bytes at its peak (while the old buffer
//   is copied to the new). Taken with new (std::nothrow), and asked for
//   again after a refusal only by the next sort; without it the sort is
//   the same, only slower (see detail/run_merge.h). The Tessik
//   rule's run stack holds 128 runs in place; only an order that keeps more
//   than 128 runs pending at once (runs of decreasing lengths, as above: at
//   least 8,385 elements) makes it allocate, with operator new through a
//   std::vector, and that allocation may throw std::bad_alloc. The list
//   then holds every element exactly once, sound, in an unspecified order
//   (the runs found so far each in order), and the statistics count what was
//   done until then. power_sort's stack is 64 entries in place and never
//   allocates. The list's allocator is never used.
// - The comparisons and moves of tessik_sort equal those of the program's
//   engine (TLinkedListTessikSort) on the same values, with std::less<> for
//   its ascending and std::greater<> for its descending comparator.
//
// The observer. Every member is optional; a sort calls only those the
// observer has, and costs nothing more for the others. It is taken by
// reference and called in the order things happen; It is the list's iterator:
//
//   run(It first, It last, std::size_t count)
//       a natural run was found (after its first pair was swapped and, in
//       power_sort, each further node of a descending run relinked in
//       front of it: each reported as a move before this call)
//   compare(It x, It y, bool result)
//       the sort called comp(*x, *y) and it returned result
//   move(It pos, It first, It last)
//       the block [first, last] (consecutive in the list) was relinked in
//       front of pos (pos may be end()). The counted move that ends a merge
//       by keeping the upper run's tail where it is is reported too, with
//       pos the node after last: replaying every move on a copy of the input
//       gives the sorted list
//   merge_begin(std::size_t level, It aFirst, It aLast, std::size_t aCount,
//               It bFirst, It bLast, std::size_t bCount)
//       runs a (at stack level `level`, from the bottom, 0-based) and b
//       (level + 1, directly after a in the list) are about to merge
//   merge_end(std::size_t level, It first, It last, std::size_t count)
//       the merged run, now at `level`
//   power(std::size_t level, unsigned p)
//       power_sort only: the boundary power p between the run at `level` and
//       the next one, before the merges it triggers
//
// The stack is implied: `run` pushes a run on top, a merge replaces levels
// `level` and `level + 1` by one run at `level`. Its calls add up to
// sort_stats: as many compare calls as comparisons, move calls as moves, run
// calls as runs.

#include <tessik/detail/run_merge_sorts.h>

namespace tessik {

inline constexpr detail::run_merge_sort_fn<detail::merge_rule::tessik, detail::gather_rule::not_after> tessik_sort{};
inline constexpr detail::run_merge_sort_fn<detail::merge_rule::tessik, detail::gather_rule::strict> stable_tessik_sort{};
inline constexpr detail::run_merge_sort_fn<detail::merge_rule::power, detail::gather_rule::strict> power_sort{};

}  // namespace tessik

// tessik::sort, the relinking sort (its own header, <tessik/sort.h>, is
// enough for it alone).
#include <tessik/sort.h>

#endif  // C++20
