#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/NameTable.h"

namespace tessik {

// The orders of input that a sort is measured on. Each one stands for a kind
// of real data, or for a case that a natural run-merge sort handles best or
// worst.
enum class Shape {
    Random,         // the program's generator on 0 .. range-1
    Random32,       // the whole 32-bit range
    Sorted,         // Random's values, ascending
    Reversed,       // Random's values, descending
    FewDistinct,    // four values
    OrganPipe,      // ascending to the middle, then descending
    Sawtooth,       // ascending runs of kSawtoothRun
    NearlySorted,   // Sorted, then 1 % of the values swapped at random
    ShrinkingRuns,  // ascending runs of lengths k, k-1, ..., 2, each below the one before
};

inline constexpr int32_t kSawtoothRun = 1000;

struct ShapeInfo {
    Shape shape;
    std::string_view name;   // as given on the command line and in every output
    std::string_view about;  // what it is, for --help; empty where the name says it
};

// Every shape, in the order of the list above.
std::span<const ShapeInfo> AllShapes();
const program::NameTable<ShapeInfo, &ShapeInfo::shape>& ShapeNames();
std::string_view ShapeName(Shape shape);
std::optional<Shape> ShapeNamed(std::string_view name);

// n values of the shape. Every random draw comes from the program's generator
// with the given seed; Random, Sorted, Reversed and NearlySorted draw their
// values from 0 .. range-1 (so Sorted is Random in order).
std::vector<int32_t> MakeValues(Shape shape, int32_t n, uint32_t seed, uint32_t range);

// The first run length k of ShrinkingRuns for n values: the smallest k with
// k + (k-1) + ... + 2 >= n.
int32_t ShrinkingRunsFirstLength(int32_t n);

}  // namespace tessik
