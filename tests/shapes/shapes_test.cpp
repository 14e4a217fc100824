// Each input shape on a small n: what makes it that shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "engine/RandomGenerator.h"

#include "shapes/Shapes.h"

namespace tessik {
namespace {

using program::RandomGenerator;

// Tests that compare a shape with Drawn, or one shape with another, work only because both sides
// start from this same seed.
constexpr uint32_t kSeed = 7;
constexpr uint32_t kRange = 1000;

// A fresh generator on each call restarts the sequence, so the result matches a shape only if that
// shape takes one draw per element, in index order, with the same range.
std::vector<int32_t> Drawn(int32_t n, uint32_t range) {
    RandomGenerator gen(kSeed);
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(gen.draw(range));
    return v;
}

// Works on a copy. Two ordered copies are equal exactly when both inputs hold the same values,
// duplicates counted.
std::vector<int32_t> Ordered(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Lengths of the maximal ascending runs (a run ends where the next value is smaller).
std::vector<size_t> RunLengths(const std::vector<int32_t>& v) {
    std::vector<size_t> lengths;
    for (size_t i = 0; i < v.size(); ++i) {
        // The first element opens a run, so back() is valid below. Equal neighbours stay in one
        // run: {1, 1, 0} gives {2, 1}.
        if (i == 0 || v[i] < v[i - 1]) lengths.push_back(0);
        ++lengths.back();
    }
    return lengths;
}

TEST(ShapesTest, NamesRoundTrip) {
    EXPECT_EQ(AllShapes().size(), 9u);
    for (const ShapeInfo& s : AllShapes()) {
        EXPECT_EQ(ShapeNamed(s.name), s.shape);
        EXPECT_EQ(ShapeName(s.shape), s.name);
        EXPECT_TRUE(MakeValues(s.shape, 0, kSeed, kRange).empty());
        EXPECT_EQ(MakeValues(s.shape, 1, kSeed, kRange).size(), 1u);
    }
    EXPECT_FALSE(ShapeNamed("Random"));
}

TEST(ShapesTest, RandomOnesComeFromTheGenerator) {
    EXPECT_EQ(MakeValues(Shape::Random, 500, kSeed, kRange), Drawn(500, kRange));
    const std::vector<int32_t> wide = MakeValues(Shape::Random32, 2000, kSeed, kRange);
    // kRange is passed in, yet the expected draws span 32 bits: this shape must ignore the range.
    EXPECT_EQ(wide, Drawn(2000, UINT32_MAX));
    EXPECT_LT(*std::min_element(wide.begin(), wide.end()), -(1 << 30));  // both halves of the range
    EXPECT_GT(*std::max_element(wide.begin(), wide.end()), 1 << 30);
    const std::vector<int32_t> few = MakeValues(Shape::FewDistinct, 400, kSeed, kRange);
    EXPECT_EQ(std::set<int32_t>(few.begin(), few.end()), (std::set<int32_t>{0, 1, 2, 3}));
}

TEST(ShapesTest, SortedAndReversedHoldRandomsValues) {
    const std::vector<int32_t> sorted = MakeValues(Shape::Sorted, 500, kSeed, kRange);
    EXPECT_EQ(sorted, Ordered(Drawn(500, kRange)));
    const std::vector<int32_t> reversed = MakeValues(Shape::Reversed, 500, kSeed, kRange);
    // Equal neighbours pass, as they must when draws repeat.
    EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end(), std::greater<>()));
    EXPECT_EQ(Ordered(reversed), sorted);
}

TEST(ShapesTest, OrganPipeRisesThenFalls) {
    // An odd n has a single peak, an even n holds the peak twice.
    EXPECT_EQ(MakeValues(Shape::OrganPipe, 9, kSeed, kRange),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 3, 2, 1, 0}));
    EXPECT_EQ(MakeValues(Shape::OrganPipe, 8, kSeed, kRange),
              (std::vector<int32_t>{0, 1, 2, 3, 3, 2, 1, 0}));
}

TEST(ShapesTest, SawtoothIsAscendingRunsOfAThousand) {
    const std::vector<int32_t> v = MakeValues(Shape::Sawtooth, 2500, kSeed, kRange);
    EXPECT_EQ(RunLengths(v), (std::vector<size_t>{1000, 1000, 500}));
    EXPECT_EQ(v[999], 999);
    EXPECT_EQ(v[1000], 0);
}

TEST(ShapesTest, NearlySortedIsSortedWithOnePercentSwapped) {
    const int32_t n = 10000;
    // In a range this wide 10000 draws hardly ever repeat, so a swap nearly always shows. With
    // kRange, equal values could trade places unseen.
    const std::vector<int32_t> sorted = MakeValues(Shape::Sorted, n, kSeed, 1u << 30);
    const std::vector<int32_t> v = MakeValues(Shape::NearlySorted, n, kSeed, 1u << 30);
    EXPECT_EQ(Ordered(v), sorted);
    size_t moved = 0;
    for (size_t i = 0; i < v.size(); ++i) moved += v[i] != sorted[i];
    EXPECT_GT(moved, size_t{n / 100});  // most of the 100 swaps move two values
    // 100 swaps touch at most 200 positions, fewer where swaps overlap.
    EXPECT_LE(moved, size_t{2 * n / 100});
}

TEST(ShapesTest, ShrinkingRunsEachBelowTheOneBefore) {
    // 20 and 27 (7 + 6 + 5 + 4 + 3 + 2) are filled by whole runs; 1000 is not such a sum, so its
    // last run is cut.
    for (int32_t n : {20, 27, 1000}) {
        SCOPED_TRACE(n);
        const std::vector<int32_t> v = MakeValues(Shape::ShrinkingRuns, n, kSeed, kRange);
        const std::vector<size_t> lengths = RunLengths(v);
        const auto k = static_cast<size_t>(ShrinkingRunsFirstLength(n));
        ASSERT_GE(lengths.size(), 2u);
        for (size_t j = 0; j + 1 < lengths.size(); ++j) EXPECT_EQ(lengths[j], k - j);
        EXPECT_LE(lengths.back(), k - (lengths.size() - 1));  // the last one may be cut short
        // Each run steps up by one and starts below where the run before started.
        size_t at = 0;
        // The step adds the current run's length before j advances, so at is the start of run j
        // inside the body.
        for (size_t j = 0; j < lengths.size(); at += lengths[j++]) {
            for (size_t i = 1; i < lengths[j]; ++i) EXPECT_EQ(v[at + i], v[at] + int32_t(i));
            if (j) {
                // This run's last and largest value against the first and smallest of the run
                // before, so the whole run lies below it.
                EXPECT_LT(v[at + lengths[j] - 1], v[at - lengths[j - 1]]);
            }
        }
        std::vector<int32_t> all(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i;
        // The values are a permutation of 0 to n - 1, without repeats.
        EXPECT_EQ(Ordered(v), all);
    }
    EXPECT_EQ(ShrinkingRunsFirstLength(20), 6);  // 6 + 5 + 4 + 3 + 2
    // One more than 20 no longer fits runs starting at 6, so the first grows to 7.
    EXPECT_EQ(ShrinkingRunsFirstLength(21), 7);
}

}  // namespace
}  // namespace tessik
