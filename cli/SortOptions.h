#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/OptionTable.h"

namespace tessik::cli {

struct SortAlgorithm;

struct SortOptions {
    enum class Check { None, Report, Quiet };  // none, -c, -C

    bool help = false;
    bool version = false;
    bool descending = false;
    bool stats = false;
    bool unique = false;
    bool merge = false;
    Check check = Check::None;
    const SortAlgorithm* algorithm = nullptr;  // -a; set to the default by the parser
    std::vector<std::string> files;     // read one after another; none or "-": standard input
    std::optional<std::string> output;  // -o: written once the whole input is sorted
};

// The options of tessik sort, in the order --help lists them.
const std::vector<Option<SortOptions>>& SortOptionTable();

// Raises a CliError naming the mistake.
SortOptions ParseSortOptions(const std::vector<std::string_view>& args);

}  // namespace tessik::cli
