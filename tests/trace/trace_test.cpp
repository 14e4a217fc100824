/*
 * Checks that a sort recorded as a list of events replays to the right result, steps back to
 * earlier states and survives a round trip through JSON. RecordTrace sorts values and returns a
 * Trace; TraceReplay validates one on construction, throwing TraceError, and then moves a position
 * through it, where position p means that the first p events have happened. Events name elements
 * by their index in the input, not by value. A three-element trace built by hand fixes what the
 * fields mean, larger inputs are measured against the library's sorts, and the refusal tests each
 * spoil one detail of a good trace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "shapes/Shapes.h"
#include "trace/Replay.h"
#include "trace/Trace.h"
#include "trace/TraceJson.h"
#include "trace/TracedList.h"

#include <tessik/sort.h>

using namespace tessik;

namespace {

// x and y are element indices and result is the answer to "must x come before y?". With the values
// 1, 3, 2, Compare(1, 0, false) therefore asks whether 3 comes before 1.
TraceEvent Compare(std::int32_t x, std::int32_t y, bool result) {
    TraceEvent e;
    e.kind = TraceEventKind::Compare;
    e.x = x;
    e.y = y;
    e.result = result;
    return e;
}
// Leaves kind at its default, which has to mean a run found by the scan: the recorded trace is
// compared with events built here, kind included. first and last are the run's end elements, and
// count is its length.
TraceEvent Run(std::int32_t first, std::int32_t last, std::uint32_t count) {
    TraceEvent e;
    e.run = {first, last, count};
    return e;
}
// The block first..last goes in front of the element before, or to the end of the list with
// kEndOfList. The count stays 0, so the block's length must be found by walking the links from
// first to last.
TraceEvent Move(std::int32_t first, std::int32_t last, std::int32_t before) {
    TraceEvent e;
    e.kind = TraceEventKind::Move;
    e.run = {first, last, 0};
    e.before = before;
    return e;
}
// Serves both ends of a merge. stackAt and stackSize select a slice of Trace::stacks, the run
// stack as it stands after the event: still two runs at the beginning of the merge, one at its
// end. At the end, a is the merged run and b is empty.
TraceEvent Merge(TraceEventKind kind, std::uint32_t level, TraceRun a, TraceRun b, std::uint32_t stackAt,
                 std::uint32_t stackSize) {
    TraceEvent e;
    e.kind = kind;
    e.level = level;
    e.run = a;
    e.other = b;
    e.stackAt = stackAt;
    e.stackSize = stackSize;
    return e;
}

// 1, 3, 2 ascending with the Tessik rule, worked out by hand. The run scan
// asks "must 3 come before 1?" (comp(3, 1)), then "2 before 3?": the run is
// 1 3; 2 is a run of one. The merge asks "2 before 1?" (no), "2 before 3?"
// (yes), and moves the block [2] in front of 3.
Trace HandChecked() {
    // Elements 0, 1, 2 hold the values 1, 3, 2. The three stack entries are two snapshots laid end
    // to end: entries 0 and 1 for the merge's beginning, entry 2 for its end. The merged run is
    // {0, 1, 3} because it starts at element 0 (value 1), ends at element 1 (value 3) and has
    // three elements.
    Trace t;
    t.values = {1, 3, 2};
    t.stacks = {{0, 1, 2}, {2, 2, 1}, {0, 1, 3}};
    t.events = {Compare(1, 0, false),
                Compare(2, 1, true),
                Run(0, 1, 2),
                Run(2, 2, 1),
                Merge(TraceEventKind::MergeBegin, 0, {0, 1, 2}, {2, 2, 1}, 0, 2),
                Compare(2, 0, false),
                Compare(2, 1, true),
                Move(2, 2, 1),
                Merge(TraceEventKind::MergeEnd, 0, {0, 1, 3}, {}, 2, 1)};
    // Comparisons, moves and runs, in that order: two comparisons in the scan plus two in the
    // merge, one block moved, two runs found.
    t.stats = {4, 1, 2};
    return t;
}

// Seeks to chosen positions of the hand-made trace and checks the order, the marks and the run
// stack at each one, then the links around the move and the totals at the end.
TEST(TraceReplay, HandCheckedCaseShowsItsMarksStepByStep) {
    TraceReplay replay(HandChecked());
    // One expected state. An empty compared means that the last event was no comparison, and
    // mergeLevel is set from a merge's beginning until its end. stackCounts lists run lengths with
    // the earlier run first.
    struct Step {
        std::size_t position;
        std::vector<std::int32_t> order;
        std::optional<std::pair<std::int32_t, std::int32_t>> compared;
        bool movingTwo;  // the block [2] is about to move in front of 3
        bool movedTwo;   // ... has just moved
        std::vector<std::int32_t> stackCounts;
        std::optional<std::uint32_t> mergeLevel;
    };
    // Position 7 stands after the second merge comparison with the move next, so the block is
    // marked as moving while the order is still 0, 1, 2. Position 8 shows the new order 0, 2, 1
    // and the block as moved. The stack stays at {2, 1} throughout the merge and becomes {3} at
    // position 9.
    const std::vector<Step> steps = {
        {0, {0, 1, 2}, {}, false, false, {}, {}},
        {1, {0, 1, 2}, {{1, 0}}, false, false, {}, {}},
        {2, {0, 1, 2}, {{2, 1}}, false, false, {}, {}},
        {4, {0, 1, 2}, {}, false, false, {2, 1}, {}},
        {6, {0, 1, 2}, {{2, 0}}, false, false, {2, 1}, 0u},
        {7, {0, 1, 2}, {{2, 1}}, true, false, {2, 1}, 0u},
        {8, {0, 2, 1}, {}, false, true, {2, 1}, 0u},
        {9, {0, 2, 1}, {}, false, false, {3}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.position);
        replay.SeekTo(s.position);
        EXPECT_EQ(replay.Order(), s.order);
        const ListMarks marks = replay.Marks();
        // An assertion rather than an expectation, because the next lines dereference
        // marks.compared when a comparison is expected.
        ASSERT_EQ(marks.compared.has_value(), s.compared.has_value());
        if (s.compared) {
            EXPECT_EQ(std::pair(marks.compared->x, marks.compared->y), *s.compared);
        }
        EXPECT_EQ(marks.moving.has_value(), s.movingTwo);
        EXPECT_EQ(marks.moved.has_value(), s.movedTwo);
        std::vector<std::int32_t> counts;
        // Stack() holds node numbers, not runs, so each run's length is looked up through Tree().
        for (std::int32_t node : replay.Stack()) counts.push_back(static_cast<std::int32_t>(replay.Tree()[node].run.count));
        EXPECT_EQ(counts, s.stackCounts);
        EXPECT_EQ(marks.mergeLevel, s.mergeLevel);
    }
    // The links of the move: 1 -> 3 and 3 -> end go, 1 -> 2, 2 -> 3, 3 -> end come.
    replay.SeekTo(7);
    // Links are pairs of element indices, compared in this order: into the block, out of the
    // block, into the place it will go to. {1, 2} is thus the link from value 3 to value 2.
    EXPECT_EQ(replay.Marks().oldLinks, (std::vector<ListLink>{{1, 2}, {2, kEndOfList}, {0, 1}}));
    replay.StepForward();
    // The same three places after the move: element 0 now leads into the block, the block leads to
    // element 1, and {1, kEndOfList} closes the gap that the block left behind.
    EXPECT_EQ(replay.Marks().newLinks, (std::vector<ListLink>{{0, 2}, {2, 1}, {1, kEndOfList}}));

    replay.SeekTo(9);
    // The last two counters are merges and merge cost: one merge, costing the three elements of
    // the merged run.
    EXPECT_EQ(replay.Counters(), (ReplayCounters{4, 1, 2, 1, 3}));
    EXPECT_EQ(replay.OrderedValues(), (std::vector<std::int32_t>{1, 2, 3}));
    // Runs 2 and 1 of n = 3: 2 log2(3/2) + log2(3).
    EXPECT_NEAR(replay.EntropyBound(), 2 * std::log2(1.5) + std::log2(3.0), 1e-12);
    // Two leaves in the order the runs were found, then the node that joins them. The second leaf
    // starts at 2 because the run before it covers places 0 and 1.
    ASSERT_EQ(replay.Tree().size(), 3u);
    EXPECT_EQ(replay.Tree()[2].left, 0);
    EXPECT_EQ(replay.Tree()[2].right, 1);
    EXPECT_EQ(replay.Tree()[1].start, 2u);
}

// Ties the recorder to the case worked out by hand, so that the other tests can rely on recorded
// traces having this form. Events and stack snapshots must match exactly.
TEST(TraceReplay, RecordedHandCheckedCaseIsTheHandMadeOne) {
    const std::vector<std::int32_t> values{1, 3, 2};
    const Trace recorded = RecordTrace(values, TraceSort::Tessik, false);
    EXPECT_EQ(recorded.events, HandChecked().events);
    EXPECT_EQ(recorded.stacks, HandChecked().stacks);
}

// The whole trace is checked when a TraceReplay is built, so constructing one is enough to get the
// error; no stepping is needed.
TEST(TraceReplay, RefusesTracesThatDoNotReplay) {
    struct Case {
        const char* what;
        std::function<void(Trace&)> spoil;
    };
    // Each change breaks one rule. Elements run from 0 to 2, so 3 names none; walking on from
    // element 2 never reaches 0; the block 0..1 contains its own target 1; a merged run of 2 + 1
    // elements cannot count 2; and with two runs on the stack a merge is possible at level 0 but
    // not at level 1.
    const Case cases[] = {
        {"element out of range", [](Trace& t) { t.events[0].x = 3; }},
        {"run longer than said", [](Trace& t) { t.events[2].run.count = 3; }},
        {"block not consecutive", [](Trace& t) { t.events[7] = Move(2, 0, kEndOfList); }},
        {"block before itself", [](Trace& t) { t.events[7] = Move(0, 1, 1); }},
        {"merge above the stack", [](Trace& t) { t.events[4].level = 1; }},
        {"merged count wrong", [](Trace& t) { t.events[8].run.count = 2; }},
        {"stack snapshot wrong", [](Trace& t) { t.stacks[1].count = 2; }},
        {"power above the stack", [](Trace& t) {
             // Inserted right after the two run events, when the stack holds two runs, so level 2
             // lies beyond it.
             TraceEvent p;
             p.kind = TraceEventKind::Power;
             p.level = 2;
             t.events.insert(t.events.begin() + 4, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh trace for each case, so that an earlier change cannot be the reason for a later
        // refusal.
        Trace t = HandChecked();
        c.spoil(t);
        EXPECT_THROW(TraceReplay{t}, TraceError);
    }
}

// What the library's own sorts make of the values, as a check of the replay.
std::vector<std::int32_t> SortedBy(std::vector<std::int32_t> values, TraceSort sort, bool descending,
                                   sort_stats& stats) {
    // The sorts work on std::list, so the values are copied into one and back out. stats is filled
    // by the library sorts alone; for TopDown it stays as the caller passed it.
    std::list<std::int32_t> list(values.begin(), values.end());
    // A generic lambda, since std::less<> and std::greater<> are different types and each needs
    // its own instance of the sort templates.
    const auto run = [&](auto comp) {
        switch (sort) {
            case TraceSort::Tessik: tessik_sort(list, comp, stats); break;
            case TraceSort::Stable: stable_tessik_sort(list, comp, stats); break;
            case TraceSort::Power: power_sort(list, comp, stats); break;
            case TraceSort::Fast: tessik::sort(list, comp, stats); break;
            // No library sort to count against: its counts are checked on their own.
            case TraceSort::TopDown: list.sort(comp); break;
        }
    };
    if (descending) run(std::greater<>{});
    else run(std::less<>{});
    return {list.begin(), list.end()};
}

// For each shape, direction and size, compares the recorded counts and the replayed result with a
// direct run of the same sort, then checks that stepping forward and back restores the replay's
// state.
TEST(TraceReplay, ReplaysEverySortOfEveryShapeToItsResultAndBack) {
    for (const ShapeInfo& shape : AllShapes())
        for (const TraceSortInfo& sort : AllTraceSorts())
            // tessik::sort has no run stack on the list: its phases are checked below.
            if (sort.sort != TraceSort::Fast)
            for (const bool descending : {false, true})
                for (const int n : {1, 2, 8, 64, 1000}) {
                    SCOPED_TRACE(std::string(shape.name) + " " + std::string(sort.name) +
                                 (descending ? " descending n=" : " n=") + std::to_string(n));
                    const std::vector<std::int32_t> values = MakeValues(shape.shape, n, 7, 100);
                    const Trace trace = RecordTrace(values, sort.sort, descending);
                    sort_stats expected;
                    const std::vector<std::int32_t> sorted = SortedBy(values, sort.sort, descending, expected);
                    // std::list::sort reports no counts, so the recorded ones stand in as the
                    // expectation. What remains checked for this sort is that the replay counts
                    // the same from the events, and that the order of values agrees.
                    if (sort.sort == TraceSort::TopDown) expected = trace.stats;
                    EXPECT_EQ(trace.stats.comparisons, expected.comparisons);
                    EXPECT_EQ(trace.stats.moves, expected.moves);
                    EXPECT_EQ(trace.stats.runs, expected.runs);

                    TraceReplay replay(trace);
                    const std::size_t k = replay.EventCount();
                    replay.SeekTo(k);
                    EXPECT_EQ(replay.OrderedValues(), sorted);
                    EXPECT_EQ(replay.Counters().comparisons, expected.comparisons);
                    EXPECT_EQ(replay.Counters().moves, expected.moves);
                    EXPECT_EQ(replay.Counters().runs, expected.runs);
                    // A finished sort leaves a single run on the stack, also for n = 1, where
                    // nothing is merged.
                    EXPECT_EQ(replay.Stack().size(), 1u);

                    // Forward k steps from the middle, then back k: the same state.
                    const std::size_t mid = k / 3;
                    replay.SeekTo(mid);
                    const auto order = replay.Order();
                    // Copied out, because the steps below change the replay's own stack and
                    // powers, and the comparison needs them as they were at mid.
                    const std::vector<std::int32_t> stack(replay.Stack().begin(), replay.Stack().end());
                    const std::vector<std::int32_t> powers(replay.Powers().begin(), replay.Powers().end());
                    const ReplayCounters counters = replay.Counters();
                    // Goes k - mid steps to the end and as many back, so each event from mid on is
                    // applied and undone once. The position must come out at mid exactly.
                    for (std::size_t i = mid; i < k; ++i) replay.StepForward();
                    for (std::size_t i = mid; i < k; ++i) replay.StepBack();
                    EXPECT_EQ(replay.Position(), mid);
                    EXPECT_EQ(replay.Order(), order);
                    EXPECT_TRUE(std::ranges::equal(replay.Stack(), stack));
                    EXPECT_TRUE(std::ranges::equal(replay.Powers(), powers));
                    EXPECT_EQ(replay.Counters(), counters);
                    // Every element was found in a run by now? Only at the end.
                    replay.SeekTo(k);
                    for (std::int32_t e = 0; e < n; ++e) EXPECT_GE(replay.RunOf(e), 0);
                }
}

// A step by comparison stops after every comparison and, in tessik::sort,
// also where a stretch of events that compare nothing begins and ends (the
// fill, each run of relinks): no phase is passed unseen, and the links the
// relink's comparisons led to are shown. The other sorts stop at
// comparisons alone.
TEST(TraceReplay, StepByComparisonStopsInEveryPhaseOfTessikSort) {
    // The expected stops are worked out from the events themselves and then compared with the list
    // PositionsAfter gives and with walks by NextAfter and PreviousAfter.
    struct Case {
        const char* name;
        std::vector<std::int32_t> values;
        TraceSort sort;
        bool descending;
    };
    const Case cases[] = {
        {"random 100", MakeValues(Shape::Random, 100, 1, 1000), TraceSort::Fast, false},
        {"random 1000", MakeValues(Shape::Random, 1000, 1, 1000), TraceSort::Fast, false},  // relinks in stretches
        {"short", {3, 1, 2}, TraceSort::Fast, false},
        {"reversed", MakeValues(Shape::Sorted, 40, 1, 1000), TraceSort::Fast, true},  // wholly descending
        {"Tessik rule", MakeValues(Shape::Random, 100, 1, 1000), TraceSort::Tessik, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceReplay replay(RecordTrace(c.values, c.sort, c.descending));
        const auto& events = replay.GetTrace().events;
        std::vector<std::size_t> expected;
        for (std::size_t j = 0; j < events.size(); ++j) {
            const TraceEventKind k = events[j].kind;
            // True for the first and the last event of a stretch of one kind. If the events with
            // index 5 to 9 are fills, 5 and 9 qualify and give the stops 6 and 10; a stretch of a
            // single event gives one stop.
            const bool ends = j == 0 || events[j - 1].kind != k || j + 1 == events.size() || events[j + 1].kind != k;
            if (k == TraceEventKind::Compare ||
                (c.sort == TraceSort::Fast && ends && (k == TraceEventKind::Fill || k == TraceEventKind::Relink)))
                expected.push_back(j + 1);
        }
        const std::vector<std::size_t> stops = replay.PositionsAfter(TraceEventKind::Compare);
        EXPECT_EQ(stops, expected);
        // Stepping forward, then back, visits the same stops.
        std::vector<std::size_t> forward, back;
        // The replay is still at position 0 here, and NextAfter looks past the current position,
        // so seeking to each answer leads to the next stop until there is none.
        for (std::optional<std::size_t> to; (to = replay.NextAfter(TraceEventKind::Compare));) {
            forward.push_back(*to);
            replay.SeekTo(*to);
        }
        EXPECT_EQ(forward, stops);
        // Starts at the last stop, where the forward walk ended. PreviousAfter looks strictly
        // before that, so the last stop itself is not visited again. Inserting in front keeps the
        // list ascending.
        for (std::optional<std::size_t> to; (to = replay.PreviousAfter(TraceEventKind::Compare));) {
            back.insert(back.begin(), *to);
            replay.SeekTo(*to);
        }
        // Without any stop, stops.end() - 1 would be out of bounds.
        if (!stops.empty()) {
            EXPECT_EQ(back, std::vector<std::size_t>(stops.begin(), stops.end() - 1));
        }
        if (c.sort != TraceSort::Fast) continue;
        // A stop in the fill, where there is one, and at a link written.
        const auto stopAfter = [&](TraceEventKind kind) {
            // A stop p lies just after event p - 1. Stops start at 1, so the subtraction cannot
            // wrap around.
            return std::ranges::any_of(stops, [&](std::size_t p) { return events[p - 1].kind == kind; });
        };
        // A short input may be sorted without filling the array, so a stop in the fill is required
        // exactly when the trace has fill events.
        const bool fills =
            std::ranges::any_of(events, [](const TraceEvent& e) { return e.kind == TraceEventKind::Fill; });
        EXPECT_EQ(stopAfter(TraceEventKind::Fill), fills);
        EXPECT_TRUE(stopAfter(TraceEventKind::Relink));
    }
    // 1,000 values relink in stretches, each merged a buffer ahead: each
    // stretch of links has stops of its own, between comparisons.
    TraceReplay big(RecordTrace(MakeValues(Shape::Random, 1000, 1, 1000), TraceSort::Fast, false));
    std::size_t relinkStops = 0;
    for (std::size_t p : big.PositionsAfter(TraceEventKind::Compare))
        relinkStops += big.GetTrace().events[p - 1].kind == TraceEventKind::Relink;
    EXPECT_GT(relinkStops, 1u);
}

// tessik::sort watched in its phases makes the comparisons of a plain
// tessik::sort of the same elements, in the same order, and ends in the same
// order of nodes: the hooks change nothing. Its trace replays exactly back
// and forth, relinks each node at most once, keeps every stretch of entries
// it says is sorted in order, and fills every slot from both ends.
TEST(TraceReplay, TessikSortsPhasesAreThoseOfAPlainTessikSort) {
    // Sorts the same values twice, once recorded and once plainly with a comparison that logs what
    // it is asked, and then checks the trace against the plain sort and against its own replay.
    for (const ShapeInfo& shape : AllShapes())
        for (const bool descending : {false, true})
            // 3,000: parts long enough for the drop-merge of a part nearly in order.
            for (const int n : {1, 2, 8, 32, 33, 64, 1000, 3000}) {
                SCOPED_TRACE(std::string(shape.name) + (descending ? " descending n=" : " n=") + std::to_string(n));
                const std::vector<std::int32_t> values = MakeValues(shape.shape, n, 7, 100);
                const Trace trace = RecordTrace(values, TraceSort::Fast, descending);

                TracedList list;
                // Each element carries its input index, which is what tells equal values apart
                // when the two orders of nodes are compared.
                for (int i = 0; i < n; ++i) list.push_back({values[static_cast<std::size_t>(i)], i});
                std::vector<std::pair<std::int32_t, std::int32_t>> asked, traced;
                const auto before = [descending](std::int32_t a, std::int32_t b) { return descending ? a > b : a < b; };
                // Logs the pair by index before answering. The log must equal the trace's
                // comparisons one by one, so a comparison added, dropped or swapped by the
                // recording would show.
                tessik::sort(list, [&](const TracedElement& a, const TracedElement& b) {
                    asked.emplace_back(a.index, b.index);
                    return before(a.value, b.value);
                });
                std::vector<std::int32_t> plainOrder;
                for (const TracedElement& e : list) plainOrder.push_back(e.index);
                std::vector<int> relinks(static_cast<std::size_t>(n));
                std::size_t fills = 0;
                for (const TraceEvent& e : trace.events) {
                    if (e.kind == TraceEventKind::Compare) traced.emplace_back(e.x, e.y);
                    if (e.kind == TraceEventKind::Relink) ++relinks[static_cast<std::size_t>(e.x)];
                    if (e.kind == TraceEventKind::Fill) {
                        // From both ends: slot 0, then n - 1, then 1.
                        const std::int32_t want[3] = {0, n - 1, 1};
                        // For n = 8 the first three fills must go to slots 0, 7 and 1. Later ones
                        // are counted but their slots are not compared with a fixed list.
                        if (fills < 3) {
                            EXPECT_EQ(e.y, want[fills]);
                        }
                        ++fills;
                    }
                    if (IsStretchEvent(e.kind)) {
                        // The stretch holds element indices, and just its first run.count entries
                        // are claimed to be sorted. The projection turns an index into its value,
                        // and as before is strict, equal neighbours count as in order.
                        const auto slots = trace.StretchOf(e).first(e.run.count);
                        EXPECT_TRUE(std::ranges::is_sorted(slots, before, [&](std::int32_t x) {
                            return values[static_cast<std::size_t>(x)];
                        })) << TraceEventName(e.kind) << " at " << e.run.first;
                    }
                }
                EXPECT_EQ(traced, asked);
                // The array is either not used at all or filled completely; a partial fill would
                // leave slots without an element.
                EXPECT_TRUE(fills == 0 || fills == static_cast<std::size_t>(n));
                // std::ranges::max needs a range that is not empty, hence the fallback of a single
                // 0.
                EXPECT_LE(std::ranges::max(relinks.empty() ? std::vector<int>{0} : relinks), 1);

                TraceReplay replay(trace);
                const std::size_t k = replay.EventCount();
                replay.SeekTo(k);
                EXPECT_EQ(replay.Order(), plainOrder);
                EXPECT_EQ(replay.Counters().comparisons, trace.stats.comparisons);
                EXPECT_EQ(replay.Counters().moves, trace.stats.moves);
                EXPECT_EQ(replay.Counters().runs, trace.stats.runs);

                // Takes the state at a third of the way, jumps to the end and returns by single
                // steps. Slots and each element's run are compared as well as the order, since the
                // entry phases change those without touching the list.
                const std::size_t mid = k / 3;
                replay.SeekTo(mid);
                const auto order = replay.Order();
                const std::vector<std::int32_t> slots(replay.Slots().begin(), replay.Slots().end());
                const ReplayCounters counters = replay.Counters();
                std::vector<std::int32_t> runOf;
                for (std::int32_t e = 0; e < n; ++e) runOf.push_back(replay.RunOf(e));
                replay.SeekTo(k);
                for (std::size_t i = mid; i < k; ++i) replay.StepBack();
                EXPECT_EQ(replay.Order(), order);
                EXPECT_TRUE(std::ranges::equal(replay.Slots(), slots));
                EXPECT_EQ(replay.Counters(), counters);
                for (std::int32_t e = 0; e < n; ++e) EXPECT_EQ(replay.RunOf(e), runOf[static_cast<std::size_t>(e)]);

                // Includes the fill, entry and relink events and the stretches they refer to,
                // which traces of the other sorts do not have.
                EXPECT_TRUE(TraceFromJson(TraceToJson(trace)) == trace);
            }
}

// Entry events that do not fit the array they claim to change.
// The relink merges the sorted parts itself: its links count in the merge
// cost as the entry merges' lengths do, and stepping back takes them out.
TEST(TraceReplay, MergeCostOfTessikSortCountsTheRelinksMerge) {
    // Recomputes the merge cost from the events and compares it with the replay's counter at the
    // end.
    for (const Shape shape : {Shape::Random, Shape::NearlySorted, Shape::OrganPipe, Shape::Sorted})
        for (const int n : {100, 1000}) {
            SCOPED_TRACE(std::to_string(n));
            const Trace trace = RecordTrace(MakeValues(shape, n, 3, 1000), TraceSort::Fast, false);
            std::uint64_t merged = 0, parts = 0, relinks = 0;
            for (const TraceEvent& e : trace.events) {
                if (e.kind == TraceEventKind::EntryMerge) merged += e.run.count;
                parts += e.kind == TraceEventKind::EntryPart;
                relinks += e.kind == TraceEventKind::Relink;
            }
            TraceReplay replay(trace);
            replay.SeekTo(trace.events.size());
            // With two or more parts the relinking merges them, so each link adds 1: for n = 100
            // the cost is the sum of the entry merges' lengths plus 100. With a single part there
            // is nothing left to merge and the links add nothing.
            EXPECT_EQ(replay.Counters().mergeCost, merged + (parts >= 2 ? relinks : 0));
            if (parts >= 2) {
                // Once parts have to be merged, each of the n nodes gets its link written anew.
                EXPECT_EQ(relinks, static_cast<std::uint64_t>(n));
            }
            replay.SeekTo(0);
            EXPECT_EQ(replay.Counters().mergeCost, 0u);
        }
}

TEST(TraceReplay, RefusesEntryEventsThatDoNotFitTheArray) {
    const Trace good = RecordTrace(MakeValues(Shape::Random, 40, 3, 100), TraceSort::Fast, false);
    // Index of the first event of a kind in the good trace, which is still valid in an unspoiled
    // copy. If the kind did not occur, this would be events.size() and the cases below would index
    // past the end, so the recorded input must produce each kind they use.
    const auto first = [&](TraceEventKind kind) {
        return std::ranges::find(good.events, kind, &TraceEvent::kind) - good.events.begin();
    };
    struct Case {
        const char* what;
        std::function<void(Trace&)> spoil;
    };
    // The 40 slots are numbered 0 to 39. The first fill takes slot 0, so sending the second there
    // too fills it twice, and slot 40 does not exist. A run of more than one entry that starts at
    // 39 reaches past the array.
    const std::vector<Case> cases = {
        {"a slot filled twice", [&](Trace& t) { t.events[first(TraceEventKind::Fill) + 1].y = 0; }},
        {"a slot past the array", [&](Trace& t) { t.events[first(TraceEventKind::Fill)].y = 40; }},
        {"a run reaching past the array", [&](Trace& t) { t.events[first(TraceEventKind::EntryRun)].run.first = 39; }},
        {"a run holding an element twice",
         [&](Trace& t) {
             // For entry events stackAt is a place in Trace::stretches, not in stacks. Copying the
             // second entry over the first makes one element appear twice, which needs a run of at
             // least two.
             const TraceEvent& e = t.events[first(TraceEventKind::EntryRun)];
             t.stretches[e.stackAt] = t.stretches[e.stackAt + 1];
         }},
        {"a part after which the array misses an element",
         [&](Trace& t) {
             const TraceEvent& e = t.events[first(TraceEventKind::EntryPart)];
             // Looks for an entry other than the part's first and overwrites it with element 0, or
             // with 1 if it was 0 already. An entry 7 becomes 0, for example, so element 7 is gone
             // from the array while the new index is still in range.
             const std::int32_t kept = t.stretches[e.stackAt];
             for (std::uint32_t k = 0; k < e.stackSize; ++k)
                 if (t.stretches[e.stackAt + k] != kept) {
                     t.stretches[e.stackAt + k] = t.stretches[e.stackAt + k] == 0 ? 1 : 0;
                     break;
                 }
         }},
        {"a merge without a second run",
         [&](Trace& t) {
             TraceEvent& e = t.events[first(TraceEventKind::EntryMerge)];
             // run.count is the length of the whole merged stretch. Giving all of it to
             // other.count leaves nothing for a second run.
             e.other.count = e.run.count;
         }},
        {"a node relinked in front of itself",
         [&](Trace& t) {
             TraceEvent& e = t.events[first(TraceEventKind::Relink)];
             e.before = e.x;
         }},
    };
    // Shows that the unspoiled trace is accepted, so each refusal below comes from the change made
    // to it.
    EXPECT_NO_THROW(TraceReplay{good});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trace t = good;
        c.spoil(t);
        EXPECT_THROW(TraceReplay{t}, TraceError);
    }
}

// Walks a power sort's trace event by event and looks at the boundary between two runs just before
// they become one.
TEST(TraceReplay, PowerSortReportsAPowerForEveryBoundaryItMerges) {
    const std::vector<std::int32_t> values = MakeValues(Shape::ShrinkingRuns, 64, 1, 100);
    TraceReplay replay(RecordTrace(values, TraceSort::Power, false));
    while (replay.Position() < replay.EventCount()) {
        // Looks at the next event before taking the step: until the merge's end has been applied,
        // both runs are still on the stack, and so is the power at that level.
        const TraceEvent& next = replay.GetTrace().events[replay.Position()];
        if (next.kind == TraceEventKind::MergeEnd) {
            EXPECT_GE(replay.Powers()[next.level], 1);
        }
        replay.StepForward();
    }
}

// The textbook merge sort, worked out by hand on 3 1 2 0: halves 3 1 and
// 2 0, each merged by one move; then 1 3 | 0 2: 0 goes in front of 1
// (comp(2, 1) stops the block), 2 in front of 3.
TEST(TraceReplay, TopDownMergeSortMergesEachPairOfHalvesInTurn) {
    // Checks the exact sequence of events for four values, then bounds and stability for larger
    // inputs.
    const Trace t = RecordTrace(std::vector<std::int32_t>{3, 1, 2, 0}, TraceSort::TopDown, false);
    std::vector<std::string> kinds;
    for (const TraceEvent& e : t.events) kinds.push_back(std::string(TraceEventName(e.kind)));
    EXPECT_EQ(kinds, (std::vector<std::string>{"run", "run", "merge-begin", "compare", "move", "merge-end",
                                               "run", "run", "merge-begin", "compare", "move", "merge-end",
                                               "merge-begin", "compare", "compare", "move", "compare", "compare",
                                               "move", "merge-end"}));
    // One comparison for each pair of halves and four for the last merge make 6; the moves are 1 +
    // 1 + 2, and each of the four elements is a run of its own.
    EXPECT_EQ(t.stats.comparisons, 6u);
    EXPECT_EQ(t.stats.moves, 4u);
    EXPECT_EQ(t.stats.runs, 4u);
    TraceReplay replay(t);
    replay.SeekTo(replay.EventCount());
    EXPECT_EQ(replay.OrderedValues(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(replay.Tree()[replay.Stack()[0]].height, 2u);  // a balanced tree of four leaves

    // At most n ceil(log2 n) comparisons, n - 1 merges, and stable.
    for (const int n : {1, 5, 64, 1000}) {
        SCOPED_TRACE(n);
        const std::vector<std::int32_t> values = MakeValues(Shape::FewDistinct, n, 3, 100);
        TraceReplay r(RecordTrace(values, TraceSort::TopDown, false));
        r.SeekTo(r.EventCount());
        // For n = 5 the bound is 5 * 3 = 15 comparisons; for n = 1 the logarithm is 0, so none is
        // allowed.
        EXPECT_LE(r.Counters().comparisons, static_cast<std::uint64_t>(n * std::ceil(std::log2(n))));
        // Sorting starts from n runs of one element and each merge leaves one run fewer, hence n -
        // 1 merges.
        EXPECT_EQ(r.Counters().merges, static_cast<std::uint64_t>(n - 1));
        std::vector<std::int32_t> stable(r.Order());
        std::vector<std::int32_t> expected(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) expected[static_cast<std::size_t>(i)] = i;
        // Sorts the indices by value with a stable sort. Few distinct values give many ties, and
        // comparing indices instead of values shows whether tied elements kept their input order.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return values[a] < values[b]; });
        EXPECT_EQ(stable, expected);
    }
}

// Covers both directions: a trace written and read back must be equal in all fields, and text that
// is no valid trace must end in a TraceError with a readable message.
TEST(TraceJson, RoundTripsAndRefusesWhatIsNotATrace) {
    Trace t = RecordTrace(MakeValues(Shape::Random, 50, 3, 100), TraceSort::Power, true);
    // RecordTrace gets just the values, so their shape and seed are set here to have them take
    // part in the round trip.
    t.shape = "random";
    t.seed = 3;
    EXPECT_EQ(TraceFromJson(TraceToJson(t)), t);
    EXPECT_EQ(TraceFromJson(TraceToJson(HandChecked())), HandChecked());

    const std::string good = TraceToJson(HandChecked());
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        // Changes the first occurrence. If from does not occur, find returns npos and replace
        // throws std::out_of_range, so a pattern that no longer matches the written form fails the
        // test instead of leaving the text good.
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Ranges from text that is not JSON, through JSON of another form, to a well-formed trace with
    // one wrong entry: format name, version, sort, event kind, count, or a number where a boolean
    // belongs.
    const std::string bad[] = {
        "",
        "[1, 2]",
        good.substr(0, good.size() / 2),
        replaced("tessik-trace", "other"),
        replaced("\"version\":1", "\"version\":2"),
        replaced("\"sort\":\"tessik\"", "\"sort\":\"quick\""),
        replaced("\"e\":\"move\"", "\"e\":\"swap\""),
        replaced("\"n\":3", "\"n\":4"),
        replaced("\"result\":false", "\"result\":0"),
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_THROW(TraceFromJson(text), TraceError);
    }
    // Said in plain words, with where: no library's codes.
    const struct {
        std::string text;
        std::string says;
    } said[] = {
        {"", "the file is empty, or only blanks"},
        {good.substr(0, good.find("\"events\"") + 12), "the text ends at line 3, column 1 before the JSON does"},
        {replaced("\"e\":\"compare\",", "\"e\":\"compare\";"), "not JSON at line 3, column 15 (byte "},
        {replaced("\"result\":false", "\"result\":0"), "event 0: a field's value is of the wrong kind (it must be "
                                                         "boolean, but is number)"},
        {replaced("\"x\":1,", ""), "event 0: the field \"x\" is missing"},
        {replaced("\"descending\":false,", ""), "the trace's head: the field \"descending\" is missing"},
    };
    for (const auto& c : said) {
        SCOPED_TRACE(c.text.substr(0, 80));
        // Caught by hand rather than with EXPECT_THROW, since the message has to be examined. Text
        // that is accepted reaches ADD_FAILURE, which records the failure and lets the remaining
        // cases run.
        try {
            TraceFromJson(c.text);
            ADD_FAILURE() << "taken";
        } catch (const TraceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // The JSON library's own messages begin with "json.exception", so finding that would
            // mean one was passed on unchanged.
            EXPECT_EQ(std::string(e.what()).find("json.exception"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
