#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Sorts.h"

namespace tessik::cli {

// A sort tessik sort can use (-a NAME): one of the catalogue's
// (catalogue/Sorts.h) marked kUsedBySort, under its name there;
// cli/SortRecords.cpp runs each.
struct SortAlgorithm {
    program::SortId id;
    std::string_view name;
    std::string_view alias;  // an older spelling, still accepted
    std::string_view about;  // for --help and the man page
};

// Every sort of -a, in the catalogue's order.
const std::vector<SortAlgorithm>& SortAlgorithms();
// By name or alias; null when -a does not take it.
const SortAlgorithm* SortAlgorithmNamed(std::string_view name);
// "engine, tessik, ...": what -a takes.
std::string SortAlgorithmNames();

}  // namespace tessik::cli
