#pragma once

// The catalogue of sorts: every sort the program runs, measures or shows,
// with its one name. `tessik sort -a`, `tessik bench --contenders`,
// `tessik trace --sort` and the watch window all take their sorts, names and
// help from here; how each is run is in RunOnList.h (the std::list and
// std::vector ones) and engine/Engine.h (the engine). Qt-free.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/NameTable.h"

namespace tessik::program {

enum class SortId : std::uint8_t {
    Engine,                 // the program's engine: boxed values, a TComparator object
    Tessik,                 // tessik::tessik_sort on a std::list
    TessikStable,           // tessik::stable_tessik_sort on a std::list
    Power,                  // tessik::power_sort on a std::list
    StdList,                // std::list::sort, the baseline of every ratio
    StdSort,                // std::sort on a std::vector
    StdStableSort,          // std::stable_sort on a std::vector
    VectorRelink,           // the list's iterators copied to a vector, std::sort, relinked
    VectorRelinkStable,     // the same with std::stable_sort
    VectorKeyRelink,        // (key, iterator) pairs, std::sort on the keys, relinked
    VectorKeyRelinkStable,  // the same with std::stable_sort
    Fast,                   // tessik::sort on a std::list
    FastKey,                // tessik::sort with the key as its projection
    FastLambda,             // tessik::sort with a lambda comparing the keys
    Floor,                  // what any relinking sort pays: fill, key sort, relink (workbench/Floor.h)
    TopDown,                // the textbook top-down merge sort of a std::list (TopDownMergeSort.h)
};

// What a sort counts by itself (bits). Comparisons can always be counted
// from outside, through the comparator; moves and runs only by the sort.
enum SortCounts : std::uint8_t {
    kCountsComparisons = 1,
    kCountsMoves = 2,
    kCountsRuns = 4,
    kCountsDataCount = 8,  // the engine's run records
};

// Where the values lie while the sort runs.
enum class Container : std::uint8_t {
    EngineList,  // the program's TLinkedList of boxed TIntegers (RunEngine)
    StdList,     // a std::list (SortList)
    StdVector,   // a std::vector (SortVector)
};

// Where a sort is offered (bits).
enum SortUses : std::uint8_t {
    kUsedBySort = 1,   // tessik sort -a: a sort of the product, not a peer
    kUsedByBench = 2,  // tessik bench --contenders
    kUsedByTrace = 4,  // tessik trace --sort and the watch window: it reports to an observer
                       // (tessik::sort: its phases, trace/RecordPhases.cpp)
};

struct SortInfo {
    SortId id;
    std::string_view name;   // the one name, on the command line and in every output
    std::string_view alias;  // an older spelling, still accepted; empty if none
    std::string_view label;  // the call it makes, for people ("power_sort")
    std::string_view about;  // what it is, one phrase for --help
    bool stable;             // equal elements keep their order
    std::uint8_t counts;     // SortCounts
    bool int32Only;          // takes 32-bit integers only (the engine boxes nothing else)
    Container container;
    std::uint8_t uses;       // SortUses
};

// Every sort, in the order every list shows them.
std::span<const SortInfo> AllSorts();
const NameTable<SortInfo, &SortInfo::id>& SortNames();
const SortInfo& SortInfoOf(SortId id);
// By name or alias; null when no sort has it.
const SortInfo* SortNamed(std::string_view name);

// The sorts offered for one use, in catalogue order.
std::vector<SortInfo> SortsFor(SortUses use);
// "name (about), ..." of the sorts for one use, for an option's help.
std::string SortsHelp(SortUses use, std::string_view lastJoint = ", ");

}  // namespace tessik::program
