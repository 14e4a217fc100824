#pragma once

#include <string_view>
#include <vector>

namespace tessik::cli {

// Which sort puts the lines in order (cli/SortRecords.cpp runs each).
enum class SortKind { Engine, Tessik, Stable, Power, Fast };

// A sort tessik sort can use (-a NAME).
struct SortAlgorithm {
    std::string_view name;
    std::string_view about;  // for --help and the man page
    SortKind kind;
};

// Every sort of -a. The one place a sort is added.
const std::vector<SortAlgorithm>& SortAlgorithms();
const SortAlgorithm* SortAlgorithmNamed(std::string_view name);

}  // namespace tessik::cli
