#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace tessik {

// Heap bytes that one generated value costs: its list node and its TInteger,
// allocated as Generate allocates them, allocator overhead included. Measured
// once, on first use; never less than the two objects' own sizes.
std::size_t BytesPerListValue();

// Memory the system can still hand out, in bytes (MemAvailable of
// /proc/meminfo); nothing when it cannot be told.
std::optional<uint64_t> AvailableMemory();

// Replaces where AvailableMemory() takes its figure from (tests); returns the
// previous source. An empty source restores /proc/meminfo.
using AvailableMemorySource = std::function<std::optional<uint64_t>()>;
AvailableMemorySource SetAvailableMemorySource(AvailableMemorySource source);

// Raises an Exception when count new values, made in place of the list the
// window holds now, would need more memory than is available. Linux
// overcommits, so without this check a count that cannot fit gets the process
// killed instead of failing cleanly.
void CheckRoomForValues(int32_t count);

}  // namespace tessik
