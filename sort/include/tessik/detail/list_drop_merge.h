#pragma once

// Drop-merge on a doubly linked list whose nodes lie close together, by
// the singly linked list's own pass (forward_drop_merge.h), seen through
// a view that offers before_begin() and splice_after(). Where the nodes lie
// in memory order and only a few are out of place, the two walks of that
// pass and an array as long as those few cost less than the fill, the
// array's sort in parts and the final merge of the parts with the
// relinking of every node (docs/list-kinds.md, "Intrusive lists").
//
// Only lists that own no allocator and make an empty list by default
// (Boost.Intrusive's list): the pass holds each taken node in an empty
// list of its own, made by the view, and splicing needs equal allocators.

#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>

#include <tessik/detail/config.h>
#include <tessik/detail/singly_linked.h>

namespace tessik::detail {

// A splice_list seen as a singly linked one: its own (the caller's list,
// or one it makes, empty), with a flag iterator for before_begin(). The
// iterator holds the element's address and the list (the pass keeps its
// iterators in raw memory, and Boost's are not trivially copyable), and
// finds the list's own iterator by iterator_to. Not copied nor moved: the
// pass makes each in place.
template <class L>
class splice_after_view {
public:
    using base = typename L::iterator;
    using value = std::iter_value_t<base>;
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = value;
        using difference_type = std::ptrdiff_t;
        using reference = value&;
        iterator() = default;
        iterator(value* at, L* owner, bool head) : at_(at), owner_(owner), head_(head) {}
        reference operator*() const { return *at_; }
        iterator& operator++() {
            at_ = head_ ? first(owner_) : next_of(owner_, owner_->iterator_to(*at_));
            head_ = false;
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++*this;
            return t;
        }
        friend bool operator==(const iterator& a, const iterator& b) {
            return a.head_ == b.head_ && (a.head_ || a.at_ == b.at_);
        }
        // The list's iterator where the node after this one goes.
        base after() const { return head_ ? owner_->begin() : std::next(owner_->iterator_to(*at_)); }

    private:
        value* at_ = nullptr;  // null: end()
        L* owner_ = nullptr;
        bool head_ = false;
    };

    explicit splice_after_view(L& list) : list_(&list) {}
    splice_after_view() : list_(&own_) {}
    splice_after_view(const splice_after_view&) = delete;
    splice_after_view& operator=(const splice_after_view&) = delete;

    iterator before_begin() { return {nullptr, list_, true}; }
    iterator begin() { return {first(list_), list_, false}; }
    iterator end() { return {nullptr, list_, false}; }
    // Moves the node after `before` (of from) to just after pos.
    void splice_after(iterator pos, splice_after_view& from, iterator before) {
        const base node = before.after();
        TESSIK_ASSERT(node != from.list_->end());
        const base at = pos.after();
        if (at == node) return;  // it is already there
        list_->splice(at, *from.list_, node);
    }

private:
    static value* first(L* list) { return list->begin() == list->end() ? nullptr : std::addressof(*list->begin()); }
    static value* next_of(L* list, base it) {
        ++it;
        return it == list->end() ? nullptr : std::addressof(*it);
    }
    L own_;
    L* list_;
};

template <class L>
concept views_after = std::default_initializable<L> && !has_allocator<L> &&
                      requires(L& list, std::iter_value_t<typename L::iterator>& v) {
                          { list.iterator_to(v) } -> std::same_as<typename L::iterator>;
                      };

}  // namespace tessik::detail
