#include "app/MemoryGuard.h"

#include <string>

#include "platform/Exception.h"
#include "engine/Arena.h"

namespace tessik {

using program::ArenaBytesInUse;

void CheckRoomForValues(int32_t count) {
    if (count <= 0) return;
    const uint64_t cost = static_cast<uint64_t>(count) * BytesPerListValue();
    // The cells of the list that the new values replace are all the arena has
    // in use when Generate runs: they come back for the new values too.
    const uint64_t spare = SpareListBytes() + ArenaBytesInUse();
    const std::optional<MemoryShortfall> shortfall = ShortOfMemory(cost > spare ? cost - spare : 0);
    if (!shortfall) return;
    throw Exception("Not enough memory to generate " + std::to_string(count) + " values: " +
                    DescribeShortfall(*shortfall));
}

}  // namespace tessik
