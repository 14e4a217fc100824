/*
 * Reads two system clocks, one as wrapping milliseconds and one as nanoseconds.
 */
#include "platform/Clock.h"

#include <ctime>

namespace tessik {

uint32_t GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // the low 32 bits: callers subtract modulo 2^32
}

// Unsigned subtraction absorbs one wrap: from 0xFFFFFFF0 to 0x10 is 0x20, 32 ms.
uint32_t ElapsedTicks(uint32_t start, uint32_t now) { return now - start; }

// On failure count keeps its old value.
bool QueryPerformanceCounter(int64_t& count) {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    count = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
}

}  // namespace tessik
