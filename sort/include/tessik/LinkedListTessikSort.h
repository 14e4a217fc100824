#pragma once

#include <cstdint>

#include <tessik/LinkedList.h>
#include <tessik/Comparator.h>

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
// The comparisons and moves it makes, in number and order, are observable
// (the comparator counts the former, movesCount the latter), so every test of
// a verdict below is deliberate: some are on Result == -1, some on Result != 1.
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

    void sort(TLinkedList<T>* aList, TComparator* comparator) {
        movesCount = 0;
        if (!aList->First()) return;
        fComparator = comparator;
        fList = aList;

        releasePool();
        fData = new TLinkedList<Data>;
        for (int i = 0; i < kPoolSize; ++i) fData->add(new Data);

        fCurrentDataNode = fData->First();
        fNode = aList->First();
        collectRun();
        fNode = fCurrentDataNode->Data()->Last->Next();
        while (fNode) {
            pushRecord();
            collectRun();
            fNode = fCurrentDataNode->Data()->Last->Next();
        }

        while (DataNode* below = fCurrentDataNode->Prev()) {
            fData1 = below->Data();
            fData2 = fCurrentDataNode->Data();
            mergeRuns();
            fCurrentDataNode = below;
        }
    }

    // Number of run records in the pool: 100 after any sort of a non-empty
    // list (more only if a contrived order outgrew it), 0 before any pool exists.
    int32_t getDataCount() const { return fData ? fData->Count() : 0; }

    // The pool of run records, null before the first sort of a non-empty
    // list. After a sort its first record describes the whole sorted list.
    const TLinkedList<Data>* DataPool() const { return fData; }

private:
    // Locals rather than fields in the loops below: after each virtual call
    // the compiler would otherwise have to reload every field it reads.
    // The element pointers are passed in, so that the loops can keep the one
    // that does not change from step to step.
    static int32_t compare(TComparator* c, T* a, T* b) {
        c->Compare(a, b);
        return c->Result;
    }

    // The merge loops walk two chains scattered over memory; asking for the
    // next node of a chain while the current one is compared hides part of
    // the miss. With the value allocated beside its node, one line holds both.
    static void prefetch(const void* p) {
#if defined(__GNUC__)
        __builtin_prefetch(p);
#else
        (void)p;
#endif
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

    void collectRun() {
        TComparator* const cmp = fComparator;
        Data* const r = fCurrentDataNode->Data();
        Node* n = fNode;
        Node* succ = n->Next();
        if (!succ) {
            r->First = n;
            r->Last = n;
            r->Count = 1;
        } else {
            int32_t count = 2;
            T* d = n->Data();
            T* ds = succ->Data();
            if (compare(cmp, d, ds) == -1) {
                r->First = succ;
                fList->moveToNext(n);
                ++movesCount;
            } else {
                r->First = n;
                n = succ;
                d = ds;
            }
            while ((succ = n->Next())) {
                ds = succ->Data();
                if (compare(cmp, d, ds) == -1) break;
                ++count;
                n = succ;
                d = ds;
            }
            r->Count = count;
            r->Last = n;
        }
        fNode = n;

        while (DataNode* below = fCurrentDataNode->Prev()) {
            if (below->Data()->Count > fCurrentDataNode->Data()->Count) break;
            fData1 = below->Data();
            fData2 = fCurrentDataNode->Data();
            mergeRuns();
            fCurrentDataNode = below;
        }
    }

    // Merges the upper run B = fData2 into the lower run A = fData1, which it
    // directly follows. The scan moves node1 through A while node2 may stay
    // behind it (a strict -1 is needed to start a gather); a gather collects
    // the block of B that belongs before node1 (it goes on while the verdict
    // is not 1) and moves it there in one step. Every merge ends with exactly
    // one counted move.
    void mergeRuns() {
        Data* const a = fData1;
        Data* const b = fData2;
        TComparator* const cmp = fComparator;
        TLinkedList<T>* const list = fList;
        Node* const aLast = a->Last;
        Node* const bLast = b->Last;
        a->Count += b->Count;
        Node* n1 = a->First;
        Node* n2 = b->First;
        Node* n2start = nullptr;
        prefetch(n1->Next());
        prefetch(n2->Next());
        T* d1 = n1->Data();
        T* d2 = n2->Data();
        int32_t verdict = compare(cmp, d1, d2);
        if (verdict == -1) a->First = n2;
        for (;;) {
            while (verdict != -1) {
                if (n1 == aLast) {
                    list->moveAfter(n1, n2, bLast);
                    a->Last = bLast;
                    ++movesCount;
                    return keep(n1, n2, n2start);
                }
                n1 = n1->Next();
                prefetch(n1->Next());
                d1 = n1->Data();
                verdict = compare(cmp, d1, d2);
            }
            if (n2 == bLast) {
                list->moveBefore(n1, n2, n2);
                ++movesCount;
                return keep(n1, n2, n2start);
            }
            n2start = n2;
            n2 = n2->Next();
            prefetch(n2->Next());
            d2 = n2->Data();
            while ((verdict = compare(cmp, d1, d2)) != 1) {
                if (n2 == bLast) {
                    list->moveBefore(n1, n2start, n2);
                    ++movesCount;
                    return keep(n1, n2, n2start);
                }
                n2 = n2->Next();
                prefetch(n2->Next());
                d2 = n2->Data();
            }
            list->moveBefore(n1, n2start, n2->Prev());
            ++movesCount;
            // The scan goes on with the gather's verdict of 1.
        }
    }

    void keep(Node* n1, Node* n2, Node* n2start) {
        node1 = n1;
        node2 = n2;
        node2start = n2start;
    }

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
