#pragma once

// The program's engine: the Tessik rule of <tessik/detail/run_merge.h>
// (which explains the algorithm and its invariants) run on a TLinkedList with
// a TComparator, and its steps mapped onto the engine's records and fields:
//
// - A node is a TLinkedListItem pointer; a move is moveToNext or moveBefore.
// - A comparison is one Compare call. Its verdict Result = 1 means Value1 goes
//   first, -1 that Value2 goes first, 0 that they rank equal: "b must come
//   strictly before a" is Result == -1 of Compare(a, b), and "a need not come
//   strictly before b" is Result != 1. The comparator counts the comparisons;
//   the engine counts its moves in movesCount.
// - The run stack is the pool of TTessikSortData records (First, Last, Count),
//   from the pool's first record up to fCurrentDataNode. The pool starts with
//   100 records: with strictly decreasing Counts of at least 2, 100 pending
//   runs need 101 + 100 + ... + 2 = 5150 nodes in an order built for it and
//   one more node to need a 101st record (a random million uses about 30).
//   Past 100 the pool grows, and getDataCount then reports the grown pool.
// - The engine's own merge fields are written here, not by the core: fData1
//   and fData2 when a merge begins; node1 and node2 at each comparison of the
//   merge (every one compares A's current node with B's); node2start when a
//   block of B moves that was gathered from its start node on. Nothing reads
//   them afterwards: they are the engine's documented state, kept so that a
//   debugger shows where a merge was.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/Comparator.h"
#include "engine/LinkedList.h"
#include <tessik/detail/run_merge.h>

namespace tessik::program {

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
        tessik::detail::run_merger<Ops<C>, tessik::detail::gather_rule::not_after, MoveCount> merger(
            ops, {&movesCount});
        PoolStack stack{this};
        tessik::detail::tessik_policy(merger, ops, stack);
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

    // The engine's list and comparator as the core's Ops.
    template <class C>
    struct Ops {
        using node = Node*;
        TLinkedListTessikSort* engine;
        TLinkedList<T>* list;
        C* cmp;
        bool merging = false;  // between merge_begin and merge_end

        node first() const { return list->First(); }
        static bool at_end(node n) { return !n; }
        static node next(node n) { return n->Next(); }
        bool after(node a, node b) {
            compared(a, b);
            return cmp->Result == -1;
        }
        bool not_before(node a, node b) {
            compared(a, b);
            return cmp->Result != 1;
        }
        void compared(node a, node b) {
            if (merging) {
                engine->node1 = a;
                engine->node2 = b;
            }
            cmp->Compare(a->Data(), b->Data());
        }
        void move_to_next(node n) {
            engine->fNode = n;
            list->moveToNext(n);
        }
        // A single node moved alone (B's last, right after the comparison that
        // put it first) was not gathered: node2start keeps its value.
        void move_before(node pos, node from, node to) {
            if (from != to) engine->node2start = from;
            list->moveBefore(pos, from, to);
        }
        void move_before_upto(node pos, node from, node end) {
            engine->node2start = from;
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
        static const void* address(node n) { return n; }
        void merge_begin(std::size_t, Data& a, Data& b) {
            engine->fData1 = &a;
            engine->fData2 = &b;
            merging = true;
        }
        void merge_end(std::size_t, const Data&) { merging = false; }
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

}  // namespace tessik::program
