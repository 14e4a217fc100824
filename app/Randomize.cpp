/*
 * Keeps one generator, built on first use, whose state is set from a clock reading.
 */
#include "app/Randomize.h"

#include "platform/Clock.h"

namespace tessik {

program::RandomGenerator& Generator() {
    static program::RandomGenerator generator;
    return generator;
}

uint32_t StartSeed(bool counterRead, int64_t counter, uint32_t tickCount) {
    // The cast drops the high half: counter 0x100000005 gives seed 5.
    return counterRead ? static_cast<uint32_t>(static_cast<uint64_t>(counter)) : tickCount;
}

void SeedGenerator() {
    int64_t counter = 0;
    const bool ok = QueryPerformanceCounter(counter);
    Generator().setState(StartSeed(ok, counter, ok ? 0 : GetTickCount()));
}

}  // namespace tessik
