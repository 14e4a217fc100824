#pragma once

// A stable merge sort of an array of plain entries through a buffer as long
// as the array: short stretches sorted by insertion, then merged bottom up,
// to and fro between the array and the buffer. Two neighbours already in
// order across their boundary are copied, not merged, so input in order but
// for a few entries costs about one comparison an entry a level.
//
// Every loop is bounded by its indices, never by what `less` answers: a
// comparator that is no strict weak order leaves a permutation of the
// entries, never a read or a write outside the two arrays. If `less` throws,
// the array holds an unspecified mixture of entries: callers keep what the
// entries stand for elsewhere until the sort has returned.

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tessik::detail {

template <class entry, class Less>
void insertion_sort_entries(entry* a, std::size_t n, Less& less) {
    for (std::size_t i = 1; i < n; ++i) {
        const entry x = a[i];
        std::size_t j = i;
        for (; j > 0 && less(x, a[j - 1]); --j) a[j] = a[j - 1];
        a[j] = x;
    }
}

// Merges from[0, m) and from[m, n) into to[0, n); ties go to the first.
template <class entry, class Less>
void merge_entries(const entry* from, std::size_t m, std::size_t n, entry* to, Less& less) {
    if (m == 0 || m == n || !less(from[m], from[m - 1])) {
        std::copy(from, from + n, to);
        return;
    }
    std::size_t i = 0, j = m, k = 0;
    while (i < m && j < n) {
        const bool second = less(from[j], from[i]);
        to[k++] = second ? from[j] : from[i];
        j += second;
        i += !second;
    }
    to = std::copy(from + i, from + m, to + k);
    std::copy(from + j, from + n, to);
}

// Sorts a[0, n), with buf room for n entries.
template <class entry, class Less>
void merge_sort_entries(entry* a, std::size_t n, entry* buf, Less& less) {
    constexpr std::size_t kShort = 24;
    for (std::size_t s = 0; s < n; s += kShort) insertion_sort_entries(a + s, std::min(kShort, n - s), less);
    entry* from = a;
    entry* to = buf;
    for (std::size_t w = kShort; w < n; w *= 2) {
        for (std::size_t s = 0; s < n; s += 2 * w) {
            const std::size_t len = std::min(2 * w, n - s);
            merge_entries(from + s, std::min(w, len), len, to + s, less);
        }
        std::swap(from, to);
    }
    if (from != a) std::copy(from, from + n, a);
}

}  // namespace tessik::detail
