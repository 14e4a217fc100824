#pragma once

// The pooled sort's relink for input nearly in order: links that are
// already right are not written (docs/list-kinds.md, "Nodes in one
// array"). The list's order, each node's place in the pool, is kept beside
// the sorted array; the sorted order is then diffed against it, a cursor
// following each node's old place, and only the pairs of neighbours that
// are new are linked. At 10^7 scattered nodes a relink writes every node, a
// cache miss each; with 1 % of the pairs swapped, about 4 % of the pairs
// change.
//
// Taken where the list is scattered (in memory order the whole relink
// streams) and a sample of its neighbours descends rarely (kKeptProbes, at
// most one in kKeptDescents): elsewhere most pairs change and the diff and
// the copy of the order would be spent for nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <tessik/detail/config.h>
#include <tessik/detail/pool_relink.h>

namespace tessik::detail {

inline constexpr std::size_t kKeptProbes = 256;   // neighbours sampled in the list's order
inline constexpr std::size_t kKeptDescents = 8;   // taken where at most 1 in 8 of them descend
inline constexpr std::size_t kKeptSteps = 1024;   // new pairs found before they are written
inline constexpr std::ptrdiff_t kKeptReach = 2;   // how far from the drift a lost node's old place is looked for

// Whether the array a[0, n) (the list's order) is nearly in order: a
// sample of kKeptProbes neighbours, each one comparison.
template <class Entries>
bool nearly_in_order(Entries& e, const typename Entries::entry* a, std::size_t n) {
    TESSIK_ASSERT(n >= 2);
    const std::size_t probes = std::min(kKeptProbes, n - 1);
    std::size_t down = 0;
    for (std::size_t k = 0; k < probes; ++k) {
        const std::size_t i = 1 + k * (n - 1) / probes;
        down += static_cast<std::size_t>(e.less(a[i], a[i - 1]));
    }
    return down * kKeptDescents <= probes;
}

// Relinks the list (n >= 1 nodes, links written: link_writer<L>::kWrites)
// in the order value(0), ..., value(n - 1), where was[0, n) is the place in
// the pool of each node in the list's present order and place(k) that of
// value(k). Writes the links of step k (value(k - 1), or the head, to
// value(k), or the head for k = n) only where that pair is not joined now.
template <class L, class Value, class Place>
void relink_kept(L& list, std::size_t n, Value&& value, Place&& place, const std::uint32_t* was) {
    using W = link_writer<L>;
    static_assert(W::kWrites);
    TESSIK_ASSERT(n >= 1);
    using node = typename W::node;
    const node h = W::head(list);
    const auto at = [&](std::size_t k) { return k == n ? h : W::of(list, value(k)); };
    const auto sn = static_cast<std::ptrdiff_t>(n);
    // old: the present place in the list of value(k - 1) (-1: the head),
    // or kLost where it is not known; drift: old minus k where last known.
    constexpr std::ptrdiff_t kLost = PTRDIFF_MIN;
    std::ptrdiff_t old = -1, drift = 0;
    std::uint32_t steps[kKeptSteps];
    std::size_t found = 0;
    const auto write = [&] {
        for (std::size_t j = 0; j < found; ++j) {
#if defined(__GNUC__)
            if (j + kPoolRelinkAhead < found) {
                const std::size_t s = steps[j + kPoolRelinkAhead];
                if (s < n) __builtin_prefetch(std::addressof(value(s)), 1);
                if (s > 0) __builtin_prefetch(std::addressof(value(s - 1)), 1);
            }
#endif
            const std::size_t s = steps[j];
            const node a = s == 0 ? h : at(s - 1), b = at(s);
            W::set_next(a, b);
            W::set_prev(b, a);
        }
        found = 0;
    };
    for (std::size_t k = 0; k <= n; ++k) {
        const auto sk = static_cast<std::ptrdiff_t>(k);
        if (k == n) {
            // The last node ends the list now too: its next is the head already.
            if (old != sn - 1) steps[found++] = static_cast<std::uint32_t>(k);
            break;
        }
        const std::uint32_t p = place(k);
        if (old != kLost && old + 1 < sn && was[old + 1] == p) {
            ++old;  // joined already: nothing to write
            continue;
        }
        steps[found++] = static_cast<std::uint32_t>(k);
        if (found == kKeptSteps) write();
        // Where value(k) is now: near where the drift says, as a rule
        // (a node taken out or put in shifts the ones after it by one).
        old = kLost;
        for (std::ptrdiff_t r = 0; r <= kKeptReach && old == kLost; ++r)
            for (const std::ptrdiff_t g : {sk + drift + r, sk + drift - r})
                if (g >= 0 && g < sn && was[g] == p) {
                    old = g;
                    drift = g - sk;
                    break;
                }
    }
    write();
}

}  // namespace tessik::detail
