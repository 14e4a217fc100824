#pragma once

// What the relinking sort does to a list: move one node, and count it.

#include <concepts>
#include <cstddef>
#include <iterator>
#include <list>

namespace tessik::detail {

// Moves the node at `it` in front of `pos` within the list.
template <class L>
void relink_before(L& list, typename L::iterator pos, typename L::iterator it) {
    if constexpr (requires { list.splice(pos, list, it); })
        list.splice(pos, list, it);
    else
        list.splice(pos, list, it, std::next(it));
}

template <class L>
inline constexpr bool is_std_list = false;
template <class T, class A>
inline constexpr bool is_std_list<std::list<T, A>> = true;

// A list that says it keeps its size as it goes (Boost.Intrusive's lists
// with constant_time_size, the default) is trusted as std::list is.
template <class L>
concept keeps_size = requires(L& list) {
    requires bool(L::constant_time_size);
    { list.size() } -> std::convertible_to<std::size_t>;
};

// The array is sized by the count, so a size() that may be wrong is not
// trusted: only std::list's is taken (and that of a list that keeps its
// size, above), other lists are counted.
template <class L>
std::size_t counted_size(L& list) {
    if constexpr (is_std_list<L> || keeps_size<L>)
        return list.size();
    else
        return static_cast<std::size_t>(std::distance(list.begin(), list.end()));
}

}  // namespace tessik::detail
