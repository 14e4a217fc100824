#include "trace/Narration.h"

#include <string_view>

namespace tessik {

namespace {

std::string Value(const TraceReplay& r, std::int32_t element) {
    return std::to_string(r.GetTrace().values[static_cast<std::size_t>(element)]);
}

std::string Runs(std::uint32_t level) {
    return "runs " + std::to_string(level + 1) + " and " + std::to_string(level + 2);
}

std::string Count(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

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
        const std::int32_t above = level + 1 < powers.size() ? powers[level + 1] : -1;
        if (above < 0 || below <= above) return end;
        return "the boundary between " + runs + " has power " + std::to_string(below) + " > " +
               std::to_string(above) + ", the power of the new boundary above run " + std::to_string(level + 2) +
               ", so " + runs + " merge first";
    }
    const std::uint32_t low = RunAt(r, level).run.count;
    const std::uint32_t high = RunAt(r, level + 1).run.count;
    if (r.GetTrace().sort == TraceSort::TopDown)
        return "runs " + std::to_string(level + 1) + " and " + std::to_string(level + 2) + " are the two halves, of " +
               std::to_string(low) + " and " + std::to_string(high) + " values, of a stretch of " +
               std::to_string(low + high) + ", both sorted now, so they merge";
    if (level + 2 != r.Stack().size() || low > high) return end;
    return "run " + std::to_string(level + 1) + " has " + Count(low, "value", "values") + ", not more than run " +
           std::to_string(level + 2) + "'s " + std::to_string(high) + ", so " + runs + " merge";
}

std::string Capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// A move, made or about to be made; `relinks` whether any link changes.
std::string MoveSentence(const TraceReplay& r, const TraceEvent& e, bool relinks, bool merging) {
    const std::string block = e.run.first == e.run.last
                                  ? "the value " + Value(r, e.run.first)
                                  : "the block " + Value(r, e.run.first) + ".." + Value(r, e.run.last);
    const std::string where = e.before == kEndOfList ? "to the end of the list" : "in front of " + Value(r, e.before);
    if (!relinks)
        return block + " is already " + (e.before == kEndOfList ? "at the end of the list" : "where it belongs, " + where) +
               ": no link changes (the move that ends a merge, counted all the same).";
    return block + " moves " + where + ": three links change" +
           (merging ? "" : " (the first pair of a run was out of order)") + ".";
}

std::string NarrateDone(const TraceReplay& r);

}  // namespace

std::string Narrate(const TraceReplay& r) {
    std::string s = NarrateDone(r);
    // The band already shades a move about to be made: say what it is.
    const ListMarks marks = r.Marks();
    if (marks.moving) s += " Next, " + MoveSentence(r, *marks.moving, !marks.oldLinks.empty(), marks.mergeLevel.has_value());
    return s;
}

namespace {

std::string NarrateDone(const TraceReplay& r) {
    const Trace& trace = r.GetTrace();
    const std::size_t at = r.Position();
    if (at == 0)
        return "The input: " + Count(trace.values.size(), "value", "values") +
               " in their given order. Step forward to watch the sort look for its first run.";
    if (at == r.EventCount()) {
        const ReplayCounters& c = r.Counters();
        return "Sorted: " + Count(c.comparisons, "comparison", "comparisons") + ", " +
               Count(c.moves, "move", "moves") + ", " + Count(c.runs, "run", "runs") + " merged in " +
               Count(c.merges, "merge", "merges") + ".";
    }
    const TraceEvent& e = trace.events[at - 1];
    const std::optional<std::uint32_t> merging = r.Marks().mergeLevel;
    switch (e.kind) {
        case TraceEventKind::Run: {
            const std::size_t level = r.Stack().size();
            if (trace.sort == TraceSort::TopDown)
                return "The value " + Value(r, e.run.first) + " alone is a sorted half (run " + std::to_string(level) +
                       "): the list is cut in halves down to single values.";
            std::string s = "Run " + std::to_string(level) + " found: " +
                            (e.run.count == 1 ? "the single value " + Value(r, e.run.first)
                                              : Count(e.run.count, "value", "values") + " in order, from " +
                                                    Value(r, e.run.first) + " to " + Value(r, e.run.last)) +
                            ", put on top of the stack.";
            if (r.Next(e.run.last) == kEndOfList) s += " It is the last run.";
            else if (trace.sort != TraceSort::Power && level >= 2) {
                const std::uint32_t low = RunAt(r, level - 2).run.count;
                if (low > e.run.count)
                    s += " Run " + std::to_string(level - 1) + " is longer (" + std::to_string(low) +
                         " > " + std::to_string(e.run.count) + "), so nothing merges yet.";
            }
            return s;
        }
        case TraceEventKind::Compare: {
            const std::string x = Value(r, e.x), y = Value(r, e.y);
            const std::string op = trace.descending ? " > " : " < ";
            std::string s = "Compare " + x + " with " + y + ": " + x + op + y + " is " +
                            (e.result ? "true, so " + x + " comes before " + y
                                      : "false, so " + x + " need not come before " + y);
            s += merging ? " (merging " + Runs(*merging) + ")."
                         : " (looking for run " + std::to_string(r.Stack().size() + 1) + ").";
            return s;
        }
        case TraceEventKind::Move:
            return Capitalised(MoveSentence(r, e, !r.Marks().newLinks.empty(), merging.has_value()));
        case TraceEventKind::MergeBegin: return Capitalised(WhyMerge(r, e.level)) + ".";
        case TraceEventKind::MergeEnd:
            return Capitalised(Runs(e.level)) + " are one run now: " + Count(e.run.count, "value", "values") +
                   " in order, from " + Value(r, e.run.first) + " to " + Value(r, e.run.last) + ", run " +
                   std::to_string(e.level + 1) + " of the stack.";
        case TraceEventKind::Power: {
            std::string s = "The boundary between " + Runs(e.level) + " gets power " + std::to_string(e.power) +
                            " (powers come from where the two runs' middles lie in the list: the closer they lie, the higher the "
                            "power, and boundaries of higher power merge first).";
            const auto powers = r.Powers();
            if (e.level == 0 || powers[e.level - 1] < static_cast<std::int32_t>(e.power))
                s += " No boundary below has a higher power, so nothing merges yet.";
            else
                s += " The boundary below has a higher power, so its runs merge first.";
            return s;
        }
    }
    return {};
}

}  // namespace

}  // namespace tessik
