#include "shapes/Shapes.h"

#include <algorithm>
#include <array>
#include <functional>

#include "catalogue/NameTable.h"
#include "engine/RandomGenerator.h"

namespace tessik {

namespace {

using program::RandomGenerator;

constexpr std::array<ShapeInfo, 9> kShapes{{
    {Shape::Random, "random", "the program's generator on 0 .. R-1"},
    {Shape::Random32, "random32", "the whole 32-bit range"},
    {Shape::Sorted, "sorted", {}},
    {Shape::Reversed, "reversed", {}},
    {Shape::FewDistinct, "few-distinct", "four values"},
    {Shape::OrganPipe, "organ-pipe", "up, then down"},
    {Shape::Sawtooth, "sawtooth", "ascending runs of 1000"},
    {Shape::NearlySorted, "nearly-sorted", "sorted, then 1 % swapped"},
    {Shape::ShrinkingRuns, "shrinking-runs", "ascending runs of k, k-1, ..., 2, each below the one before"},
}};

constexpr program::NameTable<ShapeInfo, &ShapeInfo::shape> kShapeNames{kShapes};

std::vector<int32_t> Drawn(int32_t n, uint32_t seed, uint32_t range) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    RandomGenerator gen(seed);
    for (int32_t& x : v) x = gen.draw(range);
    return v;
}

}  // namespace

std::span<const ShapeInfo> AllShapes() { return kShapes; }

const program::NameTable<ShapeInfo, &ShapeInfo::shape>& ShapeNames() { return kShapeNames; }

std::string_view ShapeName(Shape shape) { return kShapeNames.NameOf(shape); }

std::optional<Shape> ShapeNamed(std::string_view name) { return kShapeNames.Named(name); }

int32_t ShrinkingRunsFirstLength(int32_t n) {
    int32_t k = 2;
    int64_t total = 2;
    while (total < n) total += ++k;
    return k;
}

std::vector<int32_t> MakeValues(Shape shape, int32_t n, uint32_t seed, uint32_t range) {
    if (n <= 0) return {};
    const auto size = static_cast<size_t>(n);
    switch (shape) {
    case Shape::Random:
        return Drawn(n, seed, range);
    case Shape::Random32:
        // 0 .. 2^32-2 as unsigned, so every negative value but -1 can come up.
        return Drawn(n, seed, UINT32_MAX);
    case Shape::Sorted: {
        std::vector<int32_t> v = Drawn(n, seed, range);
        std::sort(v.begin(), v.end());
        return v;
    }
    case Shape::Reversed: {
        std::vector<int32_t> v = Drawn(n, seed, range);
        std::sort(v.begin(), v.end(), std::greater<>());
        return v;
    }
    case Shape::FewDistinct:
        return Drawn(n, seed, 4);
    case Shape::OrganPipe: {
        std::vector<int32_t> v(size);
        for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = std::min(i, n - 1 - i);
        return v;
    }
    case Shape::Sawtooth: {
        std::vector<int32_t> v(size);
        for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i % kSawtoothRun;
        return v;
    }
    case Shape::NearlySorted: {
        std::vector<int32_t> v = Drawn(n, seed, range);
        std::sort(v.begin(), v.end());
        // The swaps take their own stream, so the values stay Sorted's.
        RandomGenerator gen(seed ^ 0x5bd1e995u);
        for (int32_t s = n / 100; s > 0; --s) {
            const auto i = static_cast<size_t>(gen.draw(static_cast<uint32_t>(n)));
            const auto j = static_cast<size_t>(gen.draw(static_cast<uint32_t>(n)));
            std::swap(v[i], v[j]);
        }
        return v;
    }
    case Shape::ShrinkingRuns: {
        // Each run ascends by one and lies wholly below the run before, so
        // every boundary is a descent and no run is long enough to be merged
        // with the one below it until the input ends: the stack holds them
        // all, and each final merge walks everything above it.
        std::vector<int32_t> v(size);
        int32_t top = n;  // one past the values of the run before
        for (int32_t len = ShrinkingRunsFirstLength(n), at = 0; at < n; --len) {
            const int32_t count = std::min(len, n - at);
            for (int32_t i = 0; i < count; ++i) v[static_cast<size_t>(at + i)] = top - count + i;
            top -= count;
            at += count;
        }
        return v;
    }
    }
    return {};
}

}  // namespace tessik
