#pragma once

#include <string>
#include <vector>

#include "workbench/Runner.h"

namespace tessik::bench {

// Where a run was made, for reading its figures later.
struct Machine {
    std::string cpu;        // the model name
    unsigned cores = 0;     // logical processors
    std::string caches;     // "L1d 32 KiB, L1i 32 KiB, L2 1 MiB, L3 32 MiB"
    std::string load;       // the 1, 5 and 15 minute load averages
    std::string compiler;   // what built this program
    std::string buildType;  // its CMake build type
    std::string date;       // when the run ended, UTC, ISO 8601
};

Machine ThisMachine();

struct Report {
    Plan plan;
    Machine machine;
    std::vector<Result> results;
    std::string version;
};

// The same results for people (a header naming the machine, then a narrow
// table for each block and a closing line naming its fastest contender), and
// for programs (CSV with a header line; JSON with "version", "seed",
// "machine" and "results").
std::string FormatTable(const Report& report);
std::string FormatCsv(const Report& report);
std::string FormatJson(const Report& report);

// Milliseconds in the unit that suits them: "812 ns", "3.41 µs", "38.2 ms", "1.25 s".
std::string FormatDuration(double ms);

}  // namespace tessik::bench
