#pragma once

// LSD radix sort of integer keys in the array (kDigits != 0): each pass a
// digit of up to kDigitBits bits, from the lowest, moving the entries between
// the part and its buffer in their order within a digit (stable); comp is
// not called. It pays only where the part's runs are many and overlap,
// which a sample tells (docs/relinking-sort.md, "Sorting by digits").

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include <tessik/detail/config.h>
#include <tessik/detail/key_digits.h>

namespace tessik::detail {

inline constexpr std::size_t kRadixFrom = 1 << 14;  // shorter parts are merged

// The keys' span and the passes that cover it.
struct radix_plan {
    std::uint64_t lo;
    unsigned bits;
    unsigned passes;
};

// Whether d[0, target) (d[0, first) its first run) is sorted quicker by
// digits than by merging its runs: merging costs about a pass over the part
// for each doubling of its runs, unless the runs hardly overlap, where most
// of it is copying; by digits, each half of the part costs two passes a
// digit (one to count, one to move), and one merge joins the halves.
template <class Entries, class entry>
std::optional<radix_plan> plan_radix(const entry* d, std::size_t first, std::size_t target) {
    TESSIK_ASSERT(first >= 1 && first < target);
    const std::size_t runs = overlapping_runs<Entries>(d, first, target);
    if (runs <= kSureRuns) return std::nullopt;
    const auto [lo, hi] = key_span<Entries>(d, target, ~std::uint64_t{0});
    const unsigned bits = static_cast<unsigned>(std::bit_width(hi - lo));
    const unsigned passes = (bits + kDigitBits - 1) / kDigitBits;
    if (passes == 0 || (runs <= kNeverRuns && runs <= std::size_t{1} << (passes + 2))) return std::nullopt;
    return radix_plan{lo, bits, passes};
}

// Sorts d[0, m) by the keys less lo, whose bits are under `bits`, in
// `passes` digits from the lowest, each moving the entries between d
// and buf (which holds m) in their order within a digit: stable.
template <class Entries, class entry>
void lsd_radix_sort(entry* d, std::size_t m, entry* buf, const radix_plan& plan) {
    TESSIK_ASSERT(m >= 1 && plan.passes >= 1);
    const std::uint64_t lo = plan.lo;
    const unsigned bits = plan.bits, passes = plan.passes;
    const unsigned width = (bits + passes - 1) / passes;
    const std::size_t buckets = std::size_t{1} << width;
    std::size_t at[std::size_t{1} << kDigitBits];
    entry* from = d;
    entry* to = buf;
    for (unsigned shift = 0; shift < bits; shift += width) {
        const auto digit = [&](const entry& e) {
            return static_cast<std::size_t>((digits<Entries>(e) - lo) >> shift) & (buckets - 1);
        };
        std::fill(at, at + buckets, std::size_t{0});
        for (std::size_t i = 0; i < m; ++i) ++at[digit(from[i])];
        if (at[digit(from[0])] == m) continue;  // one digit for all: nothing moves
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) sum += std::exchange(at[b], sum);
        for (std::size_t i = 0; i < m; ++i) to[at[digit(from[i])]++] = from[i];
        std::swap(from, to);
    }
    if (from != d) std::copy(from, from + m, d);
}


}  // namespace tessik::detail
