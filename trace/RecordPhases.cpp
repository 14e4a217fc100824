// tessik::sort watched in its phases. The sort is called as any user calls
// it; its comparator is of a type of ours, and for that comparator the entry
// layout (chosen once, in the library's layout_of) is the library's own
// layout of nodes with the phase hooks of <tessik/detail/phase_hooks.h>
// added. So the trace follows the very code paths of a plain tessik::sort
// of such a list: the check for order or descent, the short path, the fill,
// the entry sort, the relink.

#include "trace/RecordPhases.h"

#include <functional>
#include <iterator>

#include <tessik/sort.h>

namespace tessik {

namespace {

class PhaseRecorder;

// Compares values and tells the recorder: every comparison the sort makes,
// wherever it makes it, is one of these.
template <class Order>
struct PhaseComp {
    PhaseRecorder* recorder;
    bool operator()(const TracedElement& a, const TracedElement& b) const;
};

class PhaseRecorder {
public:
    PhaseRecorder(TracedList& list, Trace& trace) : fList(list), fTrace(trace) {}

    void Compare(const TracedElement& a, const TracedElement& b, bool result) {
        TraceEvent e = Event(TraceEventKind::Compare);
        e.x = a.index;
        e.y = b.index;
        e.result = result;
        Push(e);
        ++fTrace.stats.comparisons;
    }
    void Filled(TracedIt node, std::size_t slot) {
        TraceEvent e = Event(TraceEventKind::Fill);
        e.x = node->index;
        e.y = static_cast<std::int32_t>(slot);
        Push(e);
    }
    // Slots [at, at + count) of the array, and `slots` of them (from at on)
    // as they stand now.
    void Stretch(TraceEventKind kind, const TracedIt* a, std::size_t at, std::size_t count, std::size_t slots,
                 std::size_t first = 0) {
        TraceEvent e = Event(kind);
        e.run.first = static_cast<std::int32_t>(at);
        e.run.count = static_cast<std::uint32_t>(count);
        e.other.count = static_cast<std::uint32_t>(first);
        e.stackAt = static_cast<std::uint32_t>(fTrace.stretches.size());
        e.stackSize = static_cast<std::uint32_t>(slots);
        for (std::size_t i = at; i < at + slots; ++i) fTrace.stretches.push_back(a[i]->index);
        Push(e);
        if (kind == TraceEventKind::EntryRun) ++fTrace.stats.runs;
    }
    void Placed(TracedIt x, TracedIt pos) {
        TraceEvent e = Event(TraceEventKind::Relink);
        e.x = x->index;
        const TracedIt before = x == pos ? std::next(x) : pos;
        e.before = before == fList.end() ? kEndOfList : before->index;
        Push(e);
        if (before != std::next(x)) ++fTrace.stats.moves;  // else no link changes
    }
    // std::list::reverse() turns the links round at once: recorded as what it
    // amounts to, each node after the first put in front of the list in turn.
    void Reversing() {
        TracedIt front = fList.begin();
        for (TracedIt x = std::next(front); x != fList.end(); ++x) {
            Placed(x, front);
            front = x;
        }
    }

    std::size_t Size() const { return fTrace.values.size(); }

private:
    static TraceEvent Event(TraceEventKind kind) {
        TraceEvent e;
        e.kind = kind;
        return e;
    }
    void Push(const TraceEvent& e) { fTrace.events.push_back(e); }

    TracedList& fList;
    Trace& fTrace;
};

template <class Order>
bool PhaseComp<Order>::operator()(const TracedElement& a, const TracedElement& b) const {
    const bool result = Order{}(a.value, b.value);
    recorder->Compare(a, b, result);
    return result;
}

// The library's layout of nodes, which the sort picks for these elements
// and comparator, with the hooks.
template <class Order>
struct WatchedEntries : detail::node_entries<TracedIt, PhaseComp<Order>, std::identity> {
    using phase_watch = void;
    using entry = TracedIt;

    PhaseRecorder& Recorder() const { return *this->comp.recorder; }
    void on_filled(const entry* a, std::size_t i) const { Recorder().Filled(a[i], i); }
    void on_entry_run(const entry* a, std::size_t at, std::size_t len) const {
        Recorder().Stretch(TraceEventKind::EntryRun, a, at, len, len);
    }
    void on_entry_merge(const entry* a, std::size_t at, std::size_t na, std::size_t nb) const {
        Recorder().Stretch(TraceEventKind::EntryMerge, a, at, na + nb, na + nb, na);
    }
    // The part, and the rest of the array read back from the list.
    void on_entry_part(const entry* a, std::size_t at, std::size_t len) const {
        Recorder().Stretch(TraceEventKind::EntryPart, a, at, len, Recorder().Size() - at);
    }
    void on_place(TracedIt x, TracedIt pos) const { Recorder().Placed(x, pos); }
    void on_reverse() const { Recorder().Reversing(); }
};

template <class Order>
void SortWatched(TracedList& list, Trace& trace) {
    PhaseRecorder recorder(list, trace);
    tessik::sort(list, PhaseComp<Order>{&recorder});
}

}  // namespace

}  // namespace tessik

// The layout the library chooses for our comparator: its own, watched.
namespace tessik::detail {
template <class Order>
struct layout_of<TracedIt, PhaseComp<Order>, std::identity, entry_layout::nodes> {
    using type = WatchedEntries<Order>;
};
}  // namespace tessik::detail

namespace tessik {

void RecordPhases(TracedList& list, Trace& trace) {
    static_assert(std::is_same_v<detail::entries_for<TracedIt, PhaseComp<std::less<>>, std::identity>,
                                 WatchedEntries<std::less<>>>);
    if (trace.descending) SortWatched<std::greater<>>(list, trace);
    else SortWatched<std::less<>>(list, trace);
}

}  // namespace tessik
