#pragma once

// The check for order: two walks, from either end of the list to its
// middle, stop at the first pair out of order. Input in order then costs
// n - 1 comparisons and nothing else; where the first pair strictly
// descends, the check for descent (descent.h) goes on from there
// (docs/relinking-sort.md, "Presorted input").

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>

#include <tessik/detail/config.h>
#include <tessik/detail/key_digits.h>

namespace tessik::detail {

// A node's projected value, held: by value, or where proj gives a
// reference, as a pointer to it.
template <class It, class Proj>
struct projection_reader {
    using result = std::invoke_result_t<Proj&, std::iter_reference_t<It>>;
    static constexpr bool by_ref = std::is_reference_v<result>;
    using held = std::conditional_t<by_ref, const std::remove_reference_t<result>*, std::remove_cvref_t<result>>;
    Proj& proj;
    held read(It it) const {
        if constexpr (by_ref) return std::addressof(std::invoke(proj, *it));
        else return std::invoke(proj, *it);
    }
    static const std::remove_cvref_t<result>& value(const held& h) {
        if constexpr (by_ref) return *h;
        else return h;
    }
};

struct order_check {
    bool in_order;
    bool descends;  // the first pair strictly descends
    // Else, where the keys are integers compared as numbers: the first
    // `tied` pairs tie (0: not known so), the rest unchecked.
    std::size_t tied = 0;
};

// Two walks, from either end to the middle, load two nodes at a time; they
// stop at the first pair out of order. Where hold, each node is projected
// once and its key kept for the next comparison; else projected at each.
template <bool hold, class L, class Comp, class Proj>
order_check check_order(L& list, std::size_t n, Comp& comp, Proj& proj) {
    TESSIK_ASSERT(n >= 2);
    using It = typename L::iterator;
    const std::size_t half = n / 2;  // the front walk ends at node half
    const std::size_t backSteps = n - 1 - half;
    It front = list.begin();
    It back = std::prev(list.end());
    if constexpr (hold) {
        using reader = projection_reader<It, Proj>;
        const reader r{proj};
        const auto before = [&](const typename reader::held& x, const typename reader::held& y) {
            return static_cast<bool>(std::invoke(comp, reader::value(x), reader::value(y)));
        };
        auto kf = r.read(front);
        auto kb = r.read(back);
        // Whether the front walk's nodes so far all tie with the first:
        // told from the keys as numbers, with no call of comp, so that the
        // comparisons stay n - 1 and the statistics as they were.
        using key = std::remove_cvref_t<typename reader::result>;
        constexpr int kOrder = digit_order<Comp, key>();
        const auto k0 = kf;
        // The pairs up to the node with key k: all tie, where it ties
        // with the first (the front walk saw no descent up to it).
        const auto tied_up_to = [&](const auto& k, std::size_t pairs) -> std::size_t {
            if constexpr (kOrder != 0)
                return digits_of<kOrder>(reader::value(k0)) == digits_of<kOrder>(reader::value(k)) ? pairs : 0;
            else
                return 0;
        };
        for (std::size_t i = 0; i < backSteps; ++i) {
            ++front;
            auto nf = r.read(front);
            if (before(nf, kf)) return {false, i == 0, i == 0 ? 0 : tied_up_to(kf, i)};
            --back;
            auto nb = r.read(back);
            if (before(kb, nb)) return {false, false, tied_up_to(nf, i + 1)};
            kf = nf;
            kb = nb;
        }
        if (half > backSteps && before(r.read(std::next(front)), kf)) return {false, half == 1};
    } else {
        const auto less = [&](It x, It y) {
            return static_cast<bool>(std::invoke(comp, std::invoke(proj, *x), std::invoke(proj, *y)));
        };
        for (std::size_t i = 0; i < backSteps; ++i) {
            const It f = std::next(front);
            const It b = std::prev(back);
            if (less(f, front)) return {false, i == 0};
            if (less(back, b)) return {false, false};
            front = f;
            back = b;
        }
        if (half > backSteps && less(std::next(front), front)) return {false, half == 1};
    }
    return {true, false};
}

}  // namespace tessik::detail
