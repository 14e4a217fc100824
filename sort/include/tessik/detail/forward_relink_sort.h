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
// splices, each O(1), with no walk. A list whose first pair descends is
// first turned round in place as far as it descends (ties keep their
// order: see turn_descent), which sorts a list wholly descending with one
// walk, n - 1 comparisons (two a tie) and no array. Comparisons are all
// made before the first node is relinked back from the array, so if comp
// or proj throws, the nodes are put back in their first order: the list is
// then as it was, but for such a descent at its front, turned round (and
// so in order). The design: docs/list-kinds.md.
//
// The fill is the walk that counts the list: the one-node lists and their
// entries go into chunks taken as it goes, each twice as long as the one
// before; the entries are then copied into one array.
//
// Memory, per element: one empty list (8 bytes for std::forward_list with
// std::allocator) and three entries (in the chunks, the array and the
// merge buffer; an entry is the key, where it is a plain value of at most
// 16 bytes, or a pointer to the element, and a 32-bit place), all taken
// with new (std::nothrow): 32 bytes for int32 elements. Where any of it
// cannot be had, or the list holds 2^32 elements or more, the list is put
// back as it was and tessik::forward_merge_sort sorts it in place instead.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <tessik/detail/array_sort.h>
#include <tessik/detail/drop_merge.h>
#include <tessik/detail/buffer.h>
#include <tessik/detail/config.h>
#include <tessik/detail/entries.h>
#include <tessik/detail/forward_drop_merge.h>
#include <tessik/detail/key_digits.h>
#include <tessik/detail/list_drop_merge.h>
#include <tessik/detail/prefetch.h>
#include <tessik/detail/radix_sort.h>
#include <tessik/detail/singly_linked.h>
#include <tessik/forward_merge_sort.h>

namespace tessik::detail {

// Entries holding the projected key (a plain value: the element itself,
// where it is a number), and the node's place in the fill: comparisons
// read only the array. In the form the array's sorts take (entries.h).
template <class It, class Key, class Comp>
struct forward_keyed_entries {
    struct entry {
        Key key;
        std::uint32_t at;
    };
    static constexpr bool kPrefetches = false;
    static constexpr bool kCheap = std::is_arithmetic_v<Key> || std::is_enum_v<Key> || std::is_pointer_v<Key>;
    static constexpr int kDigits = digit_order<Comp, Key>();
    Comp& comp;
    template <class Proj>
    static entry make(It it, std::uint32_t at, Proj& proj) {
        return {std::invoke(proj, *it), at};
    }
    bool less(const entry& a, const entry& b) { return std::invoke(comp, a.key, b.key); }
};

// Entries pointing at their elements: each comparison reads two nodes,
// prefetched as the array's sorts go.
template <class It, class Comp, class Proj>
struct forward_pointed_entries {
    using value = std::iter_value_t<It>;
    struct entry {
        const value* elem;
        std::uint32_t at;
    };
    static constexpr bool kPrefetches = true;
    static constexpr bool kCheap = false;
    static constexpr int kDigits = 0;
    Comp& comp;
    Proj& proj;
    static entry make(It it, std::uint32_t at, Proj&) { return {std::addressof(*it), at}; }
    TESSIK_PREFETCHES static void prefetch(const entry& e) { prefetch_address(e.elem); }
    bool less(const entry& a, const entry& b) {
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

inline constexpr std::size_t round_up_16(std::size_t x) { return (x + 15) & ~std::size_t{15}; }

// The one-element lists the fill puts the nodes in, with the entries
// beside them, in chunks taken as the fill goes (so that the fill is the
// only walk: the length is known only at its end), each twice as long as
// the one before, from 4,096: at most 21 for 2^32 nodes, the large ones
// backed by huge pages (take_raw), and only the pages the fill reaches
// touched. Whatever happens, the nodes still in their own lists go back to
// the front of the list, in their first order, when this is destroyed.
template <class L, class entry, class Entries>
class node_lists {
public:
    using entry_type = entry;
    static std::uint64_t digits(const entry& e) { return tessik::detail::digits<Entries>(e); }

    explicit node_lists(L& list) : list_(list) {}
    node_lists(const node_lists&) = delete;
    node_lists& operator=(const node_lists&) = delete;
    ~node_lists() {
        for (std::size_t k = held_; k-- > 0;) take(k);
        for (std::size_t k = 0; k < made_; ++k) at(k).~L();
    }

    // Moves the list's first node, with its entry, into list k = size();
    // false, with nothing moved, where no room can be had.
    bool hold_first(const entry& e) {
        if (made_ == room_ && !grow()) return false;
        const place p = where(made_);
        L& own = lists(p.chunk)[p.at];
        make_empty_like(&own, list_);
        entries(p.chunk)[p.at] = e;
        ++made_;
        move_after(own, own.before_begin(), list_, list_.before_begin());
        ++held_;
        return true;
    }
    std::size_t size() const { return made_; }
    // Copies the entries, in list order, to a[0, size()).
    void copy_entries(entry* a) const {
        for (unsigned c = 0; c < chunks_; ++c) {
            const std::size_t from = start(c);
            const std::size_t m = std::min(length(c), made_ - from);
            std::copy(entries(c), entries(c) + m, a + from);
        }
    }
    // Calls f(entry) for each entry, in list order.
    template <class F>
    void for_each_entry(F f) const {
        for (unsigned c = 0; c < chunks_; ++c) {
            const std::size_t m = std::min(length(c), made_ - start(c));
            for (std::size_t i = 0; i < m; ++i) f(entries(c)[i]);
        }
    }
    // Moves node k back into the list, just after pos (its front by default).
    void take(std::size_t k) noexcept { take_after(k, list_.before_begin()); }
    void take_after(std::size_t k, typename L::iterator pos) noexcept {
        L& own = at(k);
        TESSIK_ASSERT(own.begin() != own.end());  // each node is taken once
        move_after(list_, pos, own, own.before_begin());
    }
    typename L::iterator first_of(std::size_t k) const { return at(k).begin(); }
    TESSIK_PREFETCHES void prefetch_list([[maybe_unused]] std::size_t k) const {
#if defined(__GNUC__)
        __builtin_prefetch(&at(k));
#endif
    }
    TESSIK_PREFETCHES void prefetch_node([[maybe_unused]] std::size_t k) const {
#if defined(__GNUC__)
        __builtin_prefetch(std::addressof(*at(k).begin()), 1);
#endif
    }
    // The nodes are all taken back by the caller.
    void released() { held_ = 0; }

private:
    static constexpr unsigned kFirstBits = 12;
    static constexpr unsigned kMostChunks = 21;
    struct place {
        unsigned chunk;
        std::size_t at;
    };
    static std::size_t length(unsigned c) { return std::size_t{1} << (kFirstBits + c); }
    static std::size_t start(unsigned c) { return ((std::size_t{1} << c) - 1) << kFirstBits; }
    static place where(std::size_t k) {
        const auto c = static_cast<unsigned>(std::bit_width((k >> kFirstBits) + 1)) - 1;
        return {c, k - start(c)};
    }
    static std::size_t entry_bytes(unsigned c) { return round_up_16(length(c) * sizeof(entry)); }
    entry* entries(unsigned c) const { return static_cast<entry*>(chunk_[c].get()); }
    L* lists(unsigned c) const {
        return reinterpret_cast<L*>(static_cast<unsigned char*>(chunk_[c].get()) + entry_bytes(c));
    }
    L& at(std::size_t k) const {
        const place p = where(k);
        return lists(p.chunk)[p.at];
    }

    bool grow() {
        if (chunks_ == kMostChunks) return false;
        auto c = take_raw(entry_bytes(chunks_) + length(chunks_) * sizeof(L), true);
        if (!c) return false;
        chunk_[chunks_] = std::move(c);
        room_ += length(chunks_++);
        return true;
    }

    L& list_;
    raw_memory chunk_[kMostChunks];
    unsigned chunks_ = 0;
    std::size_t room_ = 0;
    std::size_t made_ = 0;
    std::size_t held_ = 0;
};

// Integer keys that span at most this many values (few distinct ones) are
// not sorted in the array: each node, in list order, goes behind the last
// node placed with a key not after its own, which sorts the list stably in
// one pass without a comparison (the tails, one per value, stay in cache).
inline constexpr std::size_t kKeySpan = 2048;
inline constexpr std::size_t kSpliceByKeyFrom = 8192;  // shorter lists are sorted in the array

// All nodes held in `own`, none in the list: relinks them by key and says
// so, or does nothing and returns false where the keys span more values.
template <class L, class Own>
bool splice_by_key(L& list, Own& own, [[maybe_unused]] std::size_t n) {
    using entry = typename Own::entry_type;
    using It = typename L::iterator;
    std::uint64_t lo = ~std::uint64_t{0}, hi = 0;
    own.for_each_entry([&](const entry& e) {
        const std::uint64_t d = Own::digits(e);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    });
    if (hi - lo >= kKeySpan) return false;
    It tail[kKeySpan];
    std::uint64_t present[kKeySpan / 64] = {};
    own.released();
    std::size_t k = 0;
    own.for_each_entry([&](const entry& e) {
        const std::size_t d = static_cast<std::size_t>(Own::digits(e) - lo);
        // The greatest key placed that is not after d: its last node.
        std::size_t w = d / 64;
        std::uint64_t bits = present[w] & (~std::uint64_t{0} >> (63 - d % 64));
        while (bits == 0 && w > 0) bits = present[--w];
        const It pos = bits ? tail[w * 64 + (63 - static_cast<std::size_t>(std::countl_zero(bits)))]
                            : list.before_begin();
        const It node = own.first_of(k);
        own.take_after(k++, pos);
        tail[d] = node;
        present[d / 64] |= std::uint64_t{1} << (d % 64);
    });
    TESSIK_ASSERT(k == n);
    return true;
}

// The same, with the nodes in place, for a list whose nodes lie close
// together, in one walk: each node in turn is taken from just behind the
// sorted front of the list and spliced behind the last one of a key not
// after its own. The keys must lie within kKeySpan values around the first
// one: at the first that does not, or where the nodes are seen to lie far
// apart, the walk stops, the list's front sorted and the rest as it was,
// which a stable sort of the whole then sorts as it would have sorted the
// list (returns false). No fill, no one-node lists, no comparison; proj,
// called while relinking, must not throw.
template <class L, class Entries, class Proj>
bool splice_by_key_in_place(L& list, Proj& proj) {
    using It = typename L::iterator;
    const It end = list.end();
    const auto key = [&](It it) { return digits<Entries>(Entries::make(it, 0, proj)); };
    const auto address = [](It it) { return reinterpret_cast<std::uintptr_t>(std::addressof(*it)); };
    if (list.begin() == end) return true;
    const std::uint64_t first = key(list.begin());
    const std::uint64_t lo = first >= kKeySpan / 2 ? first - kKeySpan / 2 : 0;
    It tail[kKeySpan];
    std::uint64_t present[kKeySpan / 64] = {};
    It sortedLast = list.before_begin();  // the front of the list, [begin, sortedLast], is sorted
    std::size_t n = 0, farSteps = 0;
    std::uintptr_t last = address(list.begin());
    for (It x = list.begin(); x != end; x = std::next(sortedLast), ++n) {
        const std::uint64_t k = key(x);
        if (k < lo || k - lo >= kKeySpan) return false;
        const std::uintptr_t a = address(x);
        farSteps += static_cast<std::size_t>((a > last ? a - last : last - a) > kForwardNearBytes);
        last = a;
        if (n == 256 && farSteps * 8 > n) return false;
        const std::size_t d = static_cast<std::size_t>(k - lo);
        std::size_t w = d / 64;
        std::uint64_t bits = present[w] & (~std::uint64_t{0} >> (63 - d % 64));
        while (bits == 0 && w > 0) bits = present[--w];
        const It pos = bits ? tail[w * 64 + (63 - static_cast<std::size_t>(std::countl_zero(bits)))]
                            : list.before_begin();
        if (pos == sortedLast) sortedLast = x;  // after every key placed: it stays where it is
        else move_after(list, pos, list, sortedLast);
        tail[d] = x;
        present[d / 64] |= std::uint64_t{1} << (d % 64);
    }
    return true;
}

// Sorts d[0, m) with buf holding m, by the array's parts: the first run
// taken; a list nearly in order drop-merged (drop_merge.h); integer keys
// whose runs are many and overlap sorted by digits (radix_sort.h); else the
// runs merged by powersort (array_sort.h). Returns the entries of buf used.
template <class Entries>
std::size_t sort_entries(run_sorter<Entries>& sorter, typename Entries::entry* d, std::size_t m,
                         typename Entries::entry* buf, bool mayDropMerge) {
    using entry = typename Entries::entry;
    if (m < 2) return 0;
    std::size_t first = sorter.take_run(d, m);
    if (first == m) return 0;
    std::size_t used = 0;
    if (mayDropMerge && m >= kDropMergeFrom) {
        const drop_merged dm = drop_merge(sorter, d, first, m, buf, [&](entry* p, std::size_t k, entry* spare) {
            return sort_entries(sorter, p, k, spare, false);
        });
        used = dm.used;
        first = dm.sorted;
        if (first == m) return used;
    }
    if constexpr (Entries::kDigits != 0)
        if (m >= kRadixFrom)
            if (const auto plan = plan_radix<Entries>(d, first, m)) {
                lsd_radix_sort<Entries>(d, m, buf, *plan);
                return std::max(used, m);
            }
    return std::max(used, sorter.sort_runs(d, first, m, buf));
}

// The list, from its first node out of order on: fills, sorts and relinks.
// Returns false, with the list as it was, where the memory cannot be had.
template <class L, class Entries, class Proj>
bool relink_singly_linked(L& list, Entries entries, Proj& proj) {
    using entry = typename Entries::entry;
    using It = typename L::iterator;
    static_assert(std::is_trivially_copyable_v<entry>);
    static_assert(alignof(entry) <= 16 && alignof(L) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    node_lists<L, entry, Entries> own(list);
    for (It it = list.begin(); it != list.end(); it = list.begin()) {
        if (own.size() > std::numeric_limits<std::uint32_t>::max()) return false;
        if (!own.hold_first(Entries::make(it, static_cast<std::uint32_t>(own.size()), proj))) return false;
    }
    const std::size_t n = own.size();

    constexpr bool kByDigits = Entries::kDigits != 0;
    if constexpr (kByDigits)
        if (n >= kSpliceByKeyFrom && splice_by_key(list, own, n)) return true;

    // The array and a buffer as long, for the array's sorts (array_sort.h,
    // radix_sort.h): its runs merged by powersort, or integer keys whose
    // runs are many and overlap sorted by their digits.
    // The sorts may work in either half: both are their bounds.
    const auto block = take_raw(2 * n * sizeof(entry), true);
    if (!block) return false;
    auto* const a = static_cast<entry*>(block.get());
    auto* const buf = a + n;
    own.copy_entries(a);
    run_sorter<Entries> sorter(entries, a, buf + n);
    sort_entries(sorter, a, n, buf, true);

    // From the back, each node to the front; the lists and nodes a few
    // steps ahead are fetched in advance.
    constexpr std::size_t kAhead = 16;
    own.released();
    for (std::size_t i = n; i-- > 0;) {
        if (i >= kAhead) own.prefetch_list(a[i - kAhead].at);
        if (i >= kAhead / 2) own.prefetch_node(a[i - kAhead / 2].at);
        own.take(a[i].at);
    }
    return true;
}

template <class L, class Comp, class Proj>
bool drop_merge_on_list(L& list, Comp& comp, Proj& proj) {
    if constexpr (views_after<L>) {
        using view = splice_after_view<L>;
        using It = typename view::iterator;
        view v(list);
        const auto pass = [&](auto e) {
            using entries = decltype(e);
            return forward_drop_merge(v, e, proj, [&](typename entries::entry* d, std::size_t m, typename entries::entry* buf) {
                run_sorter<entries> sorter(e, d, buf + m);
                sort_entries(sorter, d, m, buf, true);
            });
        };
        if constexpr (forward_keeps_keys<It, Comp, Proj>())
            return pass(forward_keyed_entries<It, projected_key<It, Proj>, Comp>{comp});
        else
            return pass(forward_pointed_entries<It, Comp, Proj>{comp, proj});
    } else {
        return false;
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
    It x = std::next(prev);
    std::size_t steps = 0;
    for (; x != end && !less(x, prev); prev = x, x = std::next(x)) ++steps;
    if (x == end) return;
    // A descent at the front is turned round in place as it is walked: a
    // list wholly descending is then sorted without the array. Where comp
    // and proj cannot throw, it may open with a block of equal keys (one
    // comparison more tells): descending keys drawn from fewer values than
    // the list is long (10^7 from 10^6) otherwise went the whole way
    // through the array, 0.54 of forward_list::sort where a descent costs
    // 0.06. (A throw leaves a list that opens with a tie as it was.)
    using value = std::iter_value_t<It>;
    using key_ref = std::invoke_result_t<Proj&, const value&>;
    constexpr bool kNothrowOrder =
        std::is_nothrow_invocable_v<Proj&, const value&> && std::is_nothrow_invocable_v<Comp&, key_ref, key_ref>;
    if (prev == list.begin() || (kNothrowOrder && !less(list.begin(), prev))) {
        const turned t = turn_descent(list, list.before_begin(), less, prev, steps + 1);
        if (std::next(t.last) == end) return;
    }
    // Few distinct integer keys, nodes close together: spliced by key in place.
    if constexpr (forward_keeps_keys<It, Comp, Proj>()) {
        using entries = forward_keyed_entries<It, projected_key<It, Proj>, Comp>;
        if constexpr (entries::kDigits != 0 && std::is_nothrow_invocable_v<Proj&, const value&>)
            if (splice_by_key_in_place<L, entries>(list, proj)) return;
    }
    // Nearly in order, nodes close together: two walks and a short array.
    const auto nearly_in_order = [&](auto e) {
        using entries = decltype(e);
        return forward_drop_merge(list, e, proj, [&](typename entries::entry* d, std::size_t m, typename entries::entry* buf) {
            run_sorter<entries> sorter(e, d, buf + m);
            sort_entries(sorter, d, m, buf, true);
        });
    };
    bool done;
    if constexpr (forward_keeps_keys<It, Comp, Proj>()) {
        using entries = forward_keyed_entries<It, projected_key<It, Proj>, Comp>;
        done = nearly_in_order(entries{comp}) || relink_singly_linked(list, entries{comp}, proj);
    } else {
        using entries = forward_pointed_entries<It, Comp, Proj>;
        done = nearly_in_order(entries{comp, proj}) || relink_singly_linked(list, entries{comp, proj}, proj);
    }
    if (!done) tessik::forward_merge_sort(list, comp, proj);
}

}  // namespace tessik::detail
