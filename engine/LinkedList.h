#pragma once

#include <cstdint>

#include "engine/LinkedListItem.h"

namespace tessik::program {

// Generic doubly linked list of object references. It hands out its nodes so
// that callers can relink single nodes and whole chains in constant time.
// No operation checks its arguments: node arguments must belong to this list,
// toNode must be reachable from fromNode, and the target of a move must lie
// outside the chain being moved.
template <class T>
class TLinkedList : public TObject {
public:
    using Item = TLinkedListItem<T>;

    TLinkedList() = default;
    TLinkedList(const TLinkedList&) = delete;
    TLinkedList& operator=(const TLinkedList&) = delete;
    ~TLinkedList() { FreeAll(); }

    Item* First() const { return fFirst; }
    Item* Last() const { return fLast; }

    // Walks the list: there is no stored count.
    int32_t Count() const {
        int32_t n = 0;
        for (Item* p = fFirst; p; p = p->Next()) ++n;
        return n;
    }

    void add(Item* item) {
        if (!fFirst) fFirst = item;
        item->setPrev(fLast);
        item->setNext(nullptr);
        if (fLast) fLast->setNext(item);
        fLast = item;
    }

    void add(T* data) {
        Item* item = new Item;
        item->setData(data);
        add(item);
    }

    void addAfter(Item* item, T* aData) {
        Item* n = new Item;
        n->setData(aData);
        Item* after = item->Next();
        n->setPrev(item);
        n->setNext(after);
        item->setNext(n);
        if (after) after->setPrev(n);
        if (item == fLast) fLast = n;
    }

    Item* extractFirst() {
        Item* f = fFirst;
        if (!f) return nullptr;
        if (f == fLast) fLast = nullptr;
        fFirst = f->Next();
        if (fFirst) fFirst->setPrev(nullptr);
        f->setNext(nullptr);
        f->setPrev(nullptr);
        return f;
    }

    // Unlinks the first node holding item; the node is neither returned nor
    // destroyed (the caller that wants it uses findNode and remove(node)).
    void remove(T* item) {
        if (Item* n = findNode(item)) remove(n);
    }

    // The node keeps its own Next and Prev and is not destroyed.
    void remove(Item* node) { remove(node, node); }

    // The chain keeps its inner links; no node is destroyed.
    void remove(Item* fromNode, Item* toNode) {
        Item* before = fromNode->Prev();
        Item* after = toNode->Next();
        if (before) before->setNext(after);
        else fFirst = after;
        if (after) after->setPrev(before);
        else fLast = before;
    }

    void moveToNext(Item* node) {
        Item* s = node->Next();
        if (!s) return;
        Item* p = node->Prev();
        Item* ss = s->Next();
        if (p) p->setNext(s);
        else fFirst = s;
        s->setPrev(p);
        node->setPrev(s);
        node->setNext(ss);
        if (ss) ss->setPrev(node);
        else fLast = node;
        s->setNext(node);
    }

    void moveBefore(Item* beforeNode, Item* fromNode, Item* toNode) {
        remove(fromNode, toNode);
        Item* p = beforeNode->Prev();
        if (p) p->setNext(fromNode);
        else fFirst = fromNode;
        fromNode->setPrev(p);
        beforeNode->setPrev(toNode);
        toNode->setNext(beforeNode);
    }

    void moveAfter(Item* afterNode, Item* fromNode, Item* toNode) {
        remove(fromNode, toNode);
        Item* s = afterNode->Next();
        if (s) s->setPrev(toNode);
        fromNode->setPrev(afterNode);
        toNode->setNext(s);
        afterNode->setNext(fromNode);
        if (afterNode == fLast) fLast = toNode;
    }

    Item* findNode(T* item) const {
        for (Item* p = fFirst; p; p = p->Next())
            if (p->Data() == item) return p;
        return nullptr;
    }

    void FreeAll() {
        Item* p = fFirst;
        if (!p) return;
        fFirst = nullptr;
        fLast = nullptr;
        while (p) {
            Item* next = p->Next();
            delete p;
            p = next;
        }
    }

private:
    Item* fFirst = nullptr;
    Item* fLast = nullptr;
};

}  // namespace tessik::program
