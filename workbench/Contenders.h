#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tessik::bench {

// The sorts measured side by side, each on the same values.
enum class Contender {
    Engine,         // the program's engine: boxed values, a TComparator object
    Tessik,         // tessik::tessik_sort on a std::list<int32_t>
    TessikStable,   // tessik::stable_tessik_sort on a std::list<int32_t>
    Power,          // tessik::power_sort on a std::list<int32_t>
    StdList,        // std::list<int32_t>::sort, the baseline of every ratio
    StdSort,        // std::sort on a std::vector<int32_t>
    StdStableSort,  // std::stable_sort on a std::vector<int32_t>
};

struct ContenderInfo {
    Contender contender;
    std::string_view name;   // as given on the command line and in every output
    std::string_view label;  // what it runs, for people
    bool hasMoves;           // whether it counts the nodes it moves
};

// Every contender, in the order of the list above.
std::span<const ContenderInfo> AllContenders();
const ContenderInfo& InfoOf(Contender contender);
std::optional<Contender> ContenderNamed(std::string_view name);

struct OperationCounts {
    uint64_t comparisons = 0;
    std::optional<uint64_t> moves;  // only where the contender counts them
    int32_t dataCount = 0;          // the engine's run records; 0 for the others
};

// One sort made ready: the container is filled when it is made, Sort() is the
// part worth timing, and destroying it frees the container.
class PreparedSort {
public:
    virtual ~PreparedSort() = default;
    virtual void Sort() = 0;
    // After Sort(): whether the container holds the values in order.
    virtual bool InOrder() const = 0;
    // The counts the sort keeps by itself (the engine's comparator always
    // counts); nothing for the others.
    virtual std::optional<OperationCounts> OwnCounts() const { return std::nullopt; }
};

std::unique_ptr<PreparedSort> Prepare(Contender contender, std::span<const int32_t> values,
                                      bool descending);

// The engine's list filled straight from the generator, as the window does,
// with no vector of values beside it (for measuring the engine's memory).
std::unique_ptr<PreparedSort> PrepareEngineFromGenerator(int32_t n, uint32_t seed,
                                                         uint32_t range, bool descending);

// An untimed run that counts: the comparisons through a counting comparator,
// the moves where the contender keeps them. Throws std::logic_error when the
// result is not in order.
OperationCounts CountOperations(Contender contender, std::span<const int32_t> values,
                                bool descending);

// Heap bytes a value costs in the contender's container, beside the shared
// vector of values: what a run needs on top of that vector.
std::size_t BytesPerValue(Contender contender);

// Hands freed memory back, so that every run starts from the same heap: a
// list freed in sorted order would otherwise give the next list of its node
// size a scattered layout, and each run would measure a different one.
void ReleaseFreedMemory();

}  // namespace tessik::bench
