#pragma once

#include <cstdint>

namespace tessik {

// Milliseconds since the system started; wraps after about 49.7 days.
uint32_t GetTickCount();

// Milliseconds between two GetTickCount readings; a tick count that wrapped
// past 2^32 in between is corrected, so the result is never negative.
uint32_t ElapsedTicks(uint32_t start, uint32_t now);

// A high-resolution monotonic counter (nanoseconds). False if unavailable.
bool QueryPerformanceCounter(int64_t& count);

}  // namespace tessik
