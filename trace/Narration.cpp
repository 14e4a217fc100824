/*
 * Puts the current position of a TraceReplay into English. Narrate has NarrateDone word the event
 * just made and, for sorts other than TraceSort::Fast, adds the move that the marks show as coming
 * next. NarrateDone passes the events of TraceSort::Fast on to NarratePhase and words those of the
 * other sorts itself. The helpers keep nothing between calls: they read the replay as it stands
 * after the event, so their indexes into its stack, powers and slots hold only for that position.
 */
#include "trace/Narration.h"

#include <algorithm>
#include <optional>
#include <ranges>
#include <string_view>

#include <tessik/detail/short_sort.h>

namespace tessik {

namespace {

// `element` is an index into the trace's values, not a value. There is no range check, so callers
// test for kEndOfList first.
std::string Value(const TraceReplay& r, std::int32_t element) {
    return std::to_string(r.GetTrace().values[static_cast<std::size_t>(element)]);
}

// Levels count from 0 and runs are told from 1: level 0 gives "runs 1 and 2".
std::string Runs(std::uint32_t level) {
    return "runs " + std::to_string(level + 1) + " and " + std::to_string(level + 2);
}

// Only 1 takes the singular, so zero reads "0 moves".
std::string Count(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The stack holds indexes into the tree, so a run takes two lookups; `level` must be below the
// stack's size.
const MergeNode& RunAt(const TraceReplay& r, std::size_t level) {
    return r.Tree()[static_cast<std::size_t>(r.Stack()[level])];
}

// Why the runs at `level` and the one above it merge now: the rule that
// holds, or the end of the list.
std::string WhyMerge(const TraceReplay& r, std::uint32_t level) {
    const std::string runs = Runs(level);
    const std::string end = "no run is left to find, so the stack merges from the top: " + runs + " merge";
    if (r.GetTrace().sort == TraceSort::Power) {
        const auto powers = r.Powers();
        const std::int32_t below = powers[level];
        // -1 says that there is no boundary above, which leaves the end of the list as the reason.
        const std::int32_t above = level + 1 < powers.size() ? powers[level + 1] : -1;
        // The power rule is told only when the lower boundary's power is strictly greater: 3 below
        // a new 2 gives the rule, while 2 below 2 gives the end of the list.
        if (above < 0 || below <= above) return end;
        return "the boundary between " + runs + " has power " + std::to_string(below) + " > " +
               std::to_string(above) + ", the power of the new boundary above run " + std::to_string(level + 2) +
               ", so " + runs + " merge first";
    }
    const std::uint32_t low = RunAt(r, level).run.count;
    const std::uint32_t high = RunAt(r, level + 1).run.count;
    // Comes before the test of lengths, since halves merge whatever their lengths; a longer lower
    // half would otherwise be put down to the end of the list.
    if (r.GetTrace().sort == TraceSort::TopDown)
        return "runs " + std::to_string(level + 1) + " and " + std::to_string(level + 2) + " are the two halves, of " +
               std::to_string(low) + " and " + std::to_string(high) + " values, of a stretch of " +
               std::to_string(low + high) + ", both sorted now, so they merge";
    // The length rule speaks of the top two runs, and only when the lower is not the longer. 4
    // values under 4 merge by the rule; 5 under 4 merge only because no run is left to find.
    if (level + 2 != r.Stack().size() || low > high) return end;
    return "run " + std::to_string(level + 1) + " has " + Count(low, "value", "values") + ", not more than run " +
           std::to_string(level + 2) + "'s " + std::to_string(high) + ", so " + runs + " merge";
}

std::string Capitalised(std::string s) {
    // Changes only a first letter from a to z, so a sentence that opens with a digit comes back as
    // it was.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// A move, made or about to be made; `relinks` whether any link changes.
std::string MoveSentence(const TraceReplay& r, const TraceEvent& e, bool relinks, bool merging) {
    // The ends are compared as elements, not as values, so a block of two equal values is still
    // told as a block.
    const std::string block = e.run.first == e.run.last
                                  ? "the value " + Value(r, e.run.first)
                                  : "the block " + Value(r, e.run.first) + ".." + Value(r, e.run.last);
    const std::string where = e.before == kEndOfList ? "to the end of the list" : "in front of " + Value(r, e.before);
    if (!relinks)
        return block + " is already " + (e.before == kEndOfList ? "at the end of the list" : "where it belongs, " + where) +
               ": no link changes (the move that ends a merge, counted all the same).";
    // Outside a merge a move comes from the search for a run, and the sentence then adds its
    // reason.
    return block + " moves " + where + ": three links change" +
           (merging ? "" : " (the first pair of a run was out of order)") + ".";
}

// Whether element a stands before b where they are compared: in the list,
// or, for tessik::sort once its array is filled, in the array.
bool Earlier(const TraceReplay& r, std::int32_t a, std::int32_t b) {
    const auto slots = r.Slots();
    // A slot 0 below zero is taken as an array not yet filled, and the order of the list decides
    // instead.
    if (r.GetTrace().sort == TraceSort::Fast && !slots.empty() && slots[0] >= 0) {
        for (std::int32_t s : slots) {
            if (s == a) return true;
            if (s == b) return false;
        }
    }
    // Also reached when neither element is in the slots. The walk stops at whichever of the two
    // comes first.
    for (std::int32_t x = r.First(); x != kEndOfList; x = r.Next(x)) {
        if (x == a) return true;
        if (x == b) return false;
    }
    // Neither was met, so `a` counts as the earlier.
    return true;
}

// comp(x, y) said in the order the two values stand (the earlier first):
// the relation between them, then what the answer means for the sort.
std::string CompareSentence(const TraceReplay& r, const TraceEvent& e, const std::string& context) {
    const std::string x = Value(r, e.x), y = Value(r, e.y);
    const bool xFirst = Earlier(r, e.x, e.y);
    // comp(x, y) true is x < y (ascending) or x > y (descending); false is
    // the converse, or a tie. Turned round where y stands first.
    const bool below = e.result != r.GetTrace().descending;  // x < y, or x >= y when false
    // Ascending, with x = 5, y = 3, y standing first and the answer false: `below` is false, and
    // the relation reads "3 <= 5". Descending, with the same values and the answer true, `below`
    // is false again and it reads "3 < 5".
    std::string relation;
    if (xFirst) relation = x + (e.result ? (below ? " < " : " > ") : (below ? " <= " : " >= ")) + y;
    else relation = y + (e.result ? (below ? " > " : " < ") : (below ? " >= " : " <= ")) + x;
    // A false answer covers ties too, hence "need not come before" rather than "comes after".
    return "Compare " + (xFirst ? x + " with " + y : y + " with " + x) + ": " + relation + ", so " + x +
           (e.result ? " comes before " : " need not come before ") + y + " (" + context + ").";
}

// Declared ahead because Narrate calls the first and the first calls the second, and both are
// defined further down.
std::string NarrateDone(const TraceReplay& r);
std::string NarratePhase(const TraceReplay& r, const TraceEvent& e);

}  // namespace

std::string Narrate(const TraceReplay& r) {
    std::string s = NarrateDone(r);
    // The band already shades a move about to be made: say what it is (a
    // relink says it when made).
    const ListMarks marks = r.Marks();
    // This move is not made yet, so the links it would change are in oldLinks; for a move already
    // made, NarrateDone looks at newLinks. Either being empty means that no link changes.
    if (marks.moving && r.GetTrace().sort != TraceSort::Fast)
        s += " Next, " + MoveSentence(r, *marks.moving, !marks.oldLinks.empty(), marks.mergeLevel.has_value());
    return s;
}

namespace {

std::string NarrateDone(const TraceReplay& r) {
    const Trace& trace = r.GetTrace();
    const std::size_t at = r.Position();
    // Must come first: with no event made, events[at - 1] would index before the start. An empty
    // trace stops here too, although its position is also the end.
    if (at == 0)
        return "The input: " + Count(trace.values.size(), "value", "values") + " in their given order. " +
               (trace.sort == TraceSort::Fast
                    ? "Step forward to watch the sort check the order, fill its array of entries, sort the entries "
                      "and relink the list from them."
                    : "Step forward to watch the sort look for its first run.");
    // At the end the totals take the place of the last event's own sentence.
    if (at == r.EventCount()) {
        const ReplayCounters& c = r.Counters();
        return "Sorted: " + Count(c.comparisons, "comparison", "comparisons") + ", " +
               Count(c.moves, "move", "moves") + ", " + Count(c.runs, "run", "runs") + " merged in " +
               Count(c.merges, "merge", "merges") +
               (trace.sort == TraceSort::Fast ? " of entries; each node relinked at most once." : ".");
    }
    const TraceEvent& e = trace.events[at - 1];
    // From here on the sort is one that works with the stack of runs.
    if (trace.sort == TraceSort::Fast) return NarratePhase(r, e);
    const std::optional<std::uint32_t> merging = r.Marks().mergeLevel;
    switch (e.kind) {
        case TraceEventKind::Run: {
            // The new run is already on the stack, so the size is its number counted from 1.
            const std::size_t level = r.Stack().size();
            if (trace.sort == TraceSort::TopDown)
                return "The value " + Value(r, e.run.first) + " alone is a sorted half (run " + std::to_string(level) +
                       "): the list is cut in halves down to single values.";
            std::string s = "Run " + std::to_string(level) + " found: " +
                            (e.run.count == 1 ? "the single value " + Value(r, e.run.first)
                                              : Count(e.run.count, "value", "values") + " in order, from " +
                                                    Value(r, e.run.first) + " to " + Value(r, e.run.last)) +
                            ", put on top of the stack.";
            // Nothing after the run's last node means that the whole list has been cut into runs.
            // For the others, lengths are compared except under TraceSort::Power, whose merges go
            // by the powers of the boundaries.
            if (r.Next(e.run.last) == kEndOfList) s += " It is the last run.";
            else if (trace.sort != TraceSort::Power && level >= 2) {
                // `level` counts from 1 and includes the new run, so the run beneath it is at
                // level - 2: with two runs on the stack, index 0.
                const std::uint32_t low = RunAt(r, level - 2).run.count;
                // The converse of the length rule in WhyMerge. When the lower run is not longer
                // nothing is added here, and the merge gives its reason when it begins.
                if (low > e.run.count)
                    s += " Run " + std::to_string(level - 1) + " is longer (" + std::to_string(low) +
                         " > " + std::to_string(e.run.count) + "), so nothing merges yet.";
            }
            return s;
        }
        // Without a merge under way, the comparison belongs to the run not yet on the stack: with
        // two runs there, run 3.
        case TraceEventKind::Compare:
            return CompareSentence(r, e, merging ? "merging " + Runs(*merging)
                                                 : "looking for run " + std::to_string(r.Stack().size() + 1));
        case TraceEventKind::Move:
            return Capitalised(MoveSentence(r, e, !r.Marks().newLinks.empty(), merging.has_value()));
        // Told at the start of the merge, while both runs are still apart on the stack for
        // WhyMerge to measure.
        case TraceEventKind::MergeBegin: return Capitalised(WhyMerge(r, e.level)) + ".";
        // The merged run takes the lower of the two levels: at level 1, runs 2 and 3 become run 2.
        case TraceEventKind::MergeEnd:
            return Capitalised(Runs(e.level)) + " are one run now: " + Count(e.run.count, "value", "values") +
                   " in order, from " + Value(r, e.run.first) + " to " + Value(r, e.run.last) + ", run " +
                   std::to_string(e.level + 1) + " of the stack.";
        case TraceEventKind::Fill:
        case TraceEventKind::EntryRun:
        case TraceEventKind::EntryMerge:
        case TraceEventKind::EntryPart:
        case TraceEventKind::Relink: return NarratePhase(r, e);
        case TraceEventKind::Power: {
            std::string s = "The boundary between " + Runs(e.level) + " gets power " + std::to_string(e.power) +
                            " (powers come from where the two runs' middles lie in the list: the closer they lie, the higher the "
                            "power, and boundaries of higher power merge first).";
            const auto powers = r.Powers();
            // Level 0 has no boundary below it; testing that first keeps the index e.level - 1
            // from falling below the start of the powers.
            if (e.level == 0 || powers[e.level - 1] < static_cast<std::int32_t>(e.power))
                s += " No boundary below has a higher power, so nothing merges yet.";
            else
                s += " The boundary below has a higher power, so its runs merge first.";
            return s;
        }
    }
    // Reached only by a kind that has no case above, which gives an empty text.
    return {};
}

}  // namespace

namespace {

// Both ends are included. Callers pass first + count - 1 as `last`, so a stretch needs at least
// one entry: first 4 with count 3 gives "entries 4..6".
std::string Entries(std::size_t first, std::size_t last) {
    return first == last ? "entry " + std::to_string(first) : "entries " + std::to_string(first) + ".." + std::to_string(last);
}

// The events after position `at` up to the first that is not a comparison.
std::optional<TraceEventKind> NextNotCompare(const TraceReplay& r, std::size_t at) {
    // The last event made is at - 1, so the search starts with the first one still to come.
    const auto& events = r.GetTrace().events;
    for (std::size_t j = at; j < events.size(); ++j)
        if (events[j].kind != TraceEventKind::Compare) return events[j].kind;
    // Only comparisons are left, or nothing at all.
    return std::nullopt;
}

// Counts the events already made, the current one among them, so parts are numbered from 1.
std::size_t PartsUpTo(const TraceReplay& r, std::size_t at) {
    std::size_t parts = 0;
    for (std::size_t j = 0; j < at; ++j) parts += r.GetTrace().events[j].kind == TraceEventKind::EntryPart;
    return parts;
}

// What a comparison of tessik::sort is for, from where it stands.
std::string CompareContext(const TraceReplay& r) {
    const std::size_t n = r.Size();
    const bool filled = r.Filled();
    // A comparison does not record its purpose. It is worked out from the length of the list,
    // whether the array is filled, and the next event that is not a comparison.
    const std::optional<TraceEventKind> next = NextNotCompare(r, r.Position());
    if (!filled) {
        // The check of the order leads to a fill or, in a long list, to no relink at all because
        // nothing needs moving.
        if (next == TraceEventKind::Fill || (n > detail::kShortMax && next != TraceEventKind::Relink))
            return "checking whether the list is in order already, or descends";
        // Asked only after a coming fill is ruled out; a short list that goes on to fill its array
        // is still having its order checked.
        if (n <= detail::kShortMax)
            return "a list this short is sorted by insertion in a small array of its own, then relinked";
        // What remains is a long list that goes to the relink with no fill between, which is how a
        // wholly descending list is reversed.
        return "checking whether the list descends wholly";
    }
    // With the array filled, a relink next, or no further event but comparisons, means that the
    // entry sort is over.
    if (!next || next == TraceEventKind::Relink)
        return "the relink: merging the sorted parts of the array into a buffer, ahead of writing their links";
    if (next == TraceEventKind::EntryMerge) return "the entry sort: merging two runs of entries";
    return "the entry sort: taking a run of entries";
}

std::string NarratePhase(const TraceReplay& r, const TraceEvent& e) {
    const Trace& trace = r.GetTrace();
    const std::size_t n = trace.values.size();
    switch (e.kind) {
        case TraceEventKind::Compare: {
            std::string s = CompareSentence(r, e, CompareContext(r));
            // The relink merges a buffer's worth before it writes a link:
            // said where its comparisons stop and the links begin.
            const auto& events = trace.events;
            const std::size_t at = r.Position();
            const bool filled = r.Filled();
            // True only at the last comparison before a stretch of links, so the remark on the
            // buffer comes once for each stretch. An unfilled array has no such buffer to speak
            // of.
            if (filled && at < events.size() && events[at].kind == TraceEventKind::Relink) {
                // `k` stops at the first event that is not a relink: with `at` 40 and relinks at
                // 40 to 47, it ends at 48 and the buffer is told as 8 values.
                std::size_t k = at;
                while (k < events.size() && events[k].kind == TraceEventKind::Relink) ++k;
                s += " The buffer holds the next " + Count(k - at, "value", "values") +
                     " in order: the relink now writes their links, one node at a time.";
            }
            return s;
        }
        case TraceEventKind::Fill: {
            // In a fill, `x` is the element and `y` the entry it goes into.
            const auto slot = static_cast<std::size_t>(e.y);
            // The middle entry of an odd length counts as the front's: with n = 5, entries 0 to 2
            // come from the front, 3 and 4 from the back.
            std::string s = "The fill reads the list into the array from both ends at once: " + Value(r, e.x) + ", from the " +
                            (2 * slot < n ? "front" : "back") + ", goes into entry " + std::to_string(slot) + ".";
            // No further fill means that this was the last entry.
            if (r.NextAfter(TraceEventKind::Fill) == std::nullopt)
                s += " The array now holds every node in list order; the list is not touched until the relink.";
            return s;
        }
        case TraceEventKind::EntryRun: {
            const auto slots = trace.StretchOf(e);
            const auto first = static_cast<std::size_t>(e.run.first);
            // The event does not say how the run was made, so the stretch before it is compared
            // with the stretch after. 4 7 9 left alone was found in order, 9 7 4 turned into 4 7 9
            // was reversed, and 7 9 4 turned into it was insertion. Equality is asked first, so a
            // single entry, the same both ways, counts as found in order.
            const auto was = r.SlotsBefore(e);
            const std::string how = std::ranges::equal(was, slots) ? "found in order"
                                    : std::ranges::equal(was, std::views::reverse(slots))
                                        ? "found descending, and reversed"
                                        : "a short run lengthened by insertion";
            return "The entry sort takes a run in the array: " + Entries(first, first + e.run.count - 1) + ", " +
                   Count(e.run.count, "value", "values") + " from " + Value(r, slots.front()) + " to " +
                   Value(r, slots.back()) + ", " + how + ".";
        }
        case TraceEventKind::EntryMerge: {
            const auto slots = trace.StretchOf(e);
            const auto first = static_cast<std::size_t>(e.run.first);
            // e.other.count is the length of the left run, and `mid` is where the right one
            // starts: first 8, 3 on the left and 10 in all give entries 8..10 and 11..17.
            const std::size_t mid = first + e.other.count;
            return Capitalised(Entries(first, mid - 1)) + " and " + Entries(mid, first + e.run.count - 1) +
                   " merge in the array, the shorter run through a buffer: " + Count(e.run.count, "value", "values") +
                   " in order from " + Value(r, slots.front()) + " to " + Value(r, slots.back()) + ".";
        }
        case TraceEventKind::EntryPart: {
            const auto first = static_cast<std::size_t>(e.run.first);
            const std::size_t last = first + e.run.count - 1;
            std::string s = "Part " + std::to_string(PartsUpTo(r, r.Position())) + " of the array, " +
                            Entries(first, last) + ", is sorted";
            // The part that reaches the end of the array is taken as the last one.
            if (last + 1 < n)
                s += "; the rest of the array lent it a buffer and holds the list's order again, for the next part.";
            else
                s += ": every part is, and the relink merges them straight into the list, writing each node's links once.";
            return s;
        }
        case TraceEventKind::Relink: {
            const std::string x = Value(r, e.x);
            // Asked before the three ways of relinking below, since each of those sentences says
            // that three links change.
            if (r.Marks().newLinks.empty())
                return "The relink takes " + x + " next: it already follows the values placed before it, so no link changes.";
            // Links written with no filled array come from a short list or from a reversal. The
            // target tells them apart: the short list's nodes go to the end, the reversal's in
            // front of the first value.
            if (!r.Filled()) {
                if (e.before == kEndOfList)
                    return "The short list's nodes are linked in their sorted order: " + x +
                           " goes to the end of the list: three links change.";
                return "The list descends wholly, so it is reversed: " + x + " goes in front of " + Value(r, e.before) +
                       ", the first value: three links change.";
            }
            return "The relink takes " + x + " next and links it " +
                   (e.before == kEndOfList ? "at the end of the list" : "in front of " + Value(r, e.before) +
                                                                            ", the first value not yet placed") +
                   ": three links change.";
        }
        // Kinds that belong to the other sorts give an empty text here.
        default: return {};
    }
}

}  // namespace

}  // namespace tessik
