#pragma once

// Integer keys ordered by std::less or std::greater are in the order of
// their bits (once a signed key's sign bit is flipped, and for greater every
// bit): the LSD radix sort and the splice by key read them so, and decide
// from a sample of them whether the input's runs overlap enough for that to
// pay (docs/relinking-sort.md, "Sorting by digits").

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include <tessik/detail/config.h>

namespace tessik::detail {

// standard_order: 1 where Comp is std::less in any of its forms, -1 where
// std::greater, else 0.
// A comparator that counts its calls (counted_order, for the statistics)
// is looked through: the sort takes the same paths with it as without.
template <class Comp, class Key>
constexpr int standard_order() {
    using C = std::remove_cv_t<Comp>;
    if constexpr (requires { typename C::counted; })
        return standard_order<typename C::counted, Key>();
    else if constexpr (std::is_same_v<C, std::less<>> || std::is_same_v<C, std::less<Key>> ||
                  std::is_same_v<C, std::ranges::less>)
        return 1;
    else if constexpr (std::is_same_v<C, std::greater<>> || std::is_same_v<C, std::greater<Key>> ||
                       std::is_same_v<C, std::ranges::greater>)
        return -1;
    else
        return 0;
}

// Not enumerations: a program may give its own an operator< or a
// specialisation of std::less, which these function objects then call.
template <class Comp, class Key>
constexpr int digit_order() {
    if constexpr (!std::is_integral_v<Key> || std::is_same_v<Key, bool> || sizeof(Key) > sizeof(std::uint64_t))
        return 0;
    else
        return standard_order<Comp, Key>();
}

// The key as an unsigned number in the order `order` (of digit_order) asks.
template <int order, class Key>
std::uint64_t digits_of(Key key) {
    using U = std::make_unsigned_t<Key>;
    U u = static_cast<U>(key);
    if constexpr (std::is_signed_v<Key>) u = static_cast<U>(u ^ (U{1} << (8 * sizeof(U) - 1)));
    if constexpr (order < 0) u = static_cast<U>(~u);
    return u;
}


// The widest digit a pass of the radix sort takes (2048 counters), and the
// most distinct keys the splice by key takes.
inline constexpr unsigned kDigitBits = 11;
// A sample of runs counted no higher than this is merged, not sorted by
// digits; more than kNeverRuns are sorted by digits whatever the key's width.
inline constexpr std::size_t kSureRuns = 8;
inline constexpr std::size_t kNeverRuns = 256;

// The key of an entry as a number in the comparator's order.
template <class Entries, class entry>
std::uint64_t digits(const entry& e) {
    return digits_of<Entries::kDigits>(e.key);
}

// The least and the greatest key of d[0, m) (m >= 1) as numbers, or,
// once they are seen to lie more than `most` apart, the two seen so far.
template <class Entries, class entry>
std::pair<std::uint64_t, std::uint64_t> key_span(const entry* d, std::size_t m, std::uint64_t most) {
    TESSIK_ASSERT(m >= 1);
    std::uint64_t lo = digits<Entries>(d[0]), hi = lo;
    for (std::size_t i = 1; i < m && hi - lo <= most; ++i) {
        const std::uint64_t x = digits<Entries>(d[i]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return {lo, hi};
}

// The runs of d[0, m) (d[0, first) is the first, ascending), counted
// until more than kNeverRuns, or 0 where the runs hardly overlap: of
// pairs at random places (far apart, mostly), chosen without a pattern
// that a period in the input could match, hardly any out of order
// (input in order but for a few entries) or hardly any in order (runs
// each below the one before). Merging such runs is mostly copying.
template <class Entries, class entry>
std::size_t overlapping_runs(const entry* d, std::size_t first, std::size_t m) {
    TESSIK_ASSERT(first >= 1 && first <= m);
    constexpr std::size_t kPairs = 1024;
    std::size_t inverted = 0, ordered = 0;
    std::uint64_t mix = 0x9E3779B97F4A7C15u;
    for (std::size_t k = 0; k < kPairs; ++k) {
        mix = mix * 6364136223846793005u + 1442695040888963407u;
        const std::size_t i = static_cast<std::size_t>((mix >> 16) % m);
        mix = mix * 6364136223846793005u + 1442695040888963407u;
        const std::size_t j = static_cast<std::size_t>((mix >> 16) % m);
        const std::uint64_t x = digits<Entries>(d[std::min(i, j)]), y = digits<Entries>(d[std::max(i, j)]);
        inverted += static_cast<std::size_t>(y < x);
        ordered += static_cast<std::size_t>(x < y);
    }
    if (std::min(inverted, ordered) * 10 < kPairs) return 0;
    // Runs counted as the turns between ascending and descending
    // stretches (ties do not turn); without a branch.
    std::size_t turns = 0;
    int last = 1;
    for (std::size_t i = first; i < m && turns / 2 <= kNeverRuns; i += 1024) {
        const std::size_t stop = std::min(m, i + 1024);
        for (std::size_t j = i; j < stop; ++j) {
            const std::uint64_t x = digits<Entries>(d[j - 1]), y = digits<Entries>(d[j]);
            const int dir = (x < y) - (y < x);
            turns += static_cast<std::size_t>(dir != 0 && dir != last);
            last = dir != 0 ? dir : last;
        }
    }
    return turns / 2 + 1;
}


}  // namespace tessik::detail
