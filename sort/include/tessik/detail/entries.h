#pragma once

// The array's entries: one per element, in one of four layouts, each with
// what the sort's parts need of it (docs/relinking-sort.md, "Entries"):
//
//   entry                   the entry type
//   make(it), node(e)       the entry of a node, and the node of an entry
//   less(a, b)              comp on the projected values (one comparison)
//   fits()                  whether every entry made so far holds its node
//   kPrefetches, kCheap     comparisons read memory outside the array; cost
//                           no more than moves
//   kDigits                 1 or -1 where the key is an integer under
//                           std::less or std::greater (key_digits.h)

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <tessik/detail/config.h>
#include <tessik/detail/key_digits.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

// Entries that are the list's iterators: every comparison reads two nodes.
template <class It, class Comp, class Proj>
struct node_entries {
    using entry = It;
    static constexpr bool kPrefetches = true;  // comparisons read memory outside the array
    static constexpr bool kCheap = false;      // comparisons cost about as much as moves

    Comp& comp;
    Proj& proj;

    // An element that refers to memory of its own (a std::string's
    // characters) is compared there too: once its node has come, that
    // memory is prefetched as well. Only where proj gives a reference, so
    // that reading it copies nothing.
    using projected = std::invoke_result_t<Proj&, std::iter_reference_t<It>>;
    static constexpr bool kDeep = std::is_reference_v<projected> && requires(projected v) {
        { v.data() } -> std::convertible_to<const void*>;
    };

    static constexpr bool fits() { return true; }
    entry make(It it) { return it; }
    static It node(const entry& e) { return e; }
    TESSIK_PREFETCHES static void prefetch(const entry& e) { prefetch_node(e); }
    TESSIK_PREFETCHES void prefetch_deep([[maybe_unused]] const entry& e) {
        if constexpr (kDeep) prefetch_address(std::invoke(proj, *e).data());
    }
    bool less(const entry& a, const entry& b) {
        return std::invoke(comp, std::invoke(proj, *a), std::invoke(proj, *b));
    }
};

// A std::pair of two numbers: kept as a key, with or without a projection,
// as a number is (comparing copies of it is comparing it).
template <class T>
inline constexpr bool is_number_pair = false;
template <class A, class B>
inline constexpr bool is_number_pair<std::pair<A, B>> =
    (std::is_arithmetic_v<A> || std::is_enum_v<A>) && (std::is_arithmetic_v<B> || std::is_enum_v<B>) &&
    sizeof(std::pair<A, B>) <= 16;

// A key as an entry holds it: a pair of numbers as its two numbers, handed
// to comp as a std::pair again. (std::pair's assignment makes it not
// trivially copyable, and an array of such entries would be made whole, its
// iterators nulled first.) A pair of integers of at most 32 bits each under
// std::less or std::greater is held as one number in that order, the first
// one's digits above the second's: comparing two is one comparison of
// numbers, without the branch of std::pair's operator<, and the key has
// digits (kDigits).
template <class Key, class Comp>
struct stored_key {
    using type = Key;
    static constexpr bool kNumber = false;
    static const Key& put(const Key& k) { return k; }
    static const Key& get(const Key& k) { return k; }
};
template <class A, class B, class Comp>
    requires is_number_pair<std::pair<A, B>>
struct stored_key<std::pair<A, B>, Comp> {
    static constexpr int kOrder =
        sizeof(A) <= 4 && sizeof(B) <= 4 ? digit_order<Comp, A>() * (digit_order<Comp, B>() != 0) : 0;
    static constexpr bool kNumber = kOrder != 0 && standard_order<Comp, std::pair<A, B>>() == kOrder;
    struct two {
        A first;
        B second;
    };
    using type = std::conditional_t<kNumber, std::uint64_t, two>;
    static type put(const std::pair<A, B>& k) {
        if constexpr (kNumber)
            return digits_of<kOrder>(k.first) << 32 | digits_of<kOrder>(k.second);
        else
            return {k.first, k.second};
    }
    static std::pair<A, B> get(const two& k) { return {k.first, k.second}; }
};

// Entries that hold the projected key next to the iterator: comparisons read
// only the array.
template <class It, class Key, class Comp, class Proj>
struct keyed_entries {
    using stored = stored_key<Key, Comp>;
    struct entry {
        typename stored::type key;
        It at;
    };
    // A key that refers to memory (a string_view, say) is compared there.
    static constexpr bool kPrefetches = requires(const Key& k) {
        { k.data() } -> std::convertible_to<const void*>;
    };
    static constexpr bool kCheap =
        std::is_arithmetic_v<Key> || std::is_enum_v<Key> || std::is_pointer_v<Key> || is_number_pair<Key>;
    static constexpr int kDigits = stored::kNumber ? 1 : digit_order<Comp, Key>();

    Comp& comp;
    Proj& proj;

    static constexpr bool fits() { return true; }
    entry make(It it) { return entry{stored::put(std::invoke(proj, *it)), it}; }
    static It node(const entry& e) { return e.at; }
    TESSIK_PREFETCHES static void prefetch([[maybe_unused]] const entry& e) {
        if constexpr (kPrefetches) prefetch_address(e.key.data());
    }
    bool less(const entry& a, const entry& b) {
        if constexpr (stored::kNumber) return a.key < b.key;  // comp's order, as numbers
        else {
            const auto& x = stored::get(a.key);  // const lvalues, as comp is promised
            const auto& y = stored::get(b.key);
            return std::invoke(comp, x, y);
        }
    }
};

template <class T>
inline constexpr bool is_std_string = false;
template <class A>
inline constexpr bool is_std_string<std::basic_string<char, std::char_traits<char>, A>> = true;

// A text key the array may hold as a std::string_view: a projection's
// string_view, or a reference to a std::string (whose characters stay put
// while the nodes are relinked). Ordered by std::less or std::greater, in
// any of their forms, it is in the order of its bytes as unsigned char (as
// char_traits<char> compares them), which the string_views' own comparison
// gives: 1 for less, -1 for greater, else 0.
template <class It, class Comp, class Proj>
constexpr int text_order() {
    // The element itself, but for a std::string: its head beside the node
    // made random 16-letter strings 0.60 of the nodes' time at 10^4 and 10^6
    // (shared 24-letter prefixes: 1.00 and 1.07), for 32 bytes in place of 8.
    if constexpr (std::is_same_v<Proj, std::identity> && !is_std_string<std::iter_value_t<It>>) {
        return 0;  // 8 bytes an entry
    } else {
        using result = std::invoke_result_t<Proj&, std::iter_reference_t<It>>;
        using key = std::remove_cvref_t<result>;
        if constexpr (std::is_same_v<key, std::string_view> ||
                      (is_std_string<key> && std::is_lvalue_reference_v<result>))
            return standard_order<Comp, key>();
        else
            return 0;
    }
}

// The first 8 bytes of a text as a number in their order (the missing ones
// as 0): texts whose heads differ are in the order of their heads.
inline std::uint64_t head_of(std::string_view s) {
    unsigned char b[8] = {};
    if (s.size() >= 8) std::memcpy(b, s.data(), 8);
    else if (!s.empty()) std::memcpy(b, s.data(), s.size());
    std::uint64_t h = 0;
    for (unsigned char c : b) h = h << 8 | c;
    return h;
}

// Entries that hold a text key's head beside a view of the key and the
// iterator: comparisons read only the array unless the heads are equal, and
// only then the text (compared whole, as comp would).
template <class It, class Comp, class Proj>
struct headed_entries {
    struct entry {
        std::uint64_t head;
        std::string_view key;
        It at;
    };
    static constexpr bool kPrefetches = true;  // equal heads read the text
    static constexpr bool kCheap = false;
    static constexpr int kOrder = text_order<It, Comp, Proj>();
    static_assert(kOrder != 0);

    Comp& comp;
    Proj& proj;

    static constexpr bool fits() { return true; }
    entry make(It it) {
        const std::string_view k = std::invoke(proj, *it);
        return entry{head_of(k), k, it};
    }
    static It node(const entry& e) { return e.at; }
    TESSIK_PREFETCHES static void prefetch(const entry& e) { prefetch_address(e.key.data()); }
    bool less(const entry& a, const entry& b) {
        if (a.head != b.head) return kOrder > 0 ? a.head < b.head : b.head < a.head;
        return kOrder > 0 ? a.key < b.key : b.key < a.key;
    }
};

// Entries of 8 bytes that hold a small key (at most 4 bytes) and where its
// node is: comparisons read only the array, in half the memory of a key and
// an iterator. Where: the iterator's bytes as a 64-bit number, less the
// first iterator's, in units of 8, which fits in 32 bits for any list whose
// nodes lie within 16 GiB of its first. Whether they do is only known once
// the array is filled: fits() says so, and where it does not, the list (not
// yet touched) is filled again with the list position as where, the nodes
// kept in a table beside the array (index_by): the same entries and the same
// parts, 16 bytes an element.
template <class It, class Key, class Comp, class Proj>
struct packed_entries {
    static_assert(std::is_trivially_copyable_v<It> && std::has_unique_object_representations_v<It> &&
                  sizeof(It) == sizeof(std::uint64_t));
    struct entry {
        Key key;
        std::int32_t at;
    };
    static constexpr bool kPrefetches = false;
    static constexpr bool kCheap = true;
    static constexpr int kDigits = digit_order<Comp, Key>();
    static constexpr unsigned kShift = 3;
    // Positions in the table are kept in 31 bits.
    static constexpr std::size_t kMostIndexed = std::size_t{1} << 31;

    Comp& comp;
    Proj& proj;
    std::uint64_t base;
    std::uint64_t misfit = 0;  // nonzero once an iterator did not fit
    It* table = nullptr;       // the nodes in list order, once index_by() was called

    // The entry of the node at list position i.
    entry make_at(It it, std::size_t i) {
        if (table) [[unlikely]] {
            TESSIK_ASSERT(i < kMostIndexed);
            table[i] = it;
            return entry{std::invoke(proj, *it), static_cast<std::int32_t>(i)};
        }
        return make(it);
    }
    // An entry to compare only: where it is not kept.
    entry make(It it) {
        const std::uint64_t d = std::bit_cast<std::uint64_t>(it) - base;
        const std::int64_t units = static_cast<std::int64_t>(d) >> kShift;
        // Units outside the int32 range leave bits above 32 once offset by 2^31.
        misfit |= (d & ((std::uint64_t{1} << kShift) - 1)) |
                  ((static_cast<std::uint64_t>(units) + (std::uint64_t{1} << 31)) >> 32);
        return entry{std::invoke(proj, *it), static_cast<std::int32_t>(units)};
    }
    It node(const entry& e) const {
        if (table) [[unlikely]]
            return table[static_cast<std::uint32_t>(e.at)];
        return std::bit_cast<It>(base + (static_cast<std::uint64_t>(static_cast<std::int64_t>(e.at)) << kShift));
    }
    bool fits() const { return misfit == 0 || table != nullptr; }
    // From now on entries say where by list position, in t[0, n).
    void index_by(It* t) {
        TESSIK_ASSERT(t != nullptr);
        table = t;
    }
    static void prefetch(const entry&) {}
    bool less(const entry& a, const entry& b) { return std::invoke(comp, a.key, b.key); }
};

// The entry of the node at list position i: the position matters only to
// entries that may keep it (packed_entries, once indexed).
template <class Entries, class It>
typename Entries::entry entry_at(Entries& e, It it, [[maybe_unused]] std::size_t i) {
    if constexpr (requires { e.make_at(it, i); })
        return e.make_at(it, i);
    else
        return e.make(it);
}

template <class It, class Proj>
using projected_key = std::remove_cvref_t<std::invoke_result_t<Proj&, std::iter_reference_t<It>>>;

// comp and proj are also called on const elements (the in-place fallback)
// and on const copies of keys (the keys kept in the array), so both must
// take const arguments: the order the signature asks for on the list's
// elements, asked again on const ones, and on const keys. A comparator on
// non-const references is refused here, where it would otherwise fail deep
// inside the sort.
template <class L, class Comp, class Proj>
concept const_order =
    std::indirect_strict_weak_order<Comp, std::projected<const std::iter_value_t<typename L::iterator>*, Proj>> &&
    std::predicate<Comp&, const projected_key<typename L::iterator, Proj>&,
                   const projected_key<typename L::iterator, Proj>&>;

// A key that can be copied into an entry of raw memory, of at most `most` bytes.
template <class Key, std::size_t most>
inline constexpr bool plain_key =
    std::is_trivially_copyable_v<Key> && std::is_default_constructible_v<Key> && sizeof(Key) <= most;

// A projection's key is kept in the entry when it is a small plain value;
// without a projection, the element itself when it is a number (comparing a
// copy of a number is comparing it), whatever the comparator: a
// std::list<int64_t> or <double> under a lambda sorts as it would with the
// value projected.
template <class It, class Proj>
constexpr bool keep_keys() {
    using key = projected_key<It, Proj>;
    if constexpr (std::is_same_v<Proj, std::identity>)
        return plain_key<key, 16> && (std::is_arithmetic_v<key> || std::is_enum_v<key>);
    else
        return plain_key<key, 16>;
}

// A key of at most 4 bytes goes in an 8-byte entry with where its node is:
// a projected one of any plain type, or without a projection the element
// itself when it is a number (comparing copies of a number is comparing
// it), all when the iterator is a plain 8-byte value without padding
// (std::list's is).
template <class It, class Comp, class Proj>
constexpr bool pack_keys() {
    if constexpr (!std::is_trivially_copyable_v<It> || !std::has_unique_object_representations_v<It> ||
                  sizeof(It) != sizeof(std::uint64_t)) {
        return false;
    } else {
        using key = projected_key<It, Proj>;
        constexpr bool small = plain_key<key, 4> && std::invocable<Comp&, const key&, const key&>;
        if constexpr (std::is_same_v<Proj, std::identity>)
            return small && (std::is_arithmetic_v<key> || std::is_enum_v<key>);
        else
            return small;
    }
}

// The one place an entry layout is chosen, from the element, the
// comparator and the projection (docs/relinking-sort.md, "Entries"):
// - packed: a key of at most 4 bytes and a 32-bit offset to its node;
// - headed: a text under std::less or std::greater, its first 8 bytes
//   beside a view of it and the iterator;
// - keyed: another plain projected key of at most 16 bytes (or a std::pair
//   of numbers, projected or not), and the iterator;
// - nodes: the iterator alone.
enum class entry_layout { packed, headed, keyed, nodes };

template <class It, class Comp, class Proj>
constexpr entry_layout choose_layout() {
    if constexpr (pack_keys<It, Comp, Proj>())
        return entry_layout::packed;
    else if constexpr (text_order<It, Comp, Proj>() != 0)
        return entry_layout::headed;
    else if constexpr (keep_keys<It, Proj>() || is_number_pair<projected_key<It, Proj>>)
        return entry_layout::keyed;
    else
        return entry_layout::nodes;
}

template <class It, class Comp, class Proj, entry_layout = choose_layout<It, Comp, Proj>()>
struct layout_of {
    using type = node_entries<It, Comp, Proj>;
};
template <class It, class Comp, class Proj>
struct layout_of<It, Comp, Proj, entry_layout::packed> {
    using type = packed_entries<It, projected_key<It, Proj>, Comp, Proj>;
};
template <class It, class Comp, class Proj>
struct layout_of<It, Comp, Proj, entry_layout::headed> {
    using type = headed_entries<It, Comp, Proj>;
};
template <class It, class Comp, class Proj>
struct layout_of<It, Comp, Proj, entry_layout::keyed> {
    using type = keyed_entries<It, projected_key<It, Proj>, Comp, Proj>;
};

template <class It, class Comp, class Proj>
using entries_for = typename layout_of<It, Comp, Proj>::type;

// The short path's entries (short_sort.h): the same, but a packed key is
// kept beside its whole iterator, which holds any node wherever it lies.
template <class It, class Comp, class Proj>
using short_entries_for =
    std::conditional_t<choose_layout<It, Comp, Proj>() == entry_layout::packed,
                       keyed_entries<It, projected_key<It, Proj>, Comp, Proj>, entries_for<It, Comp, Proj>>;

// The entries of a list whose first node is at `first`.
template <class Entries, class It, class Comp, class Proj>
Entries make_entries(Comp& comp, Proj& proj, [[maybe_unused]] It first) {
    if constexpr (requires { &Entries::index_by; })
        return Entries{comp, proj, std::bit_cast<std::uint64_t>(first)};
    else
        return Entries{comp, proj};
}

// Whether the sort keeps each key in its array: then the check for order
// projects each node once too, its key held for the next comparison.
template <class It, class Comp, class Proj>
constexpr bool keys_kept() {
    return choose_layout<It, Comp, Proj>() != entry_layout::nodes;
}

}  // namespace tessik::detail
