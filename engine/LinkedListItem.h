/*
 * Holds a list node's two links, element reference and ownership flag, and picks the node's
 * allocator by element type. The setters change this node only, so list code must update the
 * neighbours itself. Destroying a node unlinks nothing.
 */
#pragma once

#include "engine/Arena.h"
#include "engine/DataRef.h"
#include "object/Object.h"

namespace tessik::program {

// One node of a TLinkedList. Holds a reference to its element; owns it only
// while OwnsData is true.
template <class T>
class TLinkedListItem : public TObject {
public:
    TLinkedListItem() = default;
    TLinkedListItem(const TLinkedListItem&) = delete;
    TLinkedListItem& operator=(const TLinkedListItem&) = delete;
    ~TLinkedListItem() {
        if (fData.owns()) delete fData.get();
    }

    TLinkedListItem* Next() const { return fNext; }
    void setNext(TLinkedListItem* v) { fNext = v; }
    TLinkedListItem* Prev() const { return fPrev; }
    void setPrev(TLinkedListItem* v) { fPrev = v; }
    T* Data() const { return fData.get(); }
    // Keeps the ownership flag and deletes nothing: a former element that was owned is left to the
    // caller.
    void setData(T* v) { fData.set(v); }
    bool OwnsData() const { return fData.owns(); }
    void setOwnsData(bool v) { fData.setOwns(v); }

#ifndef TESSIK_PLAIN_NEW
    static void* operator new(std::size_t n) {
        if constexpr (NodeInArena<T>::value) return gArena.allocate(n);
        else return ::operator new(n);
    }
    // Tests the same trait as operator new, so a block goes back to the allocator it came from.
    static void operator delete(void* p, std::size_t n) noexcept {
        if constexpr (NodeInArena<T>::value) gArena.deallocate(p, n);
        else ::operator delete(p);
    }
#endif

private:
    TLinkedListItem* fNext = nullptr;
    TLinkedListItem* fPrev = nullptr;
    DataRef<T> fData;
};

}  // namespace tessik::program
