#pragma once

// Node allocators for tests that need to control where a list's nodes lie.

#include <sys/mman.h>

#include <cstddef>
#include <new>

// Allocates from Arena::current, which goes as a whole.
template <class T, class Arena>
struct ArenaAllocator {
    using value_type = T;
    ArenaAllocator() = default;
    template <class U>
    ArenaAllocator(const ArenaAllocator<U, Arena>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(Arena::current->take(n * sizeof(T))); }
    void deallocate(T*, std::size_t) {}
    template <class U>
    bool operator==(const ArenaAllocator<U, Arena>&) const { return true; }
};

// Nodes allocated in turn from two windows 20 GiB apart (of one stretch of
// reserved address space): too far from the first node for a 32-bit offset,
// and far apart at every step.
class FarArena {
public:
    static constexpr std::size_t kApart = std::size_t{20} << 30;
    static constexpr std::size_t kWindow = std::size_t{4} << 20;

    FarArena() {
        void* p = ::mmap(nullptr, kApart + kWindow, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<char*>(p);
        if (::mprotect(base_, kWindow, PROT_READ | PROT_WRITE) != 0 ||
            ::mprotect(base_ + kApart, kWindow, PROT_READ | PROT_WRITE) != 0) {
            ::munmap(base_, kApart + kWindow);
            base_ = nullptr;
        }
    }
    FarArena(const FarArena&) = delete;
    FarArena& operator=(const FarArena&) = delete;
    ~FarArena() {
        if (base_) ::munmap(base_, kApart + kWindow);
    }
    bool ready() const { return base_ != nullptr; }
    void* take(std::size_t bytes) {
        bytes = (bytes + 15) / 16 * 16;
        std::size_t& used = used_[turn_];
        if (used + bytes > kWindow) throw std::bad_alloc();
        void* p = base_ + (turn_ ? kApart : 0) + used;
        used += bytes;
        turn_ ^= 1;
        return p;
    }
    // Only while no list holds nodes of it.
    void Reset() {
        used_[0] = used_[1] = 0;
        turn_ = 0;
    }

    inline static FarArena* current = nullptr;

private:
    char* base_ = nullptr;
    std::size_t used_[2]{};
    int turn_ = 0;
};
