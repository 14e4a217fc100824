#pragma once

// Replays a trace on its input: the state of the list, the run stack, the
// counters and the merge tree after any number of its events, reached by
// exact steps forward and back (each step undoes exactly what it did).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "trace/Trace.h"

namespace tessik {

// A trace that does not replay: an element out of range, a block that is not
// consecutive, a merge of runs that are not on the stack, a stack snapshot
// that differs from the stack the events imply.
class TraceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A node of the merge tree: a run found (a leaf) or a merge (an inner node).
struct MergeNode {
    TraceRun run;                // the run as it stood when made
    std::int32_t left = -1;      // inner nodes: the runs merged
    std::int32_t right = -1;
    std::int32_t parent = -1;    // -1 while (or if never) merged
    std::uint32_t event = 0;     // the event that made it
    std::uint32_t height = 0;    // 0 for leaves
    std::uint32_t start = 0;     // its first element's place in the list
    std::uint32_t runNumber = 0; // leaves: 0 for the first run found, ...
};

struct ReplayCounters {
    std::uint64_t comparisons = 0;
    std::uint64_t moves = 0;
    std::uint64_t runs = 0;
    std::uint64_t merges = 0;
    std::uint64_t mergeCost = 0;  // the lengths of the merged runs, summed
    friend bool operator==(const ReplayCounters&, const ReplayCounters&) = default;
};

// A link from one element to the next in the list; from == -1 is the list's
// head, to == kEndOfList its end.
struct ListLink {
    std::int32_t from = -1;
    std::int32_t to = kEndOfList;
    friend bool operator==(const ListLink&, const ListLink&) = default;
};

// What the list lane marks at a position.
struct ListMarks {
    // The comparison just made.
    std::optional<TraceEvent> compared;
    // The block just moved, now in its place, and the links it made.
    std::optional<TraceEvent> moved;
    std::vector<ListLink> newLinks;
    // The block about to move, still where it was, and the links that go.
    std::optional<TraceEvent> moving;
    std::vector<ListLink> oldLinks;
    // The stack level of the merge under way, if any.
    std::optional<std::uint32_t> mergeLevel;
};

class TraceReplay {
public:
    // Checks the whole trace by replaying it once; throws TraceError.
    explicit TraceReplay(Trace trace);

    const Trace& GetTrace() const { return fTrace; }
    std::size_t Size() const { return fTrace.values.size(); }
    std::size_t EventCount() const { return fTrace.events.size(); }

    // The state after the first Position() events.
    std::size_t Position() const { return fPosition; }
    void StepForward();
    void StepBack();
    void SeekTo(std::size_t position);

    // The next (previous) position, after (before) this one, reached just
    // after an event of the kind; nullopt when there is none. tessik::sort's
    // entry runs, entry merges and relinks count as runs, merges and moves
    // (StepKindOf); for Compare, a step also stops at the first and the
    // last event of its fill and of each stretch of relinks, which compare
    // nothing.
    std::optional<std::size_t> NextAfter(TraceEventKind kind) const;
    std::optional<std::size_t> PreviousAfter(TraceEventKind kind) const;
    // Positions just after each event of the kind (timeline marks), or
    // where NextAfter(kind) stops.
    std::vector<std::size_t> PositionsAfter(TraceEventKind kind) const;

    // The list: its first element, each element's successor.
    std::int32_t First() const { return fHead; }
    std::int32_t Next(std::int32_t element) const { return fNext[static_cast<std::size_t>(element)]; }
    std::vector<std::int32_t> Order() const;
    std::vector<std::int32_t> OrderedValues() const;

    // The leaf (run number) of the run an element was found in; -1 before.
    // For tessik::sort, the entry run it was last taken in.
    std::int32_t RunOf(std::int32_t element) const { return fRunOf[static_cast<std::size_t>(element)]; }

    // tessik::sort's array of entries: the element each slot holds, -1 for
    // a slot not yet filled.
    std::span<const std::int32_t> Slots() const { return fSlots; }
    // Whether tessik::sort's array has been filled, so far as the replay
    // stands: the fill takes slot 0 first; the short path fills none.
    bool Filled() const { return !fSlots.empty() && fSlots[0] >= 0; }
    // What the slots of an entry event (of this trace) held before it.
    std::span<const std::int32_t> SlotsBefore(const TraceEvent& e) const {
        return std::span<const std::int32_t>(fSlotsBefore).subspan(e.stackAt, e.stackSize);
    }

    // The run stack, bottom first, as merge tree nodes; and, between each
    // level and the next, the boundary power (power_sort; -1 where unknown).
    std::span<const std::int32_t> Stack() const { return fStack; }
    std::span<const std::int32_t> Powers() const { return fPowers; }

    // The whole merge tree; the nodes made so far are those with
    // event < Position().
    std::span<const MergeNode> Tree() const { return fTree; }
    std::size_t LeafCount() const { return fLeaves; }
    bool Made(std::int32_t node) const { return fTree[static_cast<std::size_t>(node)].event < fPosition; }

    const ReplayCounters& Counters() const { return fCounters; }
    // n·H: the entropy bound of the run lengths of the whole sort, in
    // element moves (sum of l · log2(n / l)).
    double EntropyBound() const { return fEntropyBound; }

    ListMarks Marks() const;

private:
    bool StopsAfter(std::size_t event, TraceEventKind kind) const;
    void Apply(bool check);
    void Revert();
    std::int32_t Prev(std::int32_t element) const;
    void Unlink(std::int32_t first, std::int32_t last);
    void LinkBefore(std::int32_t pos, std::int32_t first, std::int32_t last);
    void CheckElement(std::int32_t e, bool endAllowed) const;
    [[noreturn]] void Fail(const std::string& what) const;
    void CheckStretch(const TraceEvent& e) const;
    void CheckArrayWhole() const;

    Trace fTrace;
    std::size_t fPosition = 0;

    std::int32_t fHead = kEndOfList;
    std::int32_t fTail = kEndOfList;
    std::vector<std::int32_t> fNext;
    std::vector<std::int32_t> fPrev;
    std::vector<std::int32_t> fRunOf;
    std::vector<std::int32_t> fSlots;
    // Parallel to the trace's stretches: what the slots, and the runs of
    // their elements, held before each entry event (a step back's undo).
    std::vector<std::int32_t> fSlotsBefore;
    std::vector<std::int32_t> fRunsBefore;
    std::int32_t fEntryRuns = 0;
    std::vector<std::int32_t> fStack;
    std::vector<std::int32_t> fPowers;
    std::vector<std::int32_t> fUndo;         // per event: what a step back needs
    std::vector<std::int32_t> fNodeOfEvent;  // per event: the tree node it made, or -1
    std::vector<MergeNode> fTree;
    std::size_t fLeaves = 0;
    std::int32_t fMergeLevel = -1;
    ReplayCounters fCounters;
    double fEntropyBound = 0;
    bool fRelinkMerges = false;  // the relink merges sorted parts, not one run
};

}  // namespace tessik
