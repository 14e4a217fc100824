#include "trace/Trace.h"

#include <array>

namespace tessik {

namespace {

constexpr std::array<TraceSortInfo, 4> kSorts{{
    {TraceSort::Tessik, "tessik", "Tessik rule"},
    {TraceSort::Stable, "stable", "Tessik rule, stable"},
    {TraceSort::Power, "power", "powersort"},
    {TraceSort::TopDown, "top-down", "top-down merge sort"},
}};

constexpr std::array<std::string_view, 6> kEventNames{
    "run", "compare", "move", "merge-begin", "merge-end", "power"};

}  // namespace

std::span<const TraceSortInfo> AllTraceSorts() { return kSorts; }

std::string_view TraceSortName(TraceSort sort) { return kSorts[static_cast<std::size_t>(sort)].name; }

std::string_view TraceSortTitle(TraceSort sort) { return kSorts[static_cast<std::size_t>(sort)].title; }

std::optional<TraceSort> TraceSortNamed(std::string_view name) {
    for (const TraceSortInfo& s : kSorts)
        if (s.name == name) return s.sort;
    return std::nullopt;
}

std::string_view TraceEventName(TraceEventKind kind) { return kEventNames[static_cast<std::size_t>(kind)]; }

std::optional<TraceEventKind> TraceEventNamed(std::string_view name) {
    for (std::size_t i = 0; i < kEventNames.size(); ++i)
        if (kEventNames[i] == name) return static_cast<TraceEventKind>(i);
    return std::nullopt;
}

bool operator==(const Trace& a, const Trace& b) {
    return a.sort == b.sort && a.descending == b.descending && a.values == b.values &&
           a.events == b.events && a.stacks == b.stacks && a.stats.comparisons == b.stats.comparisons &&
           a.stats.moves == b.stats.moves && a.stats.runs == b.stats.runs && a.shape == b.shape &&
           a.seed == b.seed;
}

}  // namespace tessik
