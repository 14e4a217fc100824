#pragma once

#include <cstdint>

#include "LinkedList.h"
#include "Sort.h"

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

private:
    int32_t compare(Node* a, Node* b) {
        fComparator->Compare(a->Data(), b->Data());
        return fComparator->Result;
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
        Data* r = fCurrentDataNode->Data();
        Node* succ = fNode->Next();
        if (!succ) {
            r->First = fNode;
            r->Last = fNode;
            r->Count = 1;
        } else {
            r->Count = 2;
            if (compare(fNode, succ) == -1) {
                r->First = succ;
                fList->moveToNext(fNode);
                ++movesCount;
            } else {
                r->First = fNode;
                fNode = succ;
            }
            while ((succ = fNode->Next())) {
                if (compare(fNode, succ) == -1) break;
                ++r->Count;
                fNode = succ;
            }
            r->Last = fNode;
        }

        while (DataNode* below = fCurrentDataNode->Prev()) {
            if (below->Data()->Count > fCurrentDataNode->Data()->Count) break;
            fData1 = below->Data();
            fData2 = fCurrentDataNode->Data();
            mergeRuns();
            fCurrentDataNode = below;
        }
    }

    // Merges the upper run fData2 into the lower run fData1, which it follows.
    void mergeRuns() {
        Data* a = fData1;
        Data* b = fData2;
        a->Count += b->Count;
        node1 = a->First;
        node2 = b->First;
        int32_t verdict = compare(node1, node2);
        if (verdict == -1) {
            a->First = node2;
            if (gather()) return;
            verdict = 1;
        }
        for (;;) {
            while (verdict != -1) {
                if (node1 == a->Last) {
                    fList->moveAfter(node1, node2, b->Last);
                    a->Last = b->Last;
                    ++movesCount;
                    return;
                }
                node1 = node1->Next();
                verdict = compare(node1, node2);
            }
            if (gather()) return;
            verdict = 1;  // the gather stopped on a verdict of 1
        }
    }

    // Entered on a verdict of -1: node2 must precede node1. Collects the block
    // of upper-run nodes that belong before node1 and moves it there in one
    // step. Returns true when that used up the upper run, ending the merge.
    bool gather() {
        Node* bLast = fData2->Last;
        if (node2 == bLast) {
            fList->moveBefore(node1, node2, node2);
            ++movesCount;
            return true;
        }
        node2start = node2;
        node2 = node2->Next();
        while (compare(node1, node2) != 1) {
            if (node2 == bLast) {
                fList->moveBefore(node1, node2start, node2);
                ++movesCount;
                return true;
            }
            node2 = node2->Next();
        }
        fList->moveBefore(node1, node2start, node2->Prev());
        ++movesCount;
        return false;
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
