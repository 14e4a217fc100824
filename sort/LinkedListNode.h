#pragma once

#include <cstdint>
#include <type_traits>

#include "Arena.h"
#include "Object.h"

namespace tessik {

template <class T>
class TTessikSortData;

namespace detail {

// The sort engine's pool nodes stay on the ordinary heap: an engine that
// outlives its sort must not keep the arena from rewinding.
template <class T>
struct NodeInArena : std::true_type {};
template <class U>
struct NodeInArena<TTessikSortData<U>> : std::false_type {};

// The element reference of a node, with the OwnsData flag folded into its
// lowest bit whenever the element type's alignment leaves that bit free. The
// node is then three words, and with its boxed integer beside it in the arena
// the pair fills exactly half a cache line.
template <class T, bool Packed = (alignof(T) >= 2)>
class TDataRef {
public:
    T* get() const { return reinterpret_cast<T*>(fBits & ~uintptr_t{1}); }
    void set(T* p) { fBits = reinterpret_cast<uintptr_t>(p) | (fBits & 1u); }
    bool owns() const { return (fBits & 1u) != 0; }
    void setOwns(bool v) { fBits = (fBits & ~uintptr_t{1}) | uintptr_t{v}; }

private:
    uintptr_t fBits = 0;
};

template <class T>
class TDataRef<T, false> {
public:
    T* get() const { return fData; }
    void set(T* p) { fData = p; }
    bool owns() const { return fOwns; }
    void setOwns(bool v) { fOwns = v; }

private:
    T* fData = nullptr;
    bool fOwns = false;
};

}  // namespace detail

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
    void setData(T* v) { fData.set(v); }
    bool OwnsData() const { return fData.owns(); }
    void setOwnsData(bool v) { fData.setOwns(v); }

#ifndef TESSIK_PLAIN_NEW
    static void* operator new(std::size_t n) {
        if constexpr (detail::NodeInArena<T>::value) return detail::gArena.allocate(n);
        else return ::operator new(n);
    }
    static void operator delete(void* p, std::size_t n) noexcept {
        if constexpr (detail::NodeInArena<T>::value) detail::gArena.deallocate(p, n);
        else ::operator delete(p);
    }
#endif

private:
    TLinkedListItem* fNext = nullptr;
    TLinkedListItem* fPrev = nullptr;
    detail::TDataRef<T> fData;
};

}  // namespace tessik
