#pragma once

#include <cstdint>
#include <type_traits>

namespace tessik::program {

template <class T>
class TTessikSortData;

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
class DataRef {
public:
    T* get() const { return reinterpret_cast<T*>(fBits & ~uintptr_t{1}); }
    void set(T* p) { fBits = reinterpret_cast<uintptr_t>(p) | (fBits & 1u); }
    bool owns() const { return (fBits & 1u) != 0; }
    void setOwns(bool v) { fBits = (fBits & ~uintptr_t{1}) | uintptr_t{v}; }

private:
    uintptr_t fBits = 0;
};

template <class T>
class DataRef<T, false> {
public:
    T* get() const { return fData; }
    void set(T* p) { fData = p; }
    bool owns() const { return fOwns; }
    void setOwns(bool v) { fOwns = v; }

private:
    T* fData = nullptr;
    bool fOwns = false;
};

}  // namespace tessik::program
