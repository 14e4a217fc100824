#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/Contenders.h"
#include "workbench/Runner.h"
#include "shapes/Shapes.h"

namespace tessik::cli {

// The generator's seed when --seed is not given, so that runs are repeatable.
inline constexpr uint32_t kDefaultSeed = bench::kDefaultSeed;

struct SortOptions {
    bool help = false;
    bool descending = false;
    bool stats = false;
    std::vector<std::string> files;     // read one after another; none or "-": standard input
    std::optional<std::string> output;  // -o: written once the whole input is sorted
};

enum class ReportFormat { Table, Csv, Json };

struct BenchOptions {
    bool help = false;
    int32_t count = 1000000;      // the one size when --sizes is not given
    std::vector<int32_t> sizes;   // --sizes; empty: {count}
    uint32_t range = bench::kDefaultRange;
    uint32_t seed = kDefaultSeed;
    int32_t repeat = 5;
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

// Both raise a CliError naming the mistake.
SortOptions ParseSortOptions(const std::vector<std::string_view>& args);
BenchOptions ParseBenchOptions(const std::vector<std::string_view>& args);

}  // namespace tessik::cli
