/*
 * Sorts a copy of the input with the chosen sort and returns a trace of what the sort did.
 * RecordTrace builds a list whose elements carry their input positions, then gives it to
 * RecordPhases for TraceSort::Fast and to SortRecorded for the rest. There the sort reports to a
 * Recorder, which appends one event per report and keeps its own run stack, copied into the trace
 * at the start and end of each merge.
 */
#include <functional>
#include <list>

#include "trace/Trace.h"

#include "catalogue/RunOnList.h"
#include "trace/RecordPhases.h"
#include "trace/TracedList.h"

namespace tessik {

namespace {

using Element = TracedElement;
using ElementList = TracedList;
using ElementIt = TracedIt;

// The observer: turns what the sort reports into events, and keeps the run
// stack as the reports imply it, for the merge events' snapshots.
class Recorder {
public:
    Recorder(Trace& trace, ElementIt end) : fTrace(trace), fEnd(end) {}

    // The kind is left at TraceEvent's default. A run must be reported before any merge of it,
    // since merge_end folds the entries pushed here.
    void run(ElementIt first, ElementIt last, std::size_t count) {
        TraceEvent e;
        e.run = Run(first, last, count);
        fStack.push_back(e.run);
        fTrace.events.push_back(e);
    }
    void compare(ElementIt x, ElementIt y, bool result) {
        TraceEvent e = Event(TraceEventKind::Compare);
        e.result = result;
        e.x = x->index;
        e.y = y->index;
        fTrace.events.push_back(e);
    }
    // last is the block's last element, not one past it, while pos may be the list's end. The
    // count stays 0, as the replay walks the block from first to last instead.
    void move(ElementIt pos, ElementIt first, ElementIt last) {
        TraceEvent e = Event(TraceEventKind::Move);
        e.before = Index(pos);
        e.run = TraceRun{first->index, last->index, 0};
        fTrace.events.push_back(e);
    }
    void merge_begin(std::size_t level, ElementIt aFirst, ElementIt aLast, std::size_t aCount,
                     ElementIt bFirst, ElementIt bLast, std::size_t bCount) {
        TraceEvent e = Event(TraceEventKind::MergeBegin, level);
        e.run = Run(aFirst, aLast, aCount);
        e.other = Run(bFirst, bLast, bCount);
        Snapshot(e);
        fTrace.events.push_back(e);
    }
    void merge_end(std::size_t level, ElementIt first, ElementIt last, std::size_t count) {
        TraceEvent e = Event(TraceEventKind::MergeEnd, level);
        e.run = Run(first, last, count);
        // With runs A, B, C stacked, a merge at level 0 leaves AB, C. The snapshot comes after the
        // fold, because the replay compares it with its stack after the merge.
        if (level + 1 < fStack.size()) {
            fStack[level] = e.run;
            fStack.erase(fStack.begin() + static_cast<std::ptrdiff_t>(level) + 1);
        }
        Snapshot(e);
        fTrace.events.push_back(e);
    }
    void power(std::size_t level, unsigned p) {
        TraceEvent e = Event(TraceEventKind::Power, level);
        e.power = p;
        fTrace.events.push_back(e);
    }

private:
    static TraceEvent Event(TraceEventKind kind, std::size_t level = 0) {
        TraceEvent e;
        e.kind = kind;
        e.level = static_cast<std::uint32_t>(level);
        return e;
    }
    // The end must be tested first: it has no element whose index could be read.
    std::int32_t Index(ElementIt it) const { return it == fEnd ? kEndOfList : it->index; }
    static TraceRun Run(ElementIt first, ElementIt last, std::size_t count) {
        return {first->index, last->index, static_cast<std::uint32_t>(count)};
    }
    void Snapshot(TraceEvent& e) {
        // The offset is where the copy will start, so it is taken before the insert grows the
        // vector.
        e.stackAt = static_cast<std::uint32_t>(fTrace.stacks.size());
        e.stackSize = static_cast<std::uint32_t>(fStack.size());
        fTrace.stacks.insert(fTrace.stacks.end(), fStack.begin(), fStack.end());
    }

    Trace& fTrace;
    ElementIt fEnd;
    std::vector<TraceRun> fStack;
};

template <class Order>
void SortRecorded(ElementList& list, TraceSort sort, Trace& trace) {
    // Only values are compared, so equal values with different indices are ties to the sort.
    const auto comp = [](const Element& a, const Element& b) { return Order{}(a.value, b.value); };
    Recorder recorder(trace, list.end());
    // The enum value indexes the table, so the two must keep the same order.
    program::SortListObserved(AllTraceSorts()[static_cast<std::size_t>(sort)].id, list, comp,
                              trace.stats, recorder);
}

}  // namespace

Trace RecordTrace(std::span<const std::int32_t> values, TraceSort sort, bool descending) {
    Trace trace;
    trace.sort = sort;
    trace.descending = descending;
    trace.values.assign(values.begin(), values.end());
    ElementList list;
    for (std::size_t i = 0; i < values.size(); ++i)
        list.push_back(Element{values[i], static_cast<std::int32_t>(i)});
    // About two comparisons and a move per element on random input.
    trace.events.reserve(values.size() * 3);
    // RecordPhases reads trace.descending itself, so the direction picks a comparator only for the
    // other sorts.
    if (sort == TraceSort::Fast) RecordPhases(list, trace);
    else if (descending) SortRecorded<std::greater<>>(list, sort, trace);
    else SortRecorded<std::less<>>(list, sort, trace);
    return trace;
}

}  // namespace tessik
