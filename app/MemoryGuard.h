#pragma once

#include <cstdint>

// BytesPerListValue, AvailableMemory and SetAvailableMemorySource live there.
#include "memory/AvailableMemory.h"

namespace tessik {

// Raises an Exception when count new values, made in place of the list the
// window holds now, would need more memory than is available. Linux
// overcommits, so without this check a count that cannot fit gets the process
// killed instead of failing cleanly.
void CheckRoomForValues(int32_t count);

}  // namespace tessik
