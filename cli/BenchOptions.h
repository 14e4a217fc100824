#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/OptionTable.h"
#include "shapes/Shapes.h"
#include "workbench/Contenders.h"
#include "workbench/Runner.h"

namespace tessik::cli {

// The generator's seed when --seed is not given, so that runs are repeatable.
inline constexpr uint32_t kDefaultSeed = bench::kDefaultSeed;

enum class ReportFormat { Table, Csv, Json };

struct BenchOptions {
    bool help = false;
    int32_t count = 1000000;      // the one size when --sizes is not given
    std::vector<int32_t> sizes;   // --sizes; empty: {count}
    uint32_t range = bench::kDefaultRange;
    uint32_t seed = kDefaultSeed;
    int32_t repeat = 3;
    int32_t warmup = 0;           // untimed runs after the counting one
    bool ascending = true;        // the directions to run
    bool descending = false;
    bool engineOnly = false;      // the engine alone, its list filled straight from the generator
    std::vector<Shape> shapes{Shape::Random};
    std::vector<bench::Layout> layouts{bench::Layout::Ordered};
    std::vector<bench::Element> elements{bench::Element::Int32};
    std::vector<bench::Contender> contenders;  // empty: all
    ReportFormat format = ReportFormat::Table;
    std::optional<std::string> output;  // -o: the report goes there

    std::vector<int32_t> Sizes() const { return sizes.empty() ? std::vector{count} : sizes; }
};

// The options while they are read: what was given, for the checks of
// options that do not go together.
struct BenchArgs {
    BenchOptions options;
    bool countGiven = false;
    bool contendersGiven = false;
};

// The options of tessik bench, in the order --help lists them.
const std::vector<Option<BenchArgs>>& BenchOptionTable();

// Raises a CliError naming the mistake.
BenchOptions ParseBenchOptions(const std::vector<std::string_view>& args);

}  // namespace tessik::cli
