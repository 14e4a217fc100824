#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/OptionTable.h"
#include "cli/SortKeys.h"

namespace tessik::cli {

struct SortAlgorithm;

struct SortOptions {
    enum class Check { None, Report, Quiet };  // none, -c, -C

    bool help = false;
    bool version = false;
    bool stats = false;
    bool unique = false;
    bool merge = false;
    Check check = Check::None;
    const SortAlgorithm* algorithm = nullptr;  // -a; set to the default by the parser
    bool algorithmGiven = false;
    std::vector<std::string> files;     // read one after another; none or "-": standard input
    std::optional<std::string> output;  // -o: written once the whole input is sorted
    std::optional<uint64_t> bufferBytes;  // -S: the memory the sort may take
    std::vector<std::string> temporaryDirs;  // -T

    // The order: keys as given, then completed by the parser (global flags
    // given to keys without their own; the whole line when there is no -k).
    LineOrder order;

    // What the global flags (-b -n -g -h -r) set, and the -k keys as given.
    SortKey global;
    unsigned globalOrders = 0;  // one bit per order letter given (-n -g -h)
    std::vector<SortKey> keys;
    std::vector<unsigned> keyOrders;
    std::string checkLetters;  // the letters of -c and -C as given, for the message
};

// The options of tessik sort, in the order --help lists them.
const std::vector<Option<SortOptions>>& SortOptionTable();

// Raises a CliError naming the mistake.
SortOptions ParseSortOptions(const std::vector<std::string_view>& args);

}  // namespace tessik::cli
