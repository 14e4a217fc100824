#pragma once

// Singly linked lists as the sorts see them: std::forward_list, Boost's
// intrusive slist, or any list with forward iterators, before_begin() and
// splice_after(pos, self, before) (moves the node after `before` to just
// after `pos`, in constant time). That one splice is the only relinking the
// sorts do on such a list: the range forms differ between libraries
// (std::forward_list's excludes its last iterator, Boost's includes it and
// counts the range), and a node's predecessor is always at hand where the
// sorts move it. See docs/list-kinds.md.

#include <concepts>
#include <iterator>
#include <memory>
#include <type_traits>

namespace tessik {

template <class L>
concept splice_after_list = requires(L& list, typename L::iterator it) {
    requires std::forward_iterator<typename L::iterator>;
    { list.before_begin() } -> std::convertible_to<typename L::iterator>;
    { list.begin() } -> std::same_as<typename L::iterator>;
    { list.end() } -> std::same_as<typename L::iterator>;
    list.splice_after(it, list, it);
};

namespace detail {

// Moves the node after `before` (of `from`) to just after `pos` (of `to`).
template <class L>
void move_after(L& to, typename L::iterator pos, L& from, typename L::iterator before) noexcept {
    to.splice_after(pos, from, before);
}

// An empty list to hold nodes for a while: made with the list's allocator
// where it has one (splicing between lists needs equal allocators).
template <class L>
concept has_allocator = requires(const L& list) { L(list.get_allocator()); };

template <class L>
void make_empty_like(void* at, const L& list) {
    if constexpr (has_allocator<L>) ::new (at) L(list.get_allocator());
    else ::new (at) L();
}

}  // namespace detail
}  // namespace tessik
