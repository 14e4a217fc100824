#pragma once

// The Tessik sort, in one place.
//
// A single forward pass cuts the list into natural runs: stretches in which no
// element must come strictly before its predecessor. A run starts with two
// nodes; if they are out of order they are swapped first, so every run but
// one that ends the list has at least two nodes. Equal elements continue a
// run, and a run of equal values is one run.
//
// Runs found so far wait on a stack, bottom first, each described by a run
// record (First, Last, Count). After each new run is pushed, the stack
// collapses: while the run below the top is not longer than the top, the two
// merge into the lower record. So after every collapse:
//   - the pending runs lie next to each other in the list, in stack order;
//   - each is in order;
//   - their Counts strictly decrease from the bottom up.
// At the end of the list the whole stack merges down from the top.
//
// A merge never copies an element. The lower run A is scanned with node1
// while node2 waits at the first unplaced node of the upper run B. When node2
// must come strictly before node1, the block of B from node2 on that belongs
// in front of node1 is gathered (it goes on while node1 does not come strictly
// before the next node of B, so equal elements join it) and moved there in one
// relinking. A move is one relinking of the list: the swap of a run's first
// pair, or one block moved by a merge. Every merge ends with exactly one
// counted move: the last block of B moved into A, or B's remaining tail "moved"
// behind A's last node, where it already is.
//
// The comparator's verdict: Result = 1 means Value1 goes first, -1 that Value2
// goes first, 0 that they rank equal. The tests are deliberately asymmetric:
// runs end, and gathers start, on -1; a gather goes on while the verdict is
// not 1. That is why the sort is NOT stable: equal elements of B are gathered
// in front of their equal in A, and the three 1s of 1, 2, 3, 0, 1, 0, 1 end in
// the reverse of their first order.
//
// Why a pool of 100 records suffices: with strictly decreasing Counts of at
// least 2, a stack of 100 pending runs needs 101 + 100 + ... + 2 = 5150 nodes
// in an order built for it (each run starting below the end of the one before)
// and one more node to need a 101st record. Random data stays far below: a
// million random values use about 30. Past 100 the pool simply grows, and
// getDataCount then reports the grown pool.
//
// The worst case follows from the same rule: runs of lengths k, k - 1, ..., 2
// never collapse while they are read, and the final collapse merges them from
// the smallest up, re-scanning the growing run each time: about k^3 / 6
// comparisons for about k^2 / 2 elements (471 million for a million), where a
// random million costs 20 million. power_sort() in tessik_sort.h uses the
// same runs and merges in an order that is O(n log n) on every input.
//
// The merge's node1, node2 and node2start, and fData1 and fData2, are written
// by every merge and read by nothing afterwards: they are the engine's
// documented state, kept so that a debugger shows where a merge was.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "engine/Comparator.h"
#include "engine/LinkedList.h"
#include <tessik/detail/run_merge.h>

namespace tessik {

// One run record of the sort engine's stack.
template <class T>
class TTessikSortData : public TObject {
public:
    TLinkedListItem<T>* First = nullptr;
    TLinkedListItem<T>* Last = nullptr;
    int32_t Count = 0;
};

// The Tessik sort: an in-place natural run-merge sort of a TLinkedList by a
// TComparator. Nodes are only relinked, never created, copied or destroyed.
// The algorithm itself is detail/run_merge.h, shared with tessik_sort(); this
// class runs it on its own list, comparator and pool of run records, and
// keeps its documented state (see the end of the comment above).
template <class T>
class TLinkedListTessikSort : public TObject {
public:
    using Node = TLinkedListItem<T>;
    using Data = TTessikSortData<T>;
    using DataNode = TLinkedListItem<Data>;

    static constexpr int kPoolSize = 100;

    int64_t movesCount = 0;

    TLinkedListTessikSort() = default;
    TLinkedListTessikSort(const TLinkedListTessikSort&) = delete;
    TLinkedListTessikSort& operator=(const TLinkedListTessikSort&) = delete;
    ~TLinkedListTessikSort() { releasePool(); }

    void sort(TLinkedList<T>* aList, TComparator* comparator) { Run(aList, comparator); }

    // A comparator whose class is final is called directly rather than
    // through the vtable, so the compiler can inline it: same calls, same
    // counts, a few percent less time.
    template <class C>
        requires(std::derived_from<C, TComparator> && std::is_final_v<C>)
    void sort(TLinkedList<T>* aList, C* comparator) {
        Run(aList, comparator);
    }

    // Number of run records in the pool: 100 after any sort of a non-empty
    // list (more only if a contrived order outgrew it), 0 before any pool exists.
    int32_t getDataCount() const { return fData ? fData->Count() : 0; }

    // The pool of run records, null before the first sort of a non-empty
    // list. After a sort its first record describes the whole sorted list.
    const TLinkedList<Data>* DataPool() const { return fData; }

private:
    template <class C>
    struct Ops;
    struct MoveCount;
    struct PoolStack;

    template <class C>
    void Run(TLinkedList<T>* aList, C* comparator) {
        movesCount = 0;
        if (!aList->First()) return;
        fComparator = comparator;
        fList = aList;

        releasePool();
        fData = new TLinkedList<Data>;
        for (int i = 0; i < kPoolSize; ++i) fData->add(new Data);
        fCurrentDataNode = fData->First();

        Ops<C> ops{this, aList, comparator};
        detail::run_merger<Ops<C>, detail::gather_rule::not_after, MoveCount> merger(ops, {&movesCount});
        PoolStack stack{this};
        detail::tessik_policy(merger, ops, stack);
        fNode = nullptr;
    }

    // The stack only outgrows the pool for orders built to do so; grow it
    // rather than fail.
    void pushRecord() {
        if (!fCurrentDataNode->Next()) fData->add(new Data);
        fCurrentDataNode = fCurrentDataNode->Next();
    }

    void releasePool() {
        if (!fData) return;
        for (DataNode* p = fData->First(); p; p = p->Next()) delete p->Data();
        delete fData;
        fData = nullptr;
    }

    // The engine's list and comparator as the shared algorithm sees them.
    // Result = 1 means Value1 goes first, -1 that Value2 goes first.
    template <class C>
    struct Ops {
        using node = Node*;
        TLinkedListTessikSort* engine;
        TLinkedList<T>* list;
        C* cmp;

        node first() const { return list->First(); }
        static bool at_end(node n) { return !n; }
        static node next(node n) { return n->Next(); }
        bool after(node a, node b) {
            cmp->Compare(a->Data(), b->Data());
            return cmp->Result == -1;
        }
        bool not_before(node a, node b) {
            cmp->Compare(a->Data(), b->Data());
            return cmp->Result != 1;
        }
        void move_to_next(node n) {
            engine->fNode = n;
            list->moveToNext(n);
        }
        void move_before(node pos, node from, node to) { list->moveBefore(pos, from, to); }
        void move_before_upto(node pos, node from, node end) {
            list->moveBefore(pos, from, end->Prev());
        }
        // The two chains of a merge are scattered over memory; asking for the
        // next node while the current one is compared hides part of the miss.
        // With the value allocated beside its node, one line holds both.
        static void prefetch([[maybe_unused]] node n) {
#if defined(__GNUC__)
            __builtin_prefetch(n);
#endif
        }
        void merging(Data& a, Data& b) {
            engine->fData1 = &a;
            engine->fData2 = &b;
        }
        void merged(node n1, node n2, node n2start) {
            engine->node1 = n1;
            engine->node2 = n2;
            engine->node2start = n2start;
        }
    };

    // The comparator counts the comparisons; the engine only its moves.
    struct MoveCount {
        int64_t* moves;
        void comparison() const {}
        void move() const { ++*moves; }
        void run() const {}
    };

    // The run stack is the pool: its records from First up to
    // fCurrentDataNode, bottom first.
    struct PoolStack {
        TLinkedListTessikSort* e;
        Data& top() { return *e->fCurrentDataNode->Data(); }
        bool has_below() const { return e->fCurrentDataNode->Prev() != nullptr; }
        Data& below() { return *e->fCurrentDataNode->Prev()->Data(); }
        void push() { e->pushRecord(); }
        void pop() { e->fCurrentDataNode = e->fCurrentDataNode->Prev(); }
    };

    TLinkedList<T>* fList = nullptr;
    TComparator* fComparator = nullptr;
    TLinkedList<Data>* fData = nullptr;
    Node* node1 = nullptr;
    Node* node2 = nullptr;
    Node* node2start = nullptr;
    Data* fData1 = nullptr;
    Data* fData2 = nullptr;
    DataNode* fCurrentDataNode = nullptr;
    Node* fNode = nullptr;
};

}  // namespace tessik
