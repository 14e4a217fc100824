#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workbench/Contenders.h"
#include "shapes/Shapes.h"
#include "cli/BenchOptions.h"

namespace tessik::cli {

// One contender on one shape, size and direction.
struct BenchResult {
    Shape shape;
    int32_t n;
    bool descending;
    bench::Contender contender;
    double medianMs, minMs, maxMs;
    bench::OperationCounts counts;
    std::optional<double> ratioToStdList;  // nothing when the baseline was not timed
};

// The same results for people (a table for each shape, size and direction)
// and for programs (CSV with a header line; JSON with "version", "seed" and
// "results").
std::string FormatTable(const BenchOptions& options, const std::vector<BenchResult>& results);
std::string FormatCsv(const std::vector<BenchResult>& results);
std::string FormatJson(const BenchOptions& options, const std::vector<BenchResult>& results);

}  // namespace tessik::cli
