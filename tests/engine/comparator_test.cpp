// The integer comparator's verdicts and counting, and the program's generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/RandomGenerator.h"
#include "engine/IntegerClassComparator.h"

namespace tessik::program {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(ComparatorTest, VerdictsInBothDirections) {
    struct Case {
        bool ascending;
        int32_t a, b;
        int32_t result;
    };
    const Case cases[] = {
        {true, 3, 5, 1},       {true, 5, 3, -1},     {true, 4, 4, 0},
        {true, -1, 0, 1},      // signed, not unsigned
        {true, kMin, kMax, 1}, {true, kMax, kMin, -1},  // no overflow at the extremes
        {true, kMin, kMin, 0}, {false, 3, 5, -1},   {false, 5, 3, 1},
        {false, 4, 4, 0},      {false, kMin, kMax, -1}, {false, kMax, kMin, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.ascending ? "ascending " : "descending ") << c.a
                                          << " vs " << c.b);
        TIntegerClassComparator cmp(c.ascending);
        EXPECT_EQ(cmp.count, 0);
        EXPECT_EQ(cmp.Result, 0);
        TInteger a(c.a), b(c.b);
        TComparator& base = cmp;  // called as the engine calls it
        base.Compare(&a, &b);
        EXPECT_EQ(cmp.Result, c.result);
        EXPECT_EQ(cmp.count, 1);
    }
}

TEST(ComparatorTest, CountsEveryCallAndIsNeverResetByIt) {
    TIntegerClassComparator cmp(true);
    TInteger three(3), five(5), four(4);
    cmp.Compare(&three, &five);
    cmp.Compare(&five, &three);
    cmp.Compare(&four, &four);
    EXPECT_EQ(cmp.count, 3);
    cmp.count = 10;  // its user may set it
    cmp.Compare(&four, &four);
    EXPECT_EQ(cmp.count, 11);
}

// The state that the next draw turns into `next`.
uint32_t stateBefore(uint32_t next) {
    uint32_t inv = RandomGenerator::kMultiplier;  // Newton's iteration for the inverse mod 2^32
    for (int i = 0; i < 5; ++i) inv *= 2u - RandomGenerator::kMultiplier * inv;
    return (next - 1u) * inv;
}

TEST(GeneratorTest, DrawsTheUpperHalfOfStateTimesRange) {
    struct Case {
        uint32_t newState, range;
        int32_t value;
    };
    const Case cases[] = {
        {0x80000000u, 10, 5},
        {0x80000000u, 0, 0},           // range 0 gives 0
        {0xFFFFFFFFu, 1, 0},           // range 1: always 0
        {0xFFFFFFFFu, 10, 9},          // always below the range
        {0xFFFFFFFFu, 0xFFFFFFFFu, -2},  // 0xFFFFFFFE, stored as a signed value
    };
    for (const Case& c : cases) {
        RandomGenerator gen(stateBefore(c.newState));
        EXPECT_EQ(gen.draw(c.range), c.value) << c.newState << " x " << c.range;
        EXPECT_EQ(gen.State(), c.newState);
    }
    // The state steps by S * 134775813 + 1 modulo 2^32.
    RandomGenerator gen(0);
    gen.draw(0);
    EXPECT_EQ(gen.State(), 1u);
    gen.draw(0);
    EXPECT_EQ(gen.State(), 134775814u);
    gen.draw(0);
    EXPECT_EQ(gen.State(), static_cast<uint32_t>(134775814ull * 134775813ull + 1));
}

}  // namespace
}  // namespace tessik::program
