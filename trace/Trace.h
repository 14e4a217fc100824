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

enum class TraceSort { Tessik, Stable, Power };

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

enum class TraceEventKind : std::uint8_t { Run, Compare, Move, MergeBegin, MergeEnd, Power };

std::string_view TraceEventName(TraceEventKind kind);
std::optional<TraceEventKind> TraceEventNamed(std::string_view name);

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
    // the trace.
    std::uint32_t stackAt = 0;
    std::uint32_t stackSize = 0;
    friend bool operator==(const TraceEvent&, const TraceEvent&) = default;
};

struct Trace {
    TraceSort sort = TraceSort::Tessik;
    bool descending = false;
    std::vector<std::int32_t> values;
    std::vector<TraceEvent> events;
    std::vector<TraceRun> stacks;  // the run stacks of the merge events, one after the other
    sort_stats stats;              // what the sort itself counted

    // Where the input came from, when it was made from a shape (for the
    // reader's information; the values are what counts).
    std::string shape;
    std::optional<std::uint32_t> seed;

    std::span<const TraceRun> StackOf(const TraceEvent& e) const {
        return std::span<const TraceRun>(stacks).subspan(e.stackAt, e.stackSize);
    }
    friend bool operator==(const Trace& a, const Trace& b);
};

// Sorts a std::list of the values with the sort, ascending or descending
// (std::less<> or std::greater<>), and records what it did.
Trace RecordTrace(std::span<const std::int32_t> values, TraceSort sort, bool descending);

}  // namespace tessik
