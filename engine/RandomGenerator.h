#pragma once

#include <cstdint>

namespace tessik::program {

// The program's pseudo-random generator: a 32-bit linear congruential state
// word; a value for range R is the upper half of the 64-bit product S * R.
class RandomGenerator {
public:
    static constexpr uint32_t kMultiplier = 0x08088405u;  // 134775813

    explicit RandomGenerator(uint32_t seed = 0) : fState(seed) {}

    uint32_t State() const { return fState; }
    void setState(uint32_t s) { fState = s; }

    // Draws a value in 0 .. R-1 (0 for R = 0); the caller stores it as a
    // signed 32-bit integer, so values of 2^31 and more come out negative.
    int32_t draw(uint32_t range) {
        fState = fState * kMultiplier + 1u;
        return static_cast<int32_t>(
            static_cast<uint32_t>((static_cast<uint64_t>(fState) * range) >> 32));
    }

private:
    uint32_t fState;
};

}  // namespace tessik::program
