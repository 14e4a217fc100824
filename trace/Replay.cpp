/*
 * Rebuilds, from a trace alone, the list, run stack, entry array and counters as they stood after
 * any number of events. The constructor applies every event once with checks on, which also builds
 * the merge tree, then goes back to position 0. After that Apply moves one event forward and
 * Revert one event back, and SeekTo and the single steps are made of these two. What a step back
 * cannot work out from the event is saved by Apply in fUndo, fSlotsBefore and fRunsBefore, so
 * events must be reverted strictly in reverse order. The search and marking methods only read this
 * state.
 */
#include "trace/Replay.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessik {

TraceReplay::TraceReplay(Trace trace) : fTrace(std::move(trace)) {
    const std::size_t n = fTrace.values.size();
    // Elements are named by 32-bit signed indices, with negative values kept free for markers.
    if (n > static_cast<std::size_t>(INT32_MAX)) Fail("too many values");
    fNext.resize(n);
    fPrev.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The list starts in input order: with three values the links run 0, 1, 2, end, and
        // element 0 has predecessor -1, which stands for the head.
        fNext[i] = i + 1 < n ? static_cast<std::int32_t>(i + 1) : kEndOfList;
        fPrev[i] = static_cast<std::int32_t>(i) - 1;
    }
    fHead = n ? 0 : kEndOfList;
    fTail = static_cast<std::int32_t>(n) - 1;
    fRunOf.assign(n, -1);
    fSlots.assign(n, -1);
    fSlotsBefore.assign(fTrace.stretches.size(), -1);
    fRunsBefore.assign(fTrace.stretches.size(), -1);
    fUndo.assign(fTrace.events.size(), -1);
    fNodeOfEvent.assign(fTrace.events.size(), -1);

    // Two sorted parts or more are merged by the relink itself: each node it
    // links then counts in the merge cost, as a merge's would.
    fRelinkMerges = std::count_if(fTrace.events.begin(), fTrace.events.end(), [](const TraceEvent& e) {
                        return e.kind == TraceEventKind::EntryPart;
                    }) >= 2;
    // The first pass checks every event and builds the merge tree.
    while (fPosition < fTrace.events.size()) Apply(true);
    // Sums l * log2(n / l) over the leaves, the nodes without a left child. Two runs of 4 in a
    // list of 8 give 4 * 1 + 4 * 1 = 8, while a single run of the whole list gives 0. Empty runs
    // are skipped, as they would divide by zero.
    for (const MergeNode& node : fTree) {
        if (node.left >= 0 || node.run.count == 0) continue;
        const double l = node.run.count;
        fEntropyBound += l * std::log2(static_cast<double>(n) / l);
    }
    // Entry runs make no tree nodes, so their share of the sum is taken from the events.
    for (const TraceEvent& e : fTrace.events) {
        if (e.kind != TraceEventKind::EntryRun || e.run.count == 0) continue;
        const double l = e.run.count;
        fEntropyBound += l * std::log2(static_cast<double>(n) / l);
    }
    // Going back undoes the list, stacks, array and counters, but keeps fTree, fLeaves,
    // fNodeOfEvent and the entropy bound, which describe the whole trace.
    SeekTo(0);
}

// Apply raises fPosition only as its last act, so while an event is being checked fPosition is
// that event's own index.
void TraceReplay::Fail(const std::string& what) const {
    throw TraceError("event " + std::to_string(fPosition) + ": " + what);
}

// The end is accepted only where a position to insert in front of is meant, never for an element
// that is compared, moved or placed.
void TraceReplay::CheckElement(std::int32_t e, bool endAllowed) const {
    if (e == kEndOfList && endAllowed) return;
    if (e < 0 || static_cast<std::size_t>(e) >= fTrace.values.size())
        Fail("no element " + std::to_string(e));
}

// An entry event's slots lie in the array, each element in one at most.
// They need not hold what they held before: a part nearly in order moves
// the entries it drops into the rest of the array, its buffer, unreported;
// the part's own event then gives the whole rest of the array, after which
// the array holds every element once again (checked in Apply).
void TraceReplay::CheckStretch(const TraceEvent& e) const {
    const std::size_t n = fTrace.values.size();
    const auto first = static_cast<std::size_t>(e.run.first);
    // stackSize may exceed run.count, because a part's event also brings the rest of the array.
    // With 8 slots, a stretch of 3 from slot 6 is refused, since 6 + 3 > 8.
    if (e.run.first < 0 || first + e.stackSize > n || e.run.count > e.stackSize || e.run.count == 0)
        Fail("entries out of the array");
    if (static_cast<std::size_t>(e.stackAt) + e.stackSize > fTrace.stretches.size()) Fail("entries out of range");
    // other.count is the length of the first run, so it must leave at least one entry for the
    // second. Runs of 3 and 2 give count 5 and other.count 3.
    if (e.kind == TraceEventKind::EntryMerge && (e.other.count == 0 || e.other.count >= e.run.count))
        Fail("a merge of entries needs two runs");
    const std::span<const std::int32_t> now = fTrace.StretchOf(e);
    for (std::int32_t x : now) CheckElement(x, false);
    // A sorted copy brings equal elements side by side, which leaves the trace's own stretch in
    // its recorded order.
    std::vector<std::int32_t> is(now.begin(), now.end());
    std::ranges::sort(is);
    if (std::ranges::adjacent_find(is) != is.end()) Fail("an element in two slots of one stretch");
}

// There are as many slots as elements, so if no slot is empty and no element comes twice, none can
// be missing. The element range was checked when each slot was written.
void TraceReplay::CheckArrayWhole() const {
    std::vector<bool> seen(fSlots.size());
    for (std::int32_t x : fSlots) {
        if (x < 0 || seen[static_cast<std::size_t>(x)]) Fail("after a part, the array does not hold every element once");
        seen[static_cast<std::size_t>(x)] = true;
    }
}

// For the end this gives the tail, so a block can be put at the end of the list by the same code
// as anywhere else. The first element's predecessor is -1.
std::int32_t TraceReplay::Prev(std::int32_t element) const {
    return element == kEndOfList ? fTail : fPrev[static_cast<std::size_t>(element)];
}

// Takes the block first..last out by joining its neighbours, in constant time whatever its length.
// The block's own outer links are left stale, so a LinkBefore of the same block must follow.
void TraceReplay::Unlink(std::int32_t first, std::int32_t last) {
    const std::int32_t p = fPrev[static_cast<std::size_t>(first)];
    const std::int32_t nx = fNext[static_cast<std::size_t>(last)];
    (p < 0 ? fHead : fNext[static_cast<std::size_t>(p)]) = nx;
    (nx == kEndOfList ? fTail : fPrev[static_cast<std::size_t>(nx)]) = p;
}

// pos must lie outside the block, and the block must already be unlinked, or Prev(pos) could be
// the block's own last element. In the list 0 1 2 3, moving 1 in front of 3 first leaves 0 2 3;
// Prev(3) is then 2, and the result is 0 2 1 3.
void TraceReplay::LinkBefore(std::int32_t pos, std::int32_t first, std::int32_t last) {
    const std::int32_t p = Prev(pos);
    fPrev[static_cast<std::size_t>(first)] = p;
    fNext[static_cast<std::size_t>(last)] = pos;
    (p < 0 ? fHead : fNext[static_cast<std::size_t>(p)]) = first;
    (pos == kEndOfList ? fTail : fPrev[static_cast<std::size_t>(pos)]) = last;
}

// Applies the event at fPosition. With check set, used only by the constructor's pass, it also
// validates the event and adds tree nodes; later passes look those nodes up through fNodeOfEvent.
void TraceReplay::Apply(bool check) {
    const std::size_t i = fPosition;
    const TraceEvent& e = fTrace.events[i];
    const std::size_t n = fTrace.values.size();
    switch (e.kind) {
        case TraceEventKind::Run: {
            if (check) {
                CheckElement(e.run.first, false);
                CheckElement(e.run.last, false);
                MergeNode leaf;
                leaf.run = e.run;
                leaf.event = static_cast<std::uint32_t>(i);
                leaf.runNumber = static_cast<std::uint32_t>(fLeaves++);
                // The runs on the stack lie in front of the new one, so its start is the sum of
                // their lengths: above runs of 4 and 3 it starts at place 7.
                for (std::int32_t s : fStack) leaf.start += fTree[static_cast<std::size_t>(s)].run.count;
                fNodeOfEvent[i] = static_cast<std::int32_t>(fTree.size());
                fTree.push_back(leaf);
            }
            const std::int32_t node = fNodeOfEvent[i];
            const auto runNumber = static_cast<std::int32_t>(fTree[static_cast<std::size_t>(node)].runNumber);
            std::uint32_t count = 0;
            for (std::int32_t x = e.run.first;; x = Next(x)) {
                // The end must be caught before it is used as an index, which happens when last
                // does not follow first in the list.
                if (check && (x == kEndOfList || count >= n)) Fail("run does not end at its last element");
                fRunOf[static_cast<std::size_t>(x)] = runNumber;
                ++count;
                if (x == e.run.last) break;
            }
            if (check && count != e.run.count) Fail("run count " + std::to_string(e.run.count) +
                                                   " but " + std::to_string(count) + " elements");
            fStack.push_back(node);
            // fPowers keeps one entry per stack level. The power at the boundary above this run
            // stays -1 until a Power event sets it.
            fPowers.push_back(-1);
            ++fCounters.runs;
            break;
        }
        case TraceEventKind::Compare:
            if (check) {
                CheckElement(e.x, false);
                CheckElement(e.y, false);
            }
            ++fCounters.comparisons;
            break;
        case TraceEventKind::Move: {
            if (check) {
                CheckElement(e.run.first, false);
                CheckElement(e.run.last, false);
                CheckElement(e.before, true);
                // Walks the block to prove that last is reached from first and that the target is
                // not inside it; relinking in front of a member would break the chain.
                std::size_t steps = 0;
                for (std::int32_t x = e.run.first;; x = Next(x)) {
                    if (x == kEndOfList || steps++ > n) Fail("moved block is not consecutive");
                    if (x == e.before) Fail("block moved in front of itself");
                    if (x == e.run.last) break;
                }
            }
            // The block's old successor is all a step back needs: putting the block in front of it
            // again restores the old order. It must be read before the links change.
            const std::int32_t after = Next(e.run.last);
            fUndo[i] = after;
            if (e.before != after) {
                Unlink(e.run.first, e.run.last);
                LinkBefore(e.before, e.run.first, e.run.last);
            }
            // A reported move counts even if the block was already in place, unlike a Relink,
            // which counts only when links change.
            ++fCounters.moves;
            break;
        }
        case TraceEventKind::MergeBegin: {
            if (check) {
                if (static_cast<std::size_t>(e.level) + 1 >= fStack.size()) Fail("merge of runs not on the stack");
                // The runs must match in first and last element and in count, so the event agrees
                // with what the earlier events put on the stack.
                const TraceRun& a = fTree[static_cast<std::size_t>(fStack[e.level])].run;
                const TraceRun& b = fTree[static_cast<std::size_t>(fStack[e.level + 1])].run;
                if (!(a == e.run) || !(b == e.other)) Fail("merged runs differ from the stack's");
            }
            // The earlier merge level is saved so that Revert can bring it back.
            fUndo[i] = fMergeLevel;
            fMergeLevel = static_cast<std::int32_t>(e.level);
            break;
        }
        case TraceEventKind::MergeEnd: {
            if (static_cast<std::size_t>(e.level) + 1 >= fStack.size()) Fail("merge of runs not on the stack");
            if (check) {
                const std::int32_t left = fStack[e.level];
                const std::int32_t right = fStack[e.level + 1];
                MergeNode& l = fTree[static_cast<std::size_t>(left)];
                MergeNode& r = fTree[static_cast<std::size_t>(right)];
                if (l.run.count + r.run.count != e.run.count) Fail("merged count is not the sum of the runs'");
                CheckElement(e.run.first, false);
                CheckElement(e.run.last, false);
                // The node's index is the tree's size before the push. l and r point into fTree
                // and the push may move its storage, so everything needed from them is read or
                // written before it.
                const auto node = static_cast<std::int32_t>(fTree.size());
                l.parent = r.parent = node;
                MergeNode inner;
                inner.run = e.run;
                inner.left = left;
                inner.right = right;
                inner.event = static_cast<std::uint32_t>(i);
                inner.height = std::max(l.height, r.height) + 1;
                inner.start = l.start;
                fNodeOfEvent[i] = node;
                fTree.push_back(inner);
            }
            const MergeNode& node = fTree[static_cast<std::size_t>(fNodeOfEvent[i])];
            // The merged node takes the lower level and the level above it goes. The power between
            // the two runs goes too, so powers p0, p1, p2 after a merge at level 0 become p1, p2,
            // and the merged run keeps its right run's upper boundary. The dropped power is saved
            // for the step back.
            fStack[e.level] = fNodeOfEvent[i];
            fStack.erase(fStack.begin() + e.level + 1);
            fUndo[i] = fPowers[e.level];
            fPowers.erase(fPowers.begin() + e.level);
            fMergeLevel = -1;
            ++fCounters.merges;
            fCounters.mergeCost += node.run.count;
            break;
        }
        case TraceEventKind::Power:
            if (check && e.level >= fStack.size()) Fail("power of a level not on the stack");
            fUndo[i] = fPowers[e.level];
            fPowers[e.level] = static_cast<std::int32_t>(e.power);
            break;
        case TraceEventKind::Fill:
            if (check) {
                CheckElement(e.x, false);
                if (e.y < 0 || static_cast<std::size_t>(e.y) >= n) Fail("no slot " + std::to_string(e.y));
                // Since a slot must be empty before its fill, Revert can simply set it back to -1
                // with nothing saved.
                if (fSlots[static_cast<std::size_t>(e.y)] >= 0) Fail("slot " + std::to_string(e.y) + " filled twice");
            }
            fSlots[static_cast<std::size_t>(e.y)] = e.x;
            break;
        case TraceEventKind::EntryRun:
        case TraceEventKind::EntryMerge:
        case TraceEventKind::EntryPart: {
            if (check) CheckStretch(e);
            const std::span<const std::int32_t> now = fTrace.StretchOf(e);
            // The old contents are stored at the same offsets as the trace's stretch. This relies
            // on each event having a stretch of its own, as RecordPhases appends one per event.
            for (std::size_t k = 0; k < now.size(); ++k) {
                std::int32_t& slot = fSlots[static_cast<std::size_t>(e.run.first) + k];
                fSlotsBefore[e.stackAt + k] = slot;
                slot = now[k];
            }
            if (e.kind == TraceEventKind::EntryRun) {
                // An element can be taken into a run again later, so its former run number is
                // saved rather than assumed to be -1.
                for (std::size_t k = 0; k < now.size(); ++k) {
                    std::int32_t& run = fRunOf[static_cast<std::size_t>(now[k])];
                    fRunsBefore[e.stackAt + k] = run;
                    run = fEntryRuns;
                }
                ++fEntryRuns;
                ++fCounters.runs;
            }
            if (e.kind == TraceEventKind::EntryMerge) {
                ++fCounters.merges;
                fCounters.mergeCost += e.run.count;
            }
            // The whole array is checked only here, because between a part's events some entries
            // may be held twice or be missing.
            if (check && e.kind == TraceEventKind::EntryPart) CheckArrayWhole();
            break;
        }
        case TraceEventKind::Relink: {
            if (check) {
                CheckElement(e.x, false);
                CheckElement(e.before, true);
                if (e.x == e.before) Fail("element relinked in front of itself");
            }
            const std::int32_t after = Next(e.x);
            // As for a Move, the old successor is the undo record. A node already in place still
            // adds to the merge cost when the relink merges parts, but makes no move.
            fUndo[i] = after;
            if (fRelinkMerges) ++fCounters.mergeCost;
            if (e.before != after) {
                Unlink(e.x, e.x);
                LinkBefore(e.before, e.x, e.x);
                ++fCounters.moves;
            }
            break;
        }
    }
    // This comes after the switch because the recorder takes its snapshots with the stack already
    // updated: both runs still apart at a merge's begin, one merged run at its end.
    if (check && (e.kind == TraceEventKind::MergeBegin || e.kind == TraceEventKind::MergeEnd)) {
        const std::span<const TraceRun> shot = fTrace.StackOf(e);
        if (static_cast<std::size_t>(e.stackAt) + e.stackSize > fTrace.stacks.size())
            Fail("stack snapshot out of range");
        bool same = shot.size() == fStack.size();
        for (std::size_t s = 0; same && s < shot.size(); ++s)
            same = shot[s] == fTree[static_cast<std::size_t>(fStack[s])].run;
        if (!same) Fail("stack snapshot differs from the stack the events imply");
    }
    ++fPosition;
}

// Undoes the last event applied, case by case the mirror of Apply. Nothing is checked again, and
// tree nodes stay, since Made tells by position which of them exist yet.
void TraceReplay::Revert() {
    const std::size_t i = --fPosition;
    const TraceEvent& e = fTrace.events[i];
    switch (e.kind) {
        case TraceEventKind::Run:
            // Everything after this event is already undone, so the links lead through the same
            // elements that Apply labelled.
            for (std::int32_t x = e.run.first;; x = Next(x)) {
                fRunOf[static_cast<std::size_t>(x)] = -1;
                if (x == e.run.last) break;
            }
            fStack.pop_back();
            fPowers.pop_back();
            --fCounters.runs;
            break;
        case TraceEventKind::Compare: --fCounters.comparisons; break;
        case TraceEventKind::Move:
            // This is the same test as in Apply, so links are restored only if they were changed.
            if (e.before != fUndo[i]) {
                Unlink(e.run.first, e.run.last);
                LinkBefore(fUndo[i], e.run.first, e.run.last);
            }
            --fCounters.moves;
            break;
        case TraceEventKind::MergeBegin: fMergeLevel = fUndo[i]; break;
        case TraceEventKind::MergeEnd: {
            const MergeNode& node = fTree[static_cast<std::size_t>(fNodeOfEvent[i])];
            // The tree node remembers both runs, so the stack AB, C becomes A, B, C again and the
            // saved power returns between A and B. The merge level is set as well, because the
            // position is now inside that merge.
            fStack[e.level] = node.left;
            fStack.insert(fStack.begin() + e.level + 1, node.right);
            fPowers.insert(fPowers.begin() + e.level, fUndo[i]);
            fMergeLevel = static_cast<std::int32_t>(e.level);
            --fCounters.merges;
            fCounters.mergeCost -= node.run.count;
            break;
        }
        case TraceEventKind::Power: fPowers[e.level] = fUndo[i]; break;
        case TraceEventKind::Fill: fSlots[static_cast<std::size_t>(e.y)] = -1; break;
        case TraceEventKind::EntryRun:
        case TraceEventKind::EntryMerge:
        case TraceEventKind::EntryPart: {
            const std::span<const std::int32_t> now = fTrace.StretchOf(e);
            for (std::size_t k = 0; k < now.size(); ++k)
                fSlots[static_cast<std::size_t>(e.run.first) + k] = fSlotsBefore[e.stackAt + k];
            if (e.kind == TraceEventKind::EntryRun) {
                // Run numbers go back to those of the earlier run, or to -1 for elements that had
                // none.
                for (std::size_t k = now.size(); k-- > 0;)
                    fRunOf[static_cast<std::size_t>(now[k])] = fRunsBefore[e.stackAt + k];
                --fEntryRuns;
                --fCounters.runs;
            }
            if (e.kind == TraceEventKind::EntryMerge) {
                --fCounters.merges;
                fCounters.mergeCost -= e.run.count;
            }
            break;
        }
        case TraceEventKind::Relink:
            if (fRelinkMerges) --fCounters.mergeCost;
            if (e.before != fUndo[i]) {
                Unlink(e.x, e.x);
                LinkBefore(fUndo[i], e.x, e.x);
                --fCounters.moves;
            }
            break;
    }
}

void TraceReplay::StepForward() {
    // The constructor has already checked every event, so steps run without checks. At the end of
    // the trace this does nothing.
    if (fPosition < fTrace.events.size()) Apply(false);
}

void TraceReplay::StepBack() {
    if (fPosition > 0) Revert();
}

void TraceReplay::SeekTo(std::size_t position) {
    // A position past the end means the end. At most one of the two loops runs, and the cost grows
    // with the distance, not with the length of the trace.
    position = std::min(position, fTrace.events.size());
    while (fPosition < position) Apply(false);
    while (fPosition > position) Revert();
}

bool TraceReplay::StopsAfter(std::size_t j, TraceEventKind kind) const {
    const TraceEventKind k = fTrace.events[j].kind;
    // StepKindOf groups the entry events and relinks with runs, merges and moves, so a step by
    // kind works alike for every sort.
    if (StepKindOf(k) == kind) return true;
    // tessik::sort's fill compares nothing, nor does each stretch of links
    // its relink writes from what it merged: a step by comparison stops at
    // the first and the last event of each too, or it would pass the fill
    // unseen and never show the links the relink's comparisons led to.
    if (kind != TraceEventKind::Compare || fTrace.sort != TraceSort::Fast) return false;
    if (k != TraceEventKind::Fill && k != TraceEventKind::Relink) return false;
    const auto& events = fTrace.events;
    // True at either edge of an unbroken stretch of the same kind. If events 3 to 7 are fills,
    // steps stop after events 3 and 7, at positions 4 and 8.
    return j == 0 || events[j - 1].kind != k || j + 1 == events.size() || events[j + 1].kind != k;
}

std::optional<std::size_t> TraceReplay::NextAfter(TraceEventKind kind) const {
    // Event j is the one that leads from position j to j + 1, so the search starts with the event
    // about to be applied and the result is always ahead of the current position.
    for (std::size_t j = fPosition; j < fTrace.events.size(); ++j)
        if (StopsAfter(j, kind)) return j + 1;
    return std::nullopt;
}

std::optional<std::size_t> TraceReplay::PreviousAfter(TraceEventKind kind) const {
    // Starts one event further back than the last one applied, so the current position is never
    // returned: from position 5 the first event tried is 3, giving position 4. Position 0 follows
    // no event and is not returned either.
    for (std::size_t j = fPosition; j-- > 1;)
        if (StopsAfter(j - 1, kind)) return j;
    return std::nullopt;
}

std::vector<std::size_t> TraceReplay::PositionsAfter(TraceEventKind kind) const {
    std::vector<std::size_t> at;
    // Uses the same test as NextAfter, so timeline marks and steps agree; the positions come out
    // in ascending order.
    for (std::size_t j = 0; j < fTrace.events.size(); ++j)
        if (StopsAfter(j, kind)) at.push_back(j + 1);
    return at;
}

std::vector<std::int32_t> TraceReplay::Order() const {
    std::vector<std::int32_t> order;
    order.reserve(fTrace.values.size());
    // Follows the links from the head, so the result is the list as it stands at this position,
    // given as input indices.
    for (std::int32_t x = fHead; x != kEndOfList; x = Next(x)) order.push_back(x);
    return order;
}

std::vector<std::int32_t> TraceReplay::OrderedValues() const {
    std::vector<std::int32_t> values;
    values.reserve(fTrace.values.size());
    for (std::int32_t x = fHead; x != kEndOfList; x = Next(x))
        values.push_back(fTrace.values[static_cast<std::size_t>(x)]);
    return values;
}

// A relink drawn as what it is: a block of one node moved.
static TraceEvent AsMove(const TraceEvent& e) {
    if (e.kind != TraceEventKind::Relink) return e;
    TraceEvent m = e;
    m.kind = TraceEventKind::Move;
    // First and last are the same element, so Marks can treat a relinked node like any block.
    m.run = TraceRun{e.x, e.x, 1};
    return m;
}

ListMarks TraceReplay::Marks() const {
    ListMarks marks;
    const auto& events = fTrace.events;
    if (fPosition > 0) {
        const TraceEvent e = AsMove(events[fPosition - 1]);
        if (e.kind == TraceEventKind::Compare) marks.compared = e;
        if (e.kind == TraceEventKind::Move) {
            marks.moved = e;
            // Moving 1 in front of 3 in 0 1 2 3 gives 0 2 1 3 with gap 2. The new links are 2 to 1
            // and 1 to 3 around the block, and 0 to 2 where the gap closed. If the gap equals the
            // target, no link changed and none is marked.
            const std::int32_t gap = fUndo[fPosition - 1];  // where the block was taken from
            if (gap != e.before)
                marks.newLinks = {{Prev(e.run.first), e.run.first},
                                  {e.run.last, e.before},
                                  {Prev(gap), gap}};
        }
    }
    if (fPosition < events.size() && StepKindOf(events[fPosition].kind) == TraceEventKind::Move) {
        const TraceEvent e = AsMove(events[fPosition]);
        marks.moving = e;
        // This event is not applied yet, so the links are read as they stand. For the same move
        // the links about to go are 0 to 1, 1 to 2 and 2 to 3.
        const std::int32_t after = Next(e.run.last);
        if (after != e.before)
            marks.oldLinks = {{Prev(e.run.first), e.run.first},
                              {e.run.last, after},
                              {Prev(e.before), e.before}};
    }
    // A level of -1 means no merge is under way, and the mark is then left empty.
    if (fMergeLevel >= 0) marks.mergeLevel = static_cast<std::uint32_t>(fMergeLevel);
    return marks;
}

}  // namespace tessik
