#pragma once

// The lines of tessik sort as a list the library sorts by relinking: one
// node per line in one array (node i is line i), linked by 32-bit offsets to
// its neighbours, with the line's first key cached beside the links. No
// allocation per line, 16 bytes a node, and an iterator that is one pointer,
// so the sort's array holds (key, iterator) in 16 bytes.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace tessik::cli {

struct RecordNode {
    int32_t prev = 0, next = 0;  // offsets, in nodes, to the neighbours
    int64_t key = 0;             // the first key, where it is a number
};

// A circular list through a sentinel node; several lists may share one array.
class RecordList {
public:
    class iterator {
    public:
        using iterator_concept = std::bidirectional_iterator_tag;
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = RecordNode;
        using difference_type = std::ptrdiff_t;
        using reference = RecordNode&;
        using pointer = RecordNode*;

        iterator() = default;
        explicit iterator(RecordNode* p) : fP(p) {}
        RecordNode& operator*() const { return *fP; }
        RecordNode* operator->() const { return fP; }
        iterator& operator++() {
            fP += fP->next;
            return *this;
        }
        iterator& operator--() {
            fP += fP->prev;
            return *this;
        }
        iterator operator++(int) {
            iterator t = *this;
            ++*this;
            return t;
        }
        iterator operator--(int) {
            iterator t = *this;
            --*this;
            return t;
        }
        bool operator==(const iterator&) const = default;
        RecordNode* get() const { return fP; }

    private:
        RecordNode* fP = nullptr;
    };

    // An empty list whose sentinel is `sentinel`.
    explicit RecordList(RecordNode* sentinel) : fSentinel(sentinel) { Link(sentinel, sentinel); }

    iterator begin() const { return iterator(Next(fSentinel)); }
    iterator end() const { return iterator(fSentinel); }
    bool empty() const { return fSentinel->next == 0; }

    // Puts [first, last) in front of pos.
    void splice(iterator pos, RecordList&, iterator first, iterator last) {
        if (first == last || pos == last || pos == first) return;
        RecordNode* f = first.get();
        RecordNode* l = Prev(last.get());  // the last node moved
        RecordNode* before = Prev(f);
        Link(before, last.get());
        RecordNode* p = pos.get();
        RecordNode* pp = Prev(p);
        Link(pp, f);
        Link(l, p);
    }
    // Adds node at the end.
    void push_back(RecordNode* node) {
        RecordNode* last = Prev(fSentinel);
        Link(last, node);
        Link(node, fSentinel);
    }

    static RecordNode* Next(RecordNode* n) { return n + n->next; }
    static RecordNode* Prev(RecordNode* n) { return n + n->prev; }
    // Makes b follow a.
    static void Link(RecordNode* a, RecordNode* b) {
        a->next = static_cast<int32_t>(b - a);
        b->prev = static_cast<int32_t>(a - b);
    }

private:
    RecordNode* fSentinel;
};

}  // namespace tessik::cli
