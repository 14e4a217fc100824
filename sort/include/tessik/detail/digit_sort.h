#pragma once

// A stable sort of entries by the digits of their integer keys (least
// significant first, 11 bits a pass, through a buffer as long as the
// array): no comparison is made, and the order is that of a stable sort
// under the comparator the digits stand for (see digits_of). A pass whose
// digit is the same in every key is skipped.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tessik::detail {

inline constexpr unsigned kDigitSortBits = 11;
inline constexpr std::size_t kDigitSortBuckets = std::size_t{1} << kDigitSortBits;

// Sorts a[0, n) by digits(entry), an unsigned number of `bits` bits, with
// buf room for n entries and counts room for the passes' counters (one
// std::size_t per bucket per pass).
template <unsigned bits, class entry, class Digits>
void digit_sort_entries(entry* a, std::size_t n, entry* buf, std::size_t* counts, Digits digits) {
    constexpr unsigned kPasses = (bits + kDigitSortBits - 1) / kDigitSortBits;
    std::fill(counts, counts + kPasses * kDigitSortBuckets, std::size_t{0});
    constexpr std::uint64_t kMask = kDigitSortBuckets - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t d = digits(a[i]);
        for (unsigned p = 0; p < kPasses; ++p) ++counts[p * kDigitSortBuckets + ((d >> (p * kDigitSortBits)) & kMask)];
    }
    entry* from = a;
    entry* to = buf;
    for (unsigned p = 0; p < kPasses; ++p) {
        std::size_t* c = counts + p * kDigitSortBuckets;
        if (std::find(c, c + kDigitSortBuckets, n) != c + kDigitSortBuckets) continue;  // one digit for all
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kDigitSortBuckets; ++b) sum += std::exchange(c[b], sum);
        const unsigned shift = p * kDigitSortBits;
        for (std::size_t i = 0; i < n; ++i) {
            const entry& e = from[i];
            to[c[(digits(e) >> shift) & kMask]++] = e;
        }
        std::swap(from, to);
    }
    if (from != a) std::copy(from, from + n, a);
}

}  // namespace tessik::detail
