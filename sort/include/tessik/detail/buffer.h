#pragma once

// Buffers taken with new (std::nothrow), for the relinking sort's array and
// the in-place sorts' read-ahead notes: plain types in raw memory (only the
// pages written are touched), others made whole. A large buffer may be
// asked to be backed by huge pages (docs/relinking-sort.md, "Memory").

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__linux__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#if defined(MADV_HUGEPAGE)
#define TESSIK_HAVE_MADVISE 1
#endif
#endif

namespace tessik::detail {

// From this size on, a buffer that asks for huge pages is aligned to one
// and advised to be backed by them: its first touch then costs a few page
// faults rather than one every 4 KiB.
inline constexpr std::size_t kHugePage = std::size_t{1} << 21;
inline constexpr std::size_t kHugeFrom = 2 * kHugePage;

template <class T>
inline constexpr bool raw_storable = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

struct release_raw {
    bool aligned = false;
    void operator()(void* p) const {
        if (aligned) ::operator delete(p, std::align_val_t{kHugePage});
        else ::operator delete(p);
    }
};
using raw_memory = std::unique_ptr<void, release_raw>;

// Null where refused.
inline raw_memory take_raw(std::size_t bytes, bool hugePages) {
    if (!hugePages || bytes < kHugeFrom) return {::operator new(bytes, std::nothrow), release_raw{false}};
    void* p = ::operator new(bytes, std::align_val_t{kHugePage}, std::nothrow);
#if defined(TESSIK_HAVE_MADVISE)
    // Advice only: where it is refused, the buffer works as it is.
    if (p) ::madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
#endif
    return {p, release_raw{true}};
}

// n objects of T: raw memory the user constructs in (raw_storable), or
// value-initialised ones. Null where refused.
template <class T>
class nothrow_array {
public:
    // Asks once: a second call gives what the first got.
    T* take(std::size_t n, bool hugePages) {
        if (tried_) return at_;
        tried_ = true;
        if constexpr (raw_storable<T>) {
            raw_ = take_raw(n * sizeof(T), hugePages);
            at_ = static_cast<T*>(raw_.get());
        } else {
            made_.reset(new (std::nothrow) T[n]);
            at_ = made_.get();
        }
        return at_;
    }
    T* get() const { return at_; }
    // The raw memory, for another plain type of the same size.
    void* memory() const { return raw_.get(); }

private:
    raw_memory raw_;
    std::unique_ptr<T[]> made_;
    T* at_ = nullptr;
    bool tried_ = false;
};

}  // namespace tessik::detail
