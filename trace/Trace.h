#pragma once

// A trace of one sort of a list: the input values and, in order, everything
// the sort did to them, as the library's observer reports it. Elements are
// named by their index in the input, so a trace can be replayed on the input
// alone (see Replay.h) and written out for other programs (TraceJson.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tessik/tessik_sort.h>

#include "catalogue/Sorts.h"

namespace tessik {

// The library's three run-merge sorts, the textbook merge sort of a list to
// hold them against (Record.cpp), and tessik::sort, watched in its phases:
// the fill, the entry sort, the relink (RecordPhases.cpp).
enum class TraceSort { Tessik, Stable, Power, TopDown, Fast };

// A sort of the catalogue that reports to an observer (program::kUsedByTrace).
struct TraceSortInfo {
    TraceSort sort;
    program::SortId id;      // its catalogue entry
    std::string_view name;   // the catalogue's, as given on the command line and in the JSON
    std::string_view title;  // as the window shows it
};

std::span<const TraceSortInfo> AllTraceSorts();
std::string_view TraceSortName(TraceSort sort);
std::string_view TraceSortTitle(TraceSort sort);
// By the catalogue's name or alias.
std::optional<TraceSort> TraceSortNamed(std::string_view name);

enum class TraceEventKind : std::uint8_t {
    Run, Compare, Move, MergeBegin, MergeEnd, Power,
    Fill, EntryRun, EntryMerge, EntryPart, Relink,  // tessik::sort's phases
};

std::string_view TraceEventName(TraceEventKind kind);
std::optional<TraceEventKind> TraceEventNamed(std::string_view name);
// An entry event of tessik::sort (its slots in Trace::stretches).
bool IsStretchEvent(TraceEventKind kind);
// The kind a step by run, merge or move stops at, which tessik::sort's entry
// runs, entry merges and relinks count as.
TraceEventKind StepKindOf(TraceEventKind kind);

// Stands for the end of the list where an element is expected.
inline constexpr std::int32_t kEndOfList = -1;

// A run of consecutive elements of the list, by its first and last element.
struct TraceRun {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::uint32_t count = 0;
    friend bool operator==(const TraceRun&, const TraceRun&) = default;
};

// One thing the sort did. Which fields mean something depends on the kind:
//   Run         run: the natural run found
//   Compare     x, y, result: the sort called comp(x, y) and got result
//   Move        run.first, run.last: the block; before: the element it was
//               relinked in front of (kEndOfList for the end)
//   MergeBegin  level: run at that stack level; run, other: the runs a (at
//               level) and b (at level + 1); stack: the stack then
//   MergeEnd    level, run: the merged run; stack: the stack after it
//   Power       level, power: the boundary power between the run at level
//               and the next one (power_sort only)
// and for tessik::sort, whose array of entries has slots 0 .. n-1:
//   Fill        x, y: the fill wrote element x's entry into slot y
//   EntryRun    run.first, run.count: the entry sort took a run of slots
//               [first, first + count); stretch: what they now hold
//   EntryMerge  run.first, run.count: the merged slots; other.count: the
//               first run's length; stretch: what the slots now hold
//   EntryPart   run.first, run.count: a part of the array is in order;
//               stretch: what the slots from run.first to the array's end
//               hold (the part's buffer after it read back from the list)
//   Relink      x, before: the relink put element x in front of before
//               (kEndOfList: at the end); before == the element after x:
//               x is already in place and no link changes
struct TraceEvent {
    TraceEventKind kind = TraceEventKind::Run;
    bool result = false;
    std::uint32_t level = 0;
    std::uint32_t power = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t before = kEndOfList;
    TraceRun run;
    TraceRun other;
    // The run stack, bottom first, is stacks[stackAt, stackAt + stackSize) of
    // the trace; for the entry events, the stretch's elements, first slot
    // first, are stretches[stackAt, stackAt + stackSize).
    std::uint32_t stackAt = 0;
    std::uint32_t stackSize = 0;
    friend bool operator==(const TraceEvent&, const TraceEvent&) = default;
};

struct Trace {
    TraceSort sort = TraceSort::Tessik;
    bool descending = false;
    std::vector<std::int32_t> values;
    std::vector<TraceEvent> events;
    std::vector<TraceRun> stacks;         // the run stacks of the merge events, one after the other
    std::vector<std::int32_t> stretches;  // the slots of the entry events, one after the other
    // What the sort itself counted; for tessik::sort, which counts nothing,
    // its compare events, the relinks that change links, and its entry runs.
    sort_stats stats;

    // Where the input came from, when it was made from a shape (for the
    // reader's information; the values are what counts).
    std::string shape;
    std::optional<std::uint32_t> seed;

    std::span<const TraceRun> StackOf(const TraceEvent& e) const {
        return std::span<const TraceRun>(stacks).subspan(e.stackAt, e.stackSize);
    }
    std::span<const std::int32_t> StretchOf(const TraceEvent& e) const {
        return std::span<const std::int32_t>(stretches).subspan(e.stackAt, e.stackSize);
    }
    friend bool operator==(const Trace& a, const Trace& b);
};

// Sorts a std::list of the values with the sort, ascending or descending
// (std::less<> or std::greater<>), and records what it did.
Trace RecordTrace(std::span<const std::int32_t> values, TraceSort sort, bool descending);

}  // namespace tessik
