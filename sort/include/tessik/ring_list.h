#pragma once

// tessik::ring_list: a C-style circular doubly linked list (a `list_head`
// struct with next and prev pointers, embedded in each element, and one
// head link that is no element) seen as a tessik::splice_list, so that
// every sort here takes it:
//
//   struct list_head { list_head *next, *prev; };
//   tessik::ring_list<list_head> ring(head);          // &list_head::next, ::prev
//   tessik::sort(ring, std::less<>{}, key_of_link);   // key_of_link(const list_head&)
//
// The elements the sorts see are the links; the key is reached through the
// projection, a callback from a link to its element's key (a container_of,
// see the README). Other member names: ring_list<link, &link::fwd, &link::back>.
// The view owns nothing and counts nothing: the sorts count the ring with
// one walk. Nodes are relinked only; the head stays where it is.

#include <cstddef>
#include <iterator>

namespace tessik {

template <class Link, Link* Link::*Next = &Link::next, Link* Link::*Prev = &Link::prev>
class ring_list {
public:
    class iterator {
    public:
        using iterator_concept = std::bidirectional_iterator_tag;
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Link;
        using difference_type = std::ptrdiff_t;
        using reference = Link&;
        using pointer = Link*;

        iterator() = default;
        explicit iterator(Link* at) : at_(at) {}
        Link& operator*() const { return *at_; }
        Link* operator->() const { return at_; }
        iterator& operator++() {
            at_ = at_->*Next;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        iterator& operator--() {
            at_ = at_->*Prev;
            return *this;
        }
        iterator operator--(int) {
            iterator was = *this;
            --*this;
            return was;
        }
        friend bool operator==(iterator a, iterator b) { return a.at_ == b.at_; }
        Link* link() const { return at_; }

    private:
        Link* at_ = nullptr;
    };

    explicit ring_list(Link& head) : head_(&head) {}

    iterator begin() const { return iterator(head_->*Next); }
    iterator end() const { return iterator(head_); }
    bool empty() const { return head_->*Next == head_; }
    // The iterator of a link in the ring (as Boost.Intrusive's lists have:
    // the pooled sort makes iterators from addresses).
    iterator iterator_to(Link& link) const { return iterator(&link); }

    // Moves [first, last) of this ring in front of pos (not inside it).
    void splice(iterator pos, ring_list&, iterator first, iterator last) noexcept {
        if (first == last || pos == last) return;
        Link* const f = first.link();
        Link* const l = last.link()->*Prev;
        Link* const p = pos.link();
        (f->*Prev)->*Next = last.link();
        last.link()->*Prev = f->*Prev;
        Link* const b = p->*Prev;
        b->*Next = f;
        f->*Prev = b;
        l->*Next = p;
        p->*Prev = l;
    }
    // Moves the node at `it` in front of pos.
    void splice(iterator pos, ring_list& self, iterator it) noexcept {
        splice(pos, self, it, std::next(it));
    }

private:
    Link* head_;
};

}  // namespace tessik
