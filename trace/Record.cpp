#include <functional>
#include <iterator>
#include <list>

#include "trace/Trace.h"

namespace tessik {

namespace {

// An element of the sorted list: its value, and its place in the input, by
// which the trace names it.
struct Element {
    std::int32_t value;
    std::int32_t index;
};
using ElementList = std::list<Element>;
using ElementIt = ElementList::iterator;

// The observer: turns what the sort reports into events, and keeps the run
// stack as the reports imply it, for the merge events' snapshots.
class Recorder {
public:
    Recorder(Trace& trace, ElementIt end) : fTrace(trace), fEnd(end) {}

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
        if (level + 1 < fStack.size()) {
            fStack[level] = e.run;
            fStack.erase(fStack.begin() + static_cast<std::ptrdiff_t>(level) + 1);
        }
        Snapshot(e);
        fTrace.events.push_back(e);
    }
    // The stack level of the top run (the number of runs on it, less one).
    std::size_t Top() const { return fStack.size() - 1; }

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
    std::int32_t Index(ElementIt it) const { return it == fEnd ? kEndOfList : it->index; }
    static TraceRun Run(ElementIt first, ElementIt last, std::size_t count) {
        return {first->index, last->index, static_cast<std::uint32_t>(count)};
    }
    void Snapshot(TraceEvent& e) {
        e.stackAt = static_cast<std::uint32_t>(fTrace.stacks.size());
        e.stackSize = static_cast<std::uint32_t>(fStack.size());
        fTrace.stacks.insert(fTrace.stacks.end(), fStack.begin(), fStack.end());
    }

    Trace& fTrace;
    ElementIt fEnd;
    std::vector<TraceRun> fStack;
};

// The textbook merge sort of a linked list, top down, as some standard
// libraries write std::list::sort: cut the list in halves down to single
// elements, and merge each two sorted halves, by splicing, as soon as both
// are sorted. Stable: an element of the right half goes in front of one of
// the left only if it must come strictly before it; it takes along the
// elements after it that must too, in one splice (one move). Each single
// element is told as a run of one, so the run stack holds the halves that
// wait for their other half.
template <class Comp>
class TopDownMergeSort {
public:
    TopDownMergeSort(ElementList& list, Comp comp, sort_stats& stats, Recorder& recorder)
        : fList(list), fComp(comp), fStats(stats), fRecorder(recorder) {}

    void operator()() {
        if (!fList.empty()) Sort(fList.begin(), fList.end(), fList.size());
    }

private:
    bool Before(ElementIt x, ElementIt y) {
        const bool r = fComp(*x, *y);
        ++fStats.comparisons;
        fRecorder.compare(x, y, r);
        return r;
    }

    // Sorts the n elements from first up to end; returns the new first.
    ElementIt Sort(ElementIt first, ElementIt end, std::size_t n) {
        if (n == 1) {
            ++fStats.runs;
            fRecorder.run(first, first, 1);
            return first;
        }
        const std::size_t half = n / 2;
        ElementIt mid = std::next(first, static_cast<std::ptrdiff_t>(half));
        first = Sort(first, mid, half);  // relinks only within [first, mid): mid stays the right half's first
        mid = Sort(mid, end, n - half);
        return Merge(first, mid, end, half, n - half);
    }

    ElementIt Merge(ElementIt a, ElementIt b, ElementIt end, std::size_t na, std::size_t nb) {
        const std::size_t level = fRecorder.Top() - 1;
        fRecorder.merge_begin(level, a, std::prev(b), na, b, std::prev(end), nb);
        ElementIt first = a;
        while (a != b && b != end) {
            if (!Before(b, a)) {
                ++a;
                continue;
            }
            ElementIt last = b, next = std::next(b);
            while (next != end && Before(next, a)) last = next++;
            fList.splice(a, fList, b, next);
            ++fStats.moves;
            fRecorder.move(a, b, last);
            if (first == a) first = b;
            b = next;
        }
        fRecorder.merge_end(level, first, std::prev(end), na + nb);
        return first;
    }

    ElementList& fList;
    Comp fComp;
    sort_stats& fStats;
    Recorder& fRecorder;
};

template <class Order>
void SortRecorded(ElementList& list, TraceSort sort, Trace& trace) {
    const auto comp = [](const Element& a, const Element& b) { return Order{}(a.value, b.value); };
    Recorder recorder(trace, list.end());
    switch (sort) {
        case TraceSort::Tessik: tessik_sort(list, comp, trace.stats, recorder); break;
        case TraceSort::Stable: stable_tessik_sort(list, comp, trace.stats, recorder); break;
        case TraceSort::Power: power_sort(list, comp, trace.stats, recorder); break;
        case TraceSort::TopDown: TopDownMergeSort(list, comp, trace.stats, recorder)(); break;
    }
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
    if (descending) SortRecorded<std::greater<>>(list, sort, trace);
    else SortRecorded<std::less<>>(list, sort, trace);
    return trace;
}

}  // namespace tessik
