#pragma once

#include <cstdint>

// BytesPerListValue, AvailableMemory and SetAvailableMemorySource live there.
#include "memory/AvailableMemory.h"

namespace tessik {

// Raises an Exception when count new values, made in place of the list the
// window holds now, would need more memory than is available: what the system
// can give, or the address space left under the process's limit (`ulimit -v`)
// when that is less. Linux overcommits, so without this check a count that
// cannot fit gets the process killed, or fails halfway, instead of being
// refused cleanly.
void CheckRoomForValues(int32_t count);

}  // namespace tessik
