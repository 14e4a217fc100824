#pragma once

// The floor of a relinking sort: what any sort that moves a list's keys into
// an array and relinks the nodes from it must pay, timed in its three parts on
// the same list. The fill walks the list from both ends at once (two chains of
// node loads in flight, not one) into (key, iterator) entries; the key sort
// orders the entries by the cheapest means the key allows (LSD radix on the
// key's bits where it has an order-preserving unsigned image, std::sort on the
// entries otherwise); the relink writes every node's two links once, in the
// sorted order. A contender's time over the floor's says how much it spends
// beyond that.

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <iterator>
#include <list>
#include <string_view>
#include <utility>
#include <vector>

namespace tessik::bench::floor {

template <class List, class Key>
struct Entry {
    Key key;
    typename List::iterator node;
};

// Order-preserving unsigned images of the keys that have one: a < b exactly
// when Bits(a) < Bits(b) (for doubles, on the values that are not NaN).
inline uint64_t Bits(int32_t v) { return static_cast<uint32_t>(v) ^ 0x80000000u; }
inline uint64_t Bits(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }
inline uint64_t Bits(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u >> 63 ? ~u : u | (uint64_t{1} << 63);
}
inline uint64_t Bits(const std::pair<int32_t, int32_t>& p) {
    return Bits(p.first) << 32 | Bits(p.second);
}

template <class Key>
concept HasBits = requires(const Key& k) { Bits(k); };

// Both ends at once, meeting in the middle: entry i holds the list's i-th node.
template <class List, class KeyOf>
auto FillFromBothEnds(List& list, KeyOf keyOf) {
    using Key = decltype(keyOf(list.front()));
    std::vector<Entry<List, Key>> entries(list.size());
    if (entries.empty()) return entries;
    auto front = list.begin();
    auto back = std::prev(list.end());
    size_t lo = 0, hi = entries.size() - 1;
    for (; lo < hi; ++lo, --hi, ++front, --back) {
        entries[lo] = {keyOf(*front), front};
        entries[hi] = {keyOf(*back), back};
    }
    if (lo == hi) entries[lo] = {keyOf(*front), front};
    return entries;
}

// Below this many entries std::stable_sort on the images is quicker than the
// radix passes, whose counting and buffer cost the same at any length (at
// 1,000 random int64 the radix sort took 1.9 x std::sort's time; at 10, 40 x).
inline constexpr size_t kRadixFrom = 2048;

// Stable LSD radix sort, a byte a pass, skipping the bytes every key shares
// (short arrays by std::stable_sort on the images). Greatest first where
// `descending`: the complemented image, so ties keep their order either way.
template <class E>
void RadixSort(std::vector<E>& entries, bool descending) {
    const size_t n = entries.size();
    if (n < 2) return;
    if (n < kRadixFrom) {
        if (descending)
            std::stable_sort(entries.begin(), entries.end(),
                             [](const E& a, const E& b) { return a.key > b.key; });
        else
            std::stable_sort(entries.begin(), entries.end(),
                             [](const E& a, const E& b) { return a.key < b.key; });
        return;
    }
    const uint64_t flip = descending ? ~uint64_t{0} : 0;
    std::vector<std::array<size_t, 256>> counts(8, std::array<size_t, 256>{});
    for (E& e : entries) {
        e.key ^= flip;
        for (int d = 0; d < 8; ++d) ++counts[static_cast<size_t>(d)][(e.key >> (8 * d)) & 0xff];
    }
    std::vector<E> buffer(n);
    E* from = entries.data();
    E* to = buffer.data();
    for (int d = 0; d < 8; ++d) {
        std::array<size_t, 256>& c = counts[static_cast<size_t>(d)];
        if (std::find(c.begin(), c.end(), n) != c.end()) continue;  // one byte for all
        size_t sum = 0;
        for (size_t& k : c) sum += std::exchange(k, sum);
        for (size_t i = 0; i < n; ++i) to[c[(from[i].key >> (8 * d)) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != entries.data()) std::copy(from, from + n, entries.data());
    for (E& e : entries) e.key ^= flip;
}

// Each node's links written once, in the entries' order. With libstdc++ the
// links are written directly, which is the least any relinking must do; with
// another library each node is spliced to the back.
template <class List, class Entries>
void Relink(List& list, const Entries& entries) {
#if defined(__GLIBCXX__)
    if (entries.empty()) return;
    auto* head = list.end()._M_node;
    auto* prev = head;
    for (const auto& e : entries) {
        auto* node = e.node._M_node;
        prev->_M_next = node;
        node->_M_prev = prev;
        prev = node;
    }
    prev->_M_next = head;
    head->_M_prev = prev;
#else
    for (const auto& e : entries) list.splice(list.end(), list, e.node);
#endif
}

}  // namespace tessik::bench::floor
