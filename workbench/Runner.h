#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shapes/Shapes.h"
#include "workbench/Contenders.h"

namespace tessik::bench {

inline constexpr uint32_t kDefaultSeed = 20240601u;
inline constexpr uint32_t kDefaultRange = 10000000u;
inline constexpr int32_t kDefaultSize = 1000000;

// What to run: every contender on every shape, size, direction, layout and
// element, with the baseline timed beside them in each block.
struct Plan {
    std::vector<Shape> shapes{Shape::Random};
    std::vector<int32_t> sizes{kDefaultSize};  // each at least 1
    bool ascending = true;
    bool descending = false;
    std::vector<Layout> layouts{Layout::Ordered};
    std::vector<Element> elements{Element::Int32};
    std::vector<Contender> contenders;
    // Timed in every block whether asked for or not, for the ratios; none:
    // no ratios.
    std::optional<Contender> baseline = Contender::StdList;
    int32_t warmup = 0;  // untimed runs of each contender after the counting one
    int32_t repeat = 3;  // timed runs of each contender
    uint32_t seed = kDefaultSeed;
    uint32_t range = kDefaultRange;
    // Each container is filled straight from the generator, with no shared
    // vector of values beside it, as the window fills its list: for measuring
    // the engine's memory. Only the engine on random int32 values, ordered.
    bool fillFromGenerator = false;
};

// Milliseconds of one contender's timed runs.
struct Timing {
    double median = 0, mean = 0, stddev = 0, min = 0, max = 0;
};

// One contender on one shape, size, direction, layout and element.
struct Result {
    Shape shape;
    int32_t n;
    bool descending;
    Layout layout;
    Element element;
    Contender contender;
    Timing ms;
    OperationCounts counts;
    std::optional<double> ratio;  // median over the baseline's; nothing without one
};

// What the plan is running now, and an estimate of the seconds left once
// something has been timed.
using ProgressFn = std::function<void(const std::string& what, std::optional<double> secondsLeft)>;

// Set to "not enough memory for N values: ..." when the largest block
// cannot fit beside what the process needs: Linux overcommits, and a run
// that does not fit gets the process killed instead of failing cleanly.
std::optional<std::string> ShortOfRoom(const Plan& plan);

// Runs the plan: for each block an untimed run of each contender that counts
// (which also warms it up), `warmup` more untimed runs, then `repeat` timed
// rounds, one of each contender in turn, each round starting one contender
// further on. Throws std::invalid_argument for a plan it cannot run and
// std::logic_error when a contender leaves its values out of order.
std::vector<Result> RunPlan(const Plan& plan, const ProgressFn& progress = {});

Timing Summarise(std::vector<double> ms);

}  // namespace tessik::bench
