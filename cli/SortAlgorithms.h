#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/Sorts.h"
#include "cli/InputReader.h"
#include "cli/OutputWriter.h"

namespace tessik::cli {

// Values in order, as a sort or a merge left them.
class SortedValues {
public:
    virtual ~SortedValues() = default;
    // Writes them one per line (equal neighbours once when unique), freeing
    // them in the same walk: after a sort the nodes lie all over memory, and
    // a second walk of ten million of them costs seconds.
    virtual void WriteTo(OutputWriter& out, bool unique) = 0;
    // What --stats shows, in order: "comparisons", "moves", ...
    virtual std::vector<std::pair<std::string_view, int64_t>> Counts() const = 0;
    double milliseconds = 0;  // the sort alone
};

// Reads every input, handing each value to the sink.
using ReadAll = std::function<void(const InputReader::Sink&)>;

// A sort tessik sort can use (-a NAME): one of the catalogue's
// (catalogue/Sorts.h) marked kUsedBySort, under its name there.
struct SortAlgorithm {
    program::SortId id;
    std::string_view name;
    std::string_view alias;  // an older spelling, still accepted
    std::string_view about;  // for --help and the man page
    std::function<std::unique_ptr<SortedValues>(const ReadAll& read, bool descending)> sort;
};

// Every sort of -a, the default first, in the catalogue's order.
const std::vector<SortAlgorithm>& SortAlgorithms();
// By name or alias; null when -a does not take it.
const SortAlgorithm* SortAlgorithmNamed(std::string_view name);
// "engine, tessik, ...": what -a takes.
std::string SortAlgorithmNames();

}  // namespace tessik::cli
