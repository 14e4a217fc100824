#pragma once

// Drop-merge on a singly linked list whose nodes lie close together, for
// tessik::sort: a list in order but for a few nodes out of place is sorted
// with two walks and an array as long as those few, not one entry a node
// (docs/list-kinds.md, "Nodes close together").
//
// 1. The first walk keeps the nodes in order where they are and takes the
//    others out (on paper: nothing is relinked): drop-merge's rule
//    (drop_merge.h), each node noted by its place in the list. It gives up,
//    having changed nothing, where more than about one node in kDropShare
//    is taken, or the nodes lie far apart (a walk over them waits on
//    memory: the fill reads them once instead).
// 2. The taken ones, in list order, are sorted in an array.
// 3. The second walk merges them with the kept ones, noting behind which
//    kept node each goes. Ties go by place in the list, so no rule of
//    drop-merge is needed for stability.
// 4. Only then are the nodes relinked: each taken one, in list order, from
//    behind the last kept node before it into a one-node list of its own,
//    then each, from the last in sorted order, behind its kept node.
//
// All comparisons come before the first relinking, so a throw from comp or
// proj leaves the list as it was; every loop is bounded by counts, not by
// what comp answers.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>

#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>
#include <tessik/detail/drop_merge.h>
#include <tessik/detail/singly_linked.h>

namespace tessik::detail {

// A growing array of plain values in memory taken with new (std::nothrow).
template <class T>
class growing_array {
    static_assert(raw_storable<T>);

public:
    bool push_back(const T& x) {
        if (size_ == room_ && !reserve(room_ ? 2 * room_ : 256)) return false;
        data()[size_++] = x;
        return true;
    }
    // Grows to at least n values, the new ones zero.
    bool zero_to(std::size_t n) {
        if (n <= size_) return true;
        if (n > room_ && !reserve(std::max(n, 2 * room_))) return false;
        std::memset(static_cast<void*>(data() + size_), 0, (n - size_) * sizeof(T));
        size_ = n;
        return true;
    }
    T* data() const { return static_cast<T*>(mem_.get()); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) const { return data()[i]; }

private:
    bool reserve(std::size_t room) {
        raw_memory m = take_raw(room * sizeof(T), false);
        if (!m) return false;
        if (size_) std::memcpy(m.get(), mem_.get(), size_ * sizeof(T));
        mem_ = std::move(m);
        room_ = room;
        return true;
    }
    raw_memory mem_;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

inline constexpr std::uintptr_t kForwardNearBytes = 4096;  // nodes farther apart are far
inline constexpr std::size_t kForwardKeptRing = 16;         // the last kept nodes the first walk remembers

// Sorts the list and says so, or returns false with the list as it was.
// sort(d, m, buf) sorts m entries stably, buf holding m more.
template <class L, class Entries, class Proj, class Sort>
bool forward_drop_merge(L& list, Entries& entries, Proj& proj, Sort sort) {
    using It = typename L::iterator;
    using entry = typename Entries::entry;
    if constexpr (!std::is_trivially_copyable_v<It> || !std::is_trivially_destructible_v<It>) {
        return false;
    } else {
        const auto less = [&](const entry& x, const entry& y) { return entries.less(x, y); };
        const auto make = [&](It it) { return Entries::make(it, 0, proj); };
        const auto address = [](It it) { return reinterpret_cast<std::uintptr_t>(std::addressof(*it)); };
        const It end = list.end();

        // 1. Which nodes are taken: their places (bits), and their entries
        // with their places, in the order taken.
        struct noted {
            entry e;
            std::size_t place;
        };
        growing_array<std::uint64_t> bits;
        growing_array<noted> taken;
        noted kept[kForwardKeptRing];  // the last kept, kept[(w - 1) % ring] the last
        std::size_t w = 0;             // kept so far
        std::size_t remembered = 0;    // of them in the ring (lifts forget)
        const auto keep = [&](const noted& x) {
            kept[w++ % kForwardKeptRing] = x;
            remembered = std::min(remembered + 1, kForwardKeptRing);
        };
        const auto at = [&](std::size_t back) -> noted& { return kept[(w - 1 - back) % kForwardKeptRing]; };
        const auto take = [&](const noted& x) {
            if (!bits.zero_to(x.place / 64 + 1) || !taken.push_back(x)) return false;
            bits[x.place / 64] |= std::uint64_t{1} << (x.place % 64);
            return true;
        };
        std::size_t n = 0, farSteps = 0;
        std::uintptr_t last = 0;
        for (It x = list.begin(); x != end; ++x, ++n) {
            if (n > std::numeric_limits<std::uint32_t>::max()) return false;
            const std::uintptr_t a = address(x);
            farSteps += static_cast<std::size_t>(n > 0 && (a > last ? a - last : last - a) > kForwardNearBytes);
            last = a;
            if (n % 256 == 0 && n > 0 && (farSteps * 8 > n || taken.size() * kDropShare > n + 256)) return false;
            const noted nx{make(x), n};
            if (w == 0 || !less(nx.e, at(0).e)) {
                keep(nx);
                continue;
            }
            // The kept ones after x: at(0 .. t - 1), if at most kLift.
            std::size_t t = 1;
            while (t < remembered && t <= kLift && less(nx.e, at(t).e)) ++t;
            const bool knownBelow = t < remembered || t == w;  // x not before the kept one before them
            const It next = std::next(x);
            if (t <= kLift && knownBelow && next != end && less(make(next), at(t - 1).e)) {
                for (std::size_t k = t; k-- > 0;)
                    if (!take(at(k))) return false;
                w -= t;
                remembered -= t;
                keep(nx);
            } else if (!take(nx)) {
                return false;
            }
        }
        const std::size_t m = taken.size();
        if (m == 0) return true;  // the order check saw a pair out of order: not reached but for a broken comp
        if (taken.size() * kDropShare > n + 256) return false;

        // 2. Each taken one's rank in list order: the taken bits before it.
        if (!bits.zero_to(n / 64 + 1)) return false;
        const std::size_t words = bits.size();
        growing_array<std::uint32_t> before;
        if (!before.zero_to(words + 1)) return false;
        for (std::size_t k = 0; k < words; ++k)
            before[k + 1] = before[k] + static_cast<std::uint32_t>(std::popcount(bits[k]));
        const auto rank = [&](std::size_t place) {
            const std::uint64_t below = (std::uint64_t{1} << (place % 64)) - 1;
            return before[place / 64] + static_cast<std::size_t>(std::popcount(bits[place / 64] & below));
        };
        const raw_memory block = take_raw(m * (2 * sizeof(entry) + sizeof(std::size_t) + 2 * sizeof(It) + sizeof(L)) + 64, false);
        if (!block) return false;
        auto* const d = static_cast<entry*>(block.get());  // d[0, m) and the sort's buffer d[m, 2m)
        auto* const placeOf = reinterpret_cast<std::size_t*>(d + 2 * m);  // by rank
        auto* const kept_before = reinterpret_cast<It*>(placeOf + m);     // by rank: the last kept node before it
        auto* const behind = kept_before + m;                            // by sorted position: where it goes
        auto* const own = reinterpret_cast<L*>(
            (reinterpret_cast<std::uintptr_t>(behind + m) + alignof(L) - 1) & ~std::uintptr_t{alignof(L) - 1});
        for (std::size_t k = 0; k < m; ++k) {
            const std::size_t r = rank(taken[k].place);
            TESSIK_ASSERT(r < m);
            d[r] = taken[k].e;
            d[r].at = static_cast<std::uint32_t>(r);
            placeOf[r] = taken[k].place;
        }
        sort(d, m, d + m);

        // 3. The merge, on paper: y before kept node x (at place p) if it
        // comes before it, or ties and was before it in the list.
        {
            It prevKept = list.before_begin();
            std::size_t s = 0, r = 0, p = 0;
            for (It x = list.begin(); x != end; ++x, ++p) {
                if (bits[p / 64] >> (p % 64) & 1) {
                    TESSIK_ASSERT(r < m);
                    kept_before[r++] = prevKept;
                    continue;
                }
                const entry ex = make(x);
                while (s < m && (placeOf[d[s].at] < p ? !less(ex, d[s]) : less(d[s], ex))) behind[s++] = prevKept;
                prevKept = x;
            }
            while (s < m) behind[s++] = prevKept;
            TESSIK_ASSERT(r == m && p == n);
        }

        // 4. Relinking: nothing below compares or throws.
        for (std::size_t k = 0; k < m; ++k) make_empty_like(own + k, list);
        for (std::size_t k = 0; k < m; ++k) move_after(own[k], own[k].before_begin(), list, kept_before[k]);
        for (std::size_t s = m; s-- > 0;) {
            L& from = own[d[s].at];
            TESSIK_ASSERT(from.begin() != from.end());  // each node goes back once
            move_after(list, behind[s], from, from.before_begin());
        }
        for (std::size_t k = 0; k < m; ++k) own[k].~L();
        return true;
    }
}

}  // namespace tessik::detail
