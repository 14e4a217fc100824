#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/LinkedList.h"

namespace tessik::testing {

using namespace tessik::program;

// The list's invariants: First and Last null together; First.Prev and
// Last.Next null; every Next has this node as its Prev; following Next from
// First ends at Last, without a cycle.
template <class T>
::testing::AssertionResult WellLinked(const TLinkedList<T>& list, size_t maxNodes = 1u << 24) {
    using Item = TLinkedListItem<T>;
    if (!list.First() || !list.Last()) {
        if (list.First() || list.Last())
            return ::testing::AssertionFailure() << "only one of First and Last is null";
        return ::testing::AssertionSuccess();
    }
    if (list.First()->Prev()) return ::testing::AssertionFailure() << "First.Prev is not null";
    if (list.Last()->Next()) return ::testing::AssertionFailure() << "Last.Next is not null";
    size_t n = 0;
    const Item* p = list.First();
    for (; p->Next(); p = p->Next()) {
        if (p->Next()->Prev() != p)
            return ::testing::AssertionFailure() << "node " << n << ": Next.Prev is not the node";
        if (++n > maxNodes) return ::testing::AssertionFailure() << "cycle along Next";
    }
    if (p != list.Last())
        return ::testing::AssertionFailure() << "following Next ends before reaching Last";
    return ::testing::AssertionSuccess();
}

// The elements in list order.
template <class T>
std::vector<T*> Elements(const TLinkedList<T>& list) {
    std::vector<T*> v;
    for (auto* p = list.First(); p; p = p->Next()) v.push_back(p->Data());
    return v;
}

// The nodes in list order.
template <class T>
std::vector<TLinkedListItem<T>*> Nodes(const TLinkedList<T>& list) {
    std::vector<TLinkedListItem<T>*> v;
    for (auto* p = list.First(); p; p = p->Next()) v.push_back(p);
    return v;
}

}  // namespace tessik::testing
