#pragma once

// The pooled sort's array entries and where a node lies in its pool
// (docs/list-kinds.md, "Nodes in one array"). A kept key goes beside the
// node's 32-bit place in the pool (8 bytes for a key of at most 4), so that
// comparisons read only the array; any other element is compared in its
// node, the entry the list's iterator, as in the relinking sort.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>

#include <tessik/detail/entries.h>
#include <tessik/detail/key_digits.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

// The pool: `count` objects of T from `base`, each holding one of the
// list's values (V: the element itself, or its link) `off` bytes in.
template <class T, class V>
struct pool_geometry {
    std::uintptr_t base;
    std::size_t count;
    std::uintptr_t off;

    // The place of the object holding v, or count where v is not at a
    // value's place in the pool. One subtraction, a division by a constant
    // and a comparison: cheap enough to check every node.
    std::size_t index_of(const V* v) const {
        const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(v) - base - off;  // wraps below the pool
        const std::size_t i = static_cast<std::size_t>(d / sizeof(T));
        return i < count && d % sizeof(T) == 0 ? i : count;
    }
    V* at(std::size_t i) const { return reinterpret_cast<V*>(base + i * sizeof(T) + off); }
};

// A kept key and the node's place in the pool.
template <class It, class Key, class Comp, class Proj>
struct pool_keyed_entries {
    struct entry {
        Key key;
        std::uint32_t at;
    };
    static constexpr bool kPrefetches = requires(const Key& k) {
        { k.data() } -> std::convertible_to<const void*>;
    };
    static constexpr bool kCheap = std::is_arithmetic_v<Key> || std::is_enum_v<Key> || std::is_pointer_v<Key>;
    static constexpr int kDigits = digit_order<Comp, Key>();
    static constexpr bool kInNodes = false;

    Comp& comp;
    Proj& proj;

    static constexpr bool fits() { return true; }
    entry make(It it, std::size_t at) { return entry{std::invoke(proj, *it), static_cast<std::uint32_t>(at)}; }
    template <class Geometry>
    static auto* value(const entry& e, const Geometry& g) {
        return g.at(e.at);
    }
    template <class Geometry>
    static std::uint32_t place(const entry& e, const Geometry&) {
        return e.at;
    }
    TESSIK_PREFETCHES static void prefetch([[maybe_unused]] const entry& e) {
        if constexpr (kPrefetches) prefetch_address(e.key.data());
    }
    bool less(const entry& a, const entry& b) { return std::invoke(comp, a.key, b.key); }
};

// The iterator alone: comparisons read the nodes.
template <class It, class Comp, class Proj>
struct pool_node_entries : node_entries<It, Comp, Proj> {
    using entry = It;
    static constexpr bool kInNodes = true;
    entry make(It it, std::size_t) { return it; }
    template <class Geometry>
    static auto* value(const entry& e, const Geometry&) {
        return std::addressof(*e);
    }
    template <class Geometry>
    static std::uint32_t place(const entry& e, const Geometry& g) {
        return static_cast<std::uint32_t>(g.index_of(std::addressof(*e)));
    }
};

template <class It, class Comp, class Proj>
using pool_entries_for =
    std::conditional_t<keep_keys<It, Proj>(), pool_keyed_entries<It, projected_key<It, Proj>, Comp, Proj>,
                       pool_node_entries<It, Comp, Proj>>;

template <class Entries, class Comp, class Proj>
Entries make_pool_entries(Comp& comp, Proj& proj) {
    if constexpr (Entries::kInNodes) return Entries{{comp, proj}};
    else return Entries{comp, proj};
}

}  // namespace tessik::detail
