#pragma once

#include <cstdint>

#include "engine/RandomGenerator.h"

namespace tessik {

// The program's one generator: seeded once at start-up, then every Generate
// of the run continues its sequence. Tests set its state through setState.
program::RandomGenerator& Generator();

// The start-up seed: the low 32 bits of the performance counter, or the tick
// count when the counter could not be read.
uint32_t StartSeed(bool counterRead, int64_t counter, uint32_t tickCount);

// Start-up step: seeds Generator() from the clocks.
void SeedGenerator();

}  // namespace tessik
