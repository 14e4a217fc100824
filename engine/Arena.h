#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define TESSIK_ARENA_MMAP 1
#else
#define TESSIK_ARENA_MMAP 0
#endif

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define TESSIK_HAVE_SINGLE_THREADED 1
#endif

namespace tessik::program {

// A size-class arena for the sorting core's small objects: the boxed integers
// and the list nodes. A million of each are made at a time; drawing them from
// one bump pointer puts each value right beside the node that `add(data)`
// makes for it, so a comparison touches one cache line instead of two, and
// saves malloc's per-chunk overhead (80 bytes a value in all, against 32).
//
// Freed cells go on a free list per size class and are reused by the next
// allocation of that size. When the last live object is freed the whole arena
// is rewound to its first chunk, so a list that is freed and generated again
// (the window does this after every sort) is laid out in order again rather
// than in the order its cells were freed. At that point the arena also keeps
// only its first kKeepChunks chunks (8 MiB) for the next list and returns the
// rest to the system, so a program that freed a large list gets its memory
// back.
//
// Threads: the arena is one per process and takes a spin lock, except while
// the process has a single thread (glibc's __libc_single_threaded), where no
// other thread can be inside it. Objects may be freed from any thread.
class Arena {
public:
    static constexpr size_t kGranule = 8;
    static constexpr size_t kClasses = 8;  // cells of 8 .. 64 bytes
    static constexpr size_t kMaxSize = kGranule * kClasses;
    static constexpr size_t kChunkBytes = size_t{2} << 20;
    static constexpr size_t kAlign = 64;  // cells never straddle more lines than needed
    static constexpr size_t kKeepChunks = 4;

    constexpr Arena() = default;

    void* allocate(size_t n) {
        if (n > kMaxSize) return ::operator new(n);
        const size_t c = classOf(n);
        const size_t bytes = (c + 1) * kGranule;
        Guard g(*this);
        void* p;
        if (FreeCell* f = fFree[c]) {
            fFree[c] = f->next;
            p = f;
        } else {
            if (static_cast<size_t>(fEnd - fCur) < bytes) nextChunk();
            p = fCur;
            fCur += bytes;
        }
        ++fLive;
        fInUse += bytes;
        return p;
    }

    void deallocate(void* p, size_t n) noexcept {
        if (!p) return;
        if (n > kMaxSize) {
            ::operator delete(p);
            return;
        }
        Guard g(*this);
        const size_t c = classOf(n);
        fInUse -= (c + 1) * kGranule;
        if (--fLive == 0) {
            rewind();
            return;
        }
        FreeCell* f = static_cast<FreeCell*>(p);
        f->next = fFree[c];
        fFree[c] = f;
    }

    // Objects currently allocated (for tests and diagnostics).
    size_t live() const { return fLive; }
    // Bytes of the cells currently allocated.
    size_t bytesInUse() const { return fInUse; }
    // Bytes the arena holds from the system but has not handed out: what new
    // objects can take before the arena needs more memory.
    size_t spareBytes() const { return fReserved - fInUse; }
    // Bytes the arena holds from the system.
    size_t reservedBytes() const { return fReserved; }

private:
    struct FreeCell {
        FreeCell* next;
    };
    struct Chunk {
        Chunk* next;
        char* begin;
        char* end;
    };

    class Guard {
    public:
        explicit Guard(Arena& a) : fArena(a), fLocked(!singleThreaded()) {
            if (fLocked)
                while (fArena.fLock.exchange(true, std::memory_order_acquire))
                    while (fArena.fLock.load(std::memory_order_relaxed)) {
                    }
        }
        ~Guard() {
            if (fLocked) fArena.fLock.store(false, std::memory_order_release);
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Arena& fArena;
        bool fLocked;
    };

    static bool singleThreaded() {
#ifdef TESSIK_HAVE_SINGLE_THREADED
        return __libc_single_threaded;
#else
        return false;
#endif
    }

    static constexpr size_t classOf(size_t n) { return n ? (n - 1) / kGranule : 0; }

    void nextChunk() {
        if (fCurrent && fCurrent->next) {
            fCurrent = fCurrent->next;
        } else {
            Chunk* ch = newChunk();
            if (!ch) throw std::bad_alloc();
            fReserved += static_cast<size_t>(ch->end - ch->begin);
            if (fCurrent) fCurrent->next = ch;
            else fFirst = ch;
            fCurrent = ch;
        }
        fCur = fCurrent->begin;
        fEnd = fCurrent->end;
    }

    // A chunk is one 2 MiB block, aligned so that the kernel can back it with
    // a single huge page: a million nodes then need 16 TLB entries instead of
    // 8192, which matters to a sort that hops between them at random. The
    // chunk's own record sits in its first bytes.
    static Chunk* newChunk() {
        char* block = nullptr;
#if TESSIK_ARENA_MMAP
        const size_t span = 2 * kChunkBytes;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return nullptr;
        const auto addr = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (addr + kChunkBytes - 1) & ~uintptr_t{kChunkBytes - 1};
        if (aligned > addr) munmap(raw, aligned - addr);
        if (aligned + kChunkBytes < addr + span)
            munmap(reinterpret_cast<void*>(aligned + kChunkBytes), addr + span - aligned - kChunkBytes);
        block = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
        madvise(block, kChunkBytes, MADV_HUGEPAGE);
#endif
#else
        block = static_cast<char*>(std::malloc(kChunkBytes));
        if (!block) return nullptr;
#endif
        Chunk* ch = reinterpret_cast<Chunk*>(block);
        ch->next = nullptr;
        ch->begin = block + kAlign;
        ch->end = block + kChunkBytes;
        return ch;
    }

    void rewind() {
        for (FreeCell*& f : fFree) f = nullptr;
        releaseChunksAfter(kKeepChunks);
        fCurrent = fFirst;
        fCur = fFirst ? fFirst->begin : nullptr;
        fEnd = fFirst ? fFirst->end : nullptr;
    }

    void releaseChunksAfter(size_t keep) {
        Chunk* last = fFirst;
        for (size_t i = 1; last && i < keep; ++i) last = last->next;
        if (!last) return;
        Chunk* ch = last->next;
        last->next = nullptr;
        while (ch) {
            Chunk* next = ch->next;
            fReserved -= static_cast<size_t>(ch->end - ch->begin);
            freeChunk(ch);
            ch = next;
        }
    }

    static void freeChunk(Chunk* ch) {
#if TESSIK_ARENA_MMAP
        munmap(ch, kChunkBytes);
#else
        std::free(ch);
#endif
    }

    FreeCell* fFree[kClasses] = {};
    char* fCur = nullptr;
    char* fEnd = nullptr;
    Chunk* fFirst = nullptr;
    Chunk* fCurrent = nullptr;
    size_t fLive = 0;
    size_t fInUse = 0;
    size_t fReserved = 0;
    std::atomic<bool> fLock{false};
};

// Never destroyed: objects may outlive every other static.
inline constinit Arena gArena;

// What the arena of nodes and values holds: bytes in live objects, and bytes
// it has reserved and keeps free for the next ones (the memory guards count both).
inline size_t ArenaBytesInUse() { return gArena.bytesInUse(); }
inline size_t ArenaSpareBytes() { return gArena.spareBytes(); }

}  // namespace tessik::program

// The sanitizer build defines TESSIK_PLAIN_NEW so that every node and value is
// a separate heap block the sanitizers can watch.
#ifndef TESSIK_PLAIN_NEW
#define TESSIK_ARENA_ALLOCATED                                                             \
    static void* operator new(std::size_t n) { return ::tessik::program::gArena.allocate(n); } \
    static void operator delete(void* p, std::size_t n) noexcept {                        \
        ::tessik::program::gArena.deallocate(p, n);                                         \
    }
#else
#define TESSIK_ARENA_ALLOCATED
#endif
