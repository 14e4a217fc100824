#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What a list of values costs and what the system can still give: shared by
// the window's memory guard and the command line's, so it needs no Qt.
namespace tessik {

// Heap bytes that one generated value costs: its list node and its TInteger,
// allocated as Generate allocates them, allocator overhead included. Measured
// once, on first use; never less than the two objects' own sizes.
std::size_t BytesPerListValue();

// What glibc's allocator takes for one block of n bytes.
std::size_t MallocChunkBytes(std::size_t n);

// Address space the process can still map under its limit (RLIMIT_AS, set
// with `ulimit -v`): the limit less what is mapped now; nothing when there is
// no limit or it cannot be told.
std::optional<uint64_t> AddressSpaceLeft();

// Memory the process can still be given, in bytes: what the system can still
// hand out (MemAvailable of /proc/meminfo) or, when less, the address space
// left under the process's limit; nothing when neither can be told.
std::optional<uint64_t> AvailableMemory();

// Replaces where AvailableMemory() takes its figure from (tests); returns the
// previous source. An empty source restores the system's figures.
using AvailableMemorySource = std::function<std::optional<uint64_t>()>;
AvailableMemorySource SetAvailableMemorySource(AvailableMemorySource source);

// The list values' memory that the sorting core's arena already holds for
// reuse (a list just released, for one): not needed again from the system.
uint64_t SpareListBytes();

struct MemoryShortfall {
    uint64_t needed;
    uint64_t available;
    bool addressSpaceLimit = false;  // `available` is what the process's limit leaves
};

// Set when `needed` bytes exceed what is available; nothing when they fit or
// when the available memory cannot be told (the allocation decides then).
// Linux overcommits, so without such a check a request that cannot fit gets
// the process killed instead of failing cleanly.
std::optional<MemoryShortfall> ShortOfMemory(uint64_t needed);

// "about N MB needed, M MB available", for the messages that refuse a count;
// "... M MB left under the process's address-space limit (ulimit -v)" when
// that limit is what refuses it.
std::string DescribeShortfall(const MemoryShortfall& shortfall);

}  // namespace tessik
