#pragma once

// tessik::sort on a singly linked list (tessik::splice_after_list):
// the list's entries are sorted in an array, and the list relinked from it.
//
// A singly linked list can move a node only from behind its predecessor,
// which a sorted array does not know. So the fill takes each node off the
// front of the list (where its predecessor is the list's head) into a list
// of its own, one an element, held in a second array in list order; the
// entries carry each node's place there. Once the entries are sorted, each
// node in turn, from the last entry to the first, is spliced from its own
// list (again from behind that list's head) to the front of the list: n
// splices, each O(1), with no walk. Comparisons are all made before the
// first node is relinked back, so if comp or proj throws, the nodes are
// put back in their first order: the list is then as it was (the strong
// guarantee). The design: docs/list-kinds.md.
//
// Memory: per element one empty list (8 bytes for std::forward_list with
// std::allocator) and two entries (the array and the merge buffer; an entry
// is the key, where it is a plain value of at most 16 bytes, or a pointer
// to the element, and a 32-bit place), in one block taken with new
// (std::nothrow). Where it cannot be had, or the list holds 2^32 elements
// or more, tessik::forward_merge_sort sorts the list in place instead.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <tessik/detail/digit_sort.h>
#include <tessik/detail/entry_merge_sort.h>
#include <tessik/detail/relink_sort.h>
#include <tessik/detail/singly_linked.h>
#include <tessik/forward_merge_sort.h>

namespace tessik::detail {

// Entries holding the projected key (a plain value: the element itself,
// where it is a number).
template <class It, class Key, class Comp>
struct forward_keyed_entries {
    struct entry {
        Key key;
        std::uint32_t at;
    };
    static constexpr int kDigits = digit_order<Comp, Key>();
    Comp& comp;
    template <class Proj>
    static entry make(It it, std::uint32_t at, Proj& proj) {
        return {std::invoke(proj, *it), at};
    }
    bool operator()(const entry& a, const entry& b) { return std::invoke(comp, a.key, b.key); }
    static std::uint64_t digits(const entry& e)
        requires(kDigits != 0)
    {
        return digits_of<kDigits>(e.key);
    }
};

// Entries pointing at their elements: each comparison reads two nodes.
template <class It, class Comp, class Proj>
struct forward_pointed_entries {
    using value = std::iter_value_t<It>;
    struct entry {
        const value* elem;
        std::uint32_t at;
    };
    static constexpr int kDigits = 0;
    Comp& comp;
    Proj& proj;
    static entry make(It it, std::uint32_t at, Proj&) { return {std::addressof(*it), at}; }
    bool operator()(const entry& a, const entry& b) {
        return std::invoke(comp, std::invoke(proj, *a.elem), std::invoke(proj, *b.elem));
    }
};

template <class It, class Comp, class Proj>
constexpr bool forward_keeps_keys() {
    using key = projected_key<It, Proj>;
    if constexpr (!plain_key<key, 16> || !std::invocable<Comp&, const key&, const key&>)
        return false;
    else if constexpr (std::is_same_v<Proj, std::identity>)
        return std::is_arithmetic_v<key> || std::is_enum_v<key>;
    else
        return true;
}

// The one-element lists the fill puts the nodes in, and the block that
// holds them with the entries. Whatever happens, the nodes still in their
// own lists go back to the front of the list, in their first order, when
// this is destroyed.
template <class L>
class node_lists {
public:
    node_lists(L& list, L* at) : list_(list), at_(at) {}
    node_lists(const node_lists&) = delete;
    node_lists& operator=(const node_lists&) = delete;
    ~node_lists() {
        for (std::size_t k = held_; k-- > 0;) take(k);
        for (std::size_t k = 0; k < made_; ++k) at_[k].~L();
    }

    // Makes list k and moves the list's first node into it.
    void hold_first() {
        L& own = at_[made_];
        make_empty_like(&own, list_);
        ++made_;
        move_after(own, own.before_begin(), list_, list_.before_begin());
        ++held_;
    }
    // Moves node k back to the front of the list.
    void take(std::size_t k) noexcept {
        L& own = at_[k];
        TESSIK_ASSERT(own.begin() != own.end());  // each node is taken once
        move_after(list_, list_.before_begin(), own, own.before_begin());
    }
    TESSIK_PREFETCHES void prefetch_list([[maybe_unused]] std::size_t k) const {
#if defined(__GNUC__)
        __builtin_prefetch(at_ + k);
#endif
    }
    TESSIK_PREFETCHES void prefetch_node([[maybe_unused]] std::size_t k) const {
#if defined(__GNUC__)
        __builtin_prefetch(std::addressof(*at_[k].begin()), 1);
#endif
    }
    // The nodes are all taken back by the caller.
    void released() { held_ = 0; }

private:
    L& list_;
    L* const at_;
    std::size_t made_ = 0;
    std::size_t held_ = 0;
};

inline constexpr std::size_t round_up_16(std::size_t x) { return (x + 15) & ~std::size_t{15}; }

template <class L, class Entries, class Comp, class Proj>
void relink_singly_linked(L& list, std::size_t n, Entries entries, Proj& proj, Comp& comp) {
    using entry = typename Entries::entry;
    using It = typename L::iterator;
    static_assert(std::is_trivially_copyable_v<entry>);
    static_assert(alignof(entry) <= 16 && alignof(L) <= 16);
    constexpr bool kByDigits = Entries::kDigits != 0;
    constexpr std::size_t kDigitsFrom = 2048;
    const bool byDigits = kByDigits && n >= kDigitsFrom;

    const std::size_t entryBytes = round_up_16(n * sizeof(entry));
    const std::size_t listBytes = round_up_16(n * sizeof(L));
    const std::size_t countBytes = byDigits ? 8 * kDigitSortBuckets * sizeof(std::size_t) : 0;
    const auto block = take_buffer(2 * entryBytes + listBytes + countBytes);
    if (!block) {
        tessik::forward_merge_sort(list, comp, proj);
        return;
    }
    auto* const base = static_cast<unsigned char*>(block.get());
    auto* const a = reinterpret_cast<entry*>(base);
    auto* const buf = reinterpret_cast<entry*>(base + entryBytes);
    node_lists<L> own(list, reinterpret_cast<L*>(base + 2 * entryBytes));

    for (std::size_t k = 0; k < n; ++k) {
        const It it = list.begin();
        TESSIK_ASSERT(it != list.end());
        ::new (a + k) entry(Entries::make(it, static_cast<std::uint32_t>(k), proj));
        own.hold_first();
    }
    TESSIK_ASSERT(list.begin() == list.end());
    if constexpr (kByDigits) {
        if (byDigits) {
            using key = decltype(entry{}.key);
            digit_sort_entries<8 * sizeof(key)>(a, n, buf, reinterpret_cast<std::size_t*>(base + 2 * entryBytes + listBytes),
                                                [](const entry& e) { return Entries::digits(e); });
        }
    }
    if (!byDigits) merge_sort_entries(a, n, buf, entries);

    // From the back, each node to the front; the lists and nodes a few
    // steps ahead are fetched in advance.
    constexpr std::size_t kAhead = 16;
    own.released();
    for (std::size_t i = n; i-- > 0;) {
        if (i >= kAhead) own.prefetch_list(a[i - kAhead].at);
        if (i >= kAhead / 2) own.prefetch_node(a[i - kAhead / 2].at);
        own.take(a[i].at);
    }
}

template <class L, class Comp, class Proj>
void sort_singly_linked(L& list, Comp& comp, Proj& proj) {
    using It = typename L::iterator;
    const auto less = [&](It x, It y) { return std::invoke(comp, std::invoke(proj, *x), std::invoke(proj, *y)); };
    // Input in order costs n - 1 comparisons and this one walk.
    const It end = list.end();
    It prev = list.begin();
    if (prev == end) return;
    std::size_t n = 1;
    It x = std::next(prev);
    for (; x != end && !less(x, prev); prev = x, x = std::next(x)) ++n;
    if (x == end) return;
    for (; x != end; ++x) ++n;
    if (n > std::numeric_limits<std::uint32_t>::max()) {
        tessik::forward_merge_sort(list, comp, proj);
        return;
    }
    if constexpr (forward_keeps_keys<It, Comp, Proj>()) {
        using entries = forward_keyed_entries<It, projected_key<It, Proj>, Comp>;
        relink_singly_linked(list, n, entries{comp}, proj, comp);
    } else {
        using entries = forward_pointed_entries<It, Comp, Proj>;
        relink_singly_linked(list, n, entries{comp, proj}, proj, comp);
    }
}

}  // namespace tessik::detail
