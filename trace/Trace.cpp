/*
 * Keeps the tables that tie the traced sorts and the event kinds to their names, and compares
 * traces. The sort table takes its names from the catalogue when it is first asked for, while the
 * event table is fixed at compile time. Lookups go both ways, from enumerator to name for writing
 * a trace and from name to enumerator for reading one.
 */
#include "trace/Trace.h"

#include <array>
#include <stdexcept>

#include "catalogue/NameTable.h"

namespace tessik {

namespace {

using program::SortId;

// The titles are the window's; the names are the catalogue's.
std::array<TraceSortInfo, 5> MakeSorts() {
    // The rows must stand in the order of TraceSort's enumerators, because TraceSortName and
    // TraceSortTitle use the enumerator as the index. The empty names are filled in below.
    std::array<TraceSortInfo, 5> sorts{{
        {TraceSort::Tessik, SortId::Tessik, {}, "Tessik rule"},
        {TraceSort::Stable, SortId::TessikStable, {}, "Tessik rule, stable"},
        {TraceSort::Power, SortId::Power, {}, "powersort"},
        {TraceSort::TopDown, SortId::TopDown, {}, "top-down merge sort"},
        {TraceSort::Fast, SortId::Fast, {}, "tessik::sort"},
    }};
    for (TraceSortInfo& s : sorts) {
        const program::SortInfo& entry = program::SortInfoOf(s.id);
        // A row whose catalogue entry lacks the trace flag stops the table from being built, so a
        // mismatch shows at the first lookup.
        if (!(entry.uses & program::kUsedByTrace)) throw std::logic_error("a sort that is not traced");
        s.name = entry.name;
    }
    return sorts;
}

const std::array<TraceSortInfo, 5>& Sorts() {
    // Built once, at the first call, and kept to the program's end, so the span from AllTraceSorts
    // stays valid.
    static const std::array<TraceSortInfo, 5> sorts = MakeSorts();
    return sorts;
}

struct EventName {
    TraceEventKind kind;
    std::string_view name;
};

// These names are the "e" field of the JSON, so renaming one makes traces already written
// unreadable. The size must grow with the rows; a size too large would leave rows with an empty
// name and the kind Run.
constexpr std::array<EventName, 11> kEvents{{
    {TraceEventKind::Run, "run"},
    {TraceEventKind::Compare, "compare"},
    {TraceEventKind::Move, "move"},
    {TraceEventKind::MergeBegin, "merge-begin"},
    {TraceEventKind::MergeEnd, "merge-end"},
    {TraceEventKind::Power, "power"},
    {TraceEventKind::Fill, "fill"},
    {TraceEventKind::EntryRun, "entry-run"},
    {TraceEventKind::EntryMerge, "entry-merge"},
    {TraceEventKind::EntryPart, "entry-part"},
    {TraceEventKind::Relink, "relink"},
}};

constexpr program::NameTable<EventName, &EventName::kind> kEventNames{kEvents};

}  // namespace

std::span<const TraceSortInfo> AllTraceSorts() { return Sorts(); }

std::string_view TraceSortName(TraceSort sort) { return Sorts()[static_cast<std::size_t>(sort)].name; }

std::string_view TraceSortTitle(TraceSort sort) { return Sorts()[static_cast<std::size_t>(sort)].title; }

// The catalogue resolves the name first, and its entry's id then finds the row. A sort that the
// catalogue knows but that has no row here gives none, just as an unknown name does.
std::optional<TraceSort> TraceSortNamed(std::string_view name) {
    const program::SortInfo* entry = program::SortNamed(name);
    if (!entry) return std::nullopt;
    for (const TraceSortInfo& s : Sorts())
        if (s.id == entry->id) return s.sort;
    return std::nullopt;
}

std::string_view TraceEventName(TraceEventKind kind) { return kEventNames.NameOf(kind); }

std::optional<TraceEventKind> TraceEventNamed(std::string_view name) { return kEventNames.Named(name); }

bool IsStretchEvent(TraceEventKind kind) {
    return kind == TraceEventKind::EntryRun || kind == TraceEventKind::EntryMerge || kind == TraceEventKind::EntryPart;
}

// An entry merge counts as a merge's end, not its beginning, since its event already holds the
// merged slots. Fill and EntryPart keep their own kind.
TraceEventKind StepKindOf(TraceEventKind kind) {
    switch (kind) {
        case TraceEventKind::EntryRun: return TraceEventKind::Run;
        case TraceEventKind::EntryMerge: return TraceEventKind::MergeEnd;
        case TraceEventKind::Relink: return TraceEventKind::Move;
        default: return kind;
    }
}

// Written out field by field, so a new field of Trace or a new count in the stats must be added
// here to be compared. Events compare their stackAt too, so the same stacks laid out differently
// make two traces unequal.
bool operator==(const Trace& a, const Trace& b) {
    return a.sort == b.sort && a.descending == b.descending && a.values == b.values &&
           a.events == b.events && a.stacks == b.stacks && a.stretches == b.stretches &&
           a.stats.comparisons == b.stats.comparisons &&
           a.stats.moves == b.stats.moves && a.stats.runs == b.stats.runs && a.shape == b.shape &&
           a.seed == b.seed;
}

}  // namespace tessik
