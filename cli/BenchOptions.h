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

// The workbench's plan as the options give it, and what only the command
// line has: the plan's fields are defined (with their defaults) in one place,
// workbench/Runner.h.
struct BenchOptions : bench::Plan {
    bool help = false;
    int32_t count = bench::kDefaultSize;  // --count: the one size
    ReportFormat format = ReportFormat::Table;
    std::optional<std::string> output;  // -o: the report goes there

    const std::vector<int32_t>& Sizes() const { return sizes; }
};

// The options while they are read: what was given, for the checks of
// options that do not go together.
struct BenchArgs {
    BenchOptions options;
    bool countGiven = false;
    bool sizesGiven = false;
    bool contendersGiven = false;
};

// The options of tessik bench, in the order --help lists them.
const std::vector<Option<BenchArgs>>& BenchOptionTable();

// Raises a CliError naming the mistake.
BenchOptions ParseBenchOptions(const std::vector<std::string_view>& args);

}  // namespace tessik::cli
