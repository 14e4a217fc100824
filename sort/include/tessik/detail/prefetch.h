#pragma once

// Prefetching: every pass of the relinking sort knows from its array which
// nodes (or which texts) it reads next, and asks for them a fixed distance
// ahead (docs/relinking-sort.md, "Prefetching"). The in-place sorts prefetch
// nodes through the same helper.

#include <algorithm>
#include <cstddef>
#include <memory>

#include <tessik/detail/config.h>

namespace tessik::detail {

// The memory at p is asked for; it is never read through.
TESSIK_PREFETCHES void prefetch_address([[maybe_unused]] const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#endif
}

// The node an iterator points at (one that holds an element).
template <class It>
TESSIK_PREFETCHES void prefetch_node(It it) {
    prefetch_address(std::addressof(*it));
}

// Entries of a layout whose comparisons read memory outside the array
// (Entries::kPrefetches): what an entry's comparison will read; and, where
// the element refers to memory of its own (Entries::kDeep), that too.
template <class Entries>
inline constexpr bool deep_entries = requires { requires Entries::kDeep; };

template <class Entries, class entry>
TESSIK_PREFETCHES void prefetch_entry(const entry& x) {
    if constexpr (Entries::kPrefetches) Entries::prefetch(x);
}

template <class Entries, class entry>
TESSIK_PREFETCHES void prefetch_deep([[maybe_unused]] Entries& e, [[maybe_unused]] const entry& x) {
    if constexpr (deep_entries<Entries>) e.prefetch_deep(x);
}

// A run jumped past what was prefetched of it (a search ahead has just read
// its entry at `from`): the next `ahead - 1` after it are prefetched, as far
// as the run goes; going back, the `ahead - 1` before to[-1].
template <class Entries, class entry>
TESSIK_PREFETCHES void prefetch_run(const entry* from, const entry* to, std::size_t ahead) {
    if constexpr (Entries::kPrefetches) {
        const std::size_t most = std::min(ahead, static_cast<std::size_t>(to - from));
        for (std::size_t i = 1; i < most; ++i) Entries::prefetch(from[i]);
    }
}
template <class Entries, class entry>
TESSIK_PREFETCHES void prefetch_run_back(const entry* from, const entry* to, std::size_t ahead) {
    if constexpr (Entries::kPrefetches) {
        const std::size_t most = std::min(ahead, static_cast<std::size_t>(to - from));
        for (std::size_t i = 2; i <= most; ++i) Entries::prefetch(to[-static_cast<std::ptrdiff_t>(i)]);
    }
}

// A walk towards the back of the array [first, last) is about to reach p
// (which may lie past last): its entry is prefetched, and what the element
// half as far ahead refers to.
template <class Entries, class entry>
TESSIK_PREFETCHES void prefetch_ahead([[maybe_unused]] Entries& e, const entry* p, const entry* first,
                                      const entry* last, std::size_t ahead) {
    if constexpr (Entries::kPrefetches)
        if (p < last) Entries::prefetch(*p);
    if constexpr (deep_entries<Entries>) {
        const auto i = static_cast<std::size_t>(p - first);
        if (i >= ahead / 2 && i - ahead / 2 < static_cast<std::size_t>(last - first)) e.prefetch_deep(first[i - ahead / 2]);
    }
}

// The same for a walk towards the front (p within the array, with half of
// `ahead` entries after it): what the element refers to is fetched half as
// far ahead of the walk, so behind p.
template <class Entries, class entry>
TESSIK_PREFETCHES void prefetch_behind([[maybe_unused]] Entries& e, const entry* p, std::size_t ahead) {
    if constexpr (Entries::kPrefetches) Entries::prefetch(*p);
    if constexpr (deep_entries<Entries>) e.prefetch_deep(p[ahead / 2]);
}

}  // namespace tessik::detail
