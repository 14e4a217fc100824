#include "memory/AvailableMemory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "platform/Hook.h"
#include "engine/Integer.h"
#include "engine/LinkedList.h"

namespace tessik {

namespace {

using program::ArenaBytesInUse;
using program::ArenaSpareBytes;
using program::TInteger;
using program::TLinkedList;
using program::TLinkedListItem;

// The heap as malloc sees it, plus the sorting core's own arena, which takes
// its memory from the system directly.
uint64_t HeapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + ArenaBytesInUse();
}

std::size_t MeasureBytesPerValue() {
    using Item = TLinkedListItem<TInteger>;
    constexpr int kSample = 1 << 15;
    const std::size_t floor = sizeof(Item) + sizeof(TInteger);

    const uint64_t before = HeapInUse();
    std::size_t measured = 0;
    {
        TLinkedList<TInteger> sample;
        for (int i = 0; i < kSample; ++i) sample.add(new TInteger(i));
        const uint64_t after = HeapInUse();
        if (after > before)
            measured = static_cast<std::size_t>((after - before + kSample - 1) / kSample);
        for (Item* p = sample.First(); p; p = p->Next()) delete p->Data();
    }
    // An allocator that mallinfo2 does not see (a sanitizer's, for one)
    // reports no growth: fall back to what glibc would take.
    if (measured < floor)
        measured = MallocChunkBytes(sizeof(Item)) + MallocChunkBytes(sizeof(TInteger));
    return std::max(measured, floor);
}

std::optional<uint64_t> ReadMemAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kib * 1024;
    }
    return std::nullopt;
}

// What the process has mapped now, as RLIMIT_AS counts it (VmSize).
std::optional<uint64_t> MappedBytes() {
    std::ifstream in("/proc/self/statm");
    uint64_t pages = 0;
    if (!(in >> pages)) return std::nullopt;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The system's figure and the limit's, whichever is less, and which one that is.
struct Room {
    uint64_t bytes;
    bool addressSpaceLimit;
};

Hook<std::optional<uint64_t>()>& SourceHook() {
    static Hook<std::optional<uint64_t>()> hook;
    return hook;
}

}  // namespace

// The request plus an 8-byte header, rounded up to 16, at least 32.
std::size_t MallocChunkBytes(std::size_t n) {
    return std::max<std::size_t>(32, (n + 8 + 15) & ~std::size_t{15});
}

std::size_t BytesPerListValue() {
    static const std::size_t bytes = MeasureBytesPerValue();
    return bytes;
}

std::optional<uint64_t> AddressSpaceLeft() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const std::optional<uint64_t> mapped = MappedBytes();
    if (!mapped) return std::nullopt;
    const auto cap = static_cast<uint64_t>(limit.rlim_cur);
    return cap > *mapped ? cap - *mapped : 0;
}

namespace {

std::optional<Room> RoomLeft() {
    if (const auto& source = SourceHook().Get()) {
        const std::optional<uint64_t> bytes = source();
        if (!bytes) return std::nullopt;
        return Room{*bytes, false};
    }
    // Linux overcommits: a process under `ulimit -v` fails its allocations
    // long before the system runs short, and one without a limit is killed
    // rather than refused when the system does.
    const std::optional<uint64_t> system = ReadMemAvailable();
    const std::optional<uint64_t> limit = AddressSpaceLeft();
    if (limit && (!system || *limit < *system)) return Room{*limit, true};
    if (system) return Room{*system, false};
    return std::nullopt;
}

}  // namespace

std::optional<uint64_t> AvailableMemory() {
    const std::optional<Room> room = RoomLeft();
    if (!room) return std::nullopt;
    return room->bytes;
}

AvailableMemorySource SetAvailableMemorySource(AvailableMemorySource source) {
    return SourceHook().Replace(std::move(source));
}

uint64_t SpareListBytes() { return ArenaSpareBytes(); }

std::string DescribeShortfall(const MemoryShortfall& shortfall) {
    constexpr uint64_t kMiB = 1024 * 1024;
    return "about " + std::to_string((shortfall.needed + kMiB - 1) / kMiB) + " MB needed, " +
           std::to_string(shortfall.available / kMiB) +
           (shortfall.addressSpaceLimit
                ? " MB left under the process's address-space limit (ulimit -v)"
                : " MB available");
}

std::optional<MemoryShortfall> ShortOfMemory(uint64_t needed) {
    const std::optional<Room> room = RoomLeft();
    if (!room || needed <= room->bytes) return std::nullopt;
    return MemoryShortfall{needed, room->bytes, room->addressSpaceLimit};
}

}  // namespace tessik
