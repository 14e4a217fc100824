#pragma once

// The textbook merge sort of a linked list, top down, as some standard
// libraries write std::list::sort: cut the list in halves down to single
// elements, and merge each two sorted halves, by splicing, as soon as both
// are sorted. Stable: an element of the right half goes in front of one of
// the left only if it must come strictly before it, and takes along, in the
// same splice (one move), the elements after it that must too. It is the
// watch window's sort to hold the run-merge sorts against.
//
// It reports to an observer as the library's sorts do (<tessik/tessik_sort.h>):
// each single element as a run of one, so that the implied run stack holds
// the halves waiting for their other half, and each merge at the stack's top.

#include <cstddef>
#include <iterator>
#include <list>

#include <tessik/tessik_sort.h>

namespace tessik::program {

template <class List, class Compare, class Observer>
class TopDownMergeSort {
    using It = typename List::iterator;

public:
    TopDownMergeSort(List& list, Compare comp, sort_stats& stats, Observer& observer)
        : fList(list), fComp(comp), fStats(stats), fObserver(observer) {}

    void operator()() {
        if (!fList.empty()) Sort(fList.begin(), fList.end(), fList.size());
    }

private:
    bool Before(It x, It y) {
        const bool r = fComp(*x, *y);
        ++fStats.comparisons;
        fObserver.compare(x, y, r);
        return r;
    }

    // Sorts the n elements from first up to end; returns the new first.
    It Sort(It first, It end, std::size_t n) {
        if (n == 1) {
            ++fStats.runs;
            ++fDepth;
            fObserver.run(first, first, 1);
            return first;
        }
        const std::size_t half = n / 2;
        It mid = std::next(first, static_cast<std::ptrdiff_t>(half));
        first = Sort(first, mid, half);  // relinks only within [first, mid): mid stays the right half's first
        mid = Sort(mid, end, n - half);
        return Merge(first, mid, end, half, n - half);
    }

    It Merge(It a, It b, It end, std::size_t na, std::size_t nb) {
        const std::size_t level = fDepth - 2;  // the two halves are the stack's top two runs
        fObserver.merge_begin(level, a, std::prev(b), na, b, std::prev(end), nb);
        It first = a;
        while (a != b && b != end) {
            if (!Before(b, a)) {
                ++a;
                continue;
            }
            It last = b, next = std::next(b);
            while (next != end && Before(next, a)) last = next++;
            fList.splice(a, fList, b, next);
            ++fStats.moves;
            fObserver.move(a, b, last);
            if (first == a) first = b;
            b = next;
        }
        --fDepth;
        fObserver.merge_end(level, first, std::prev(end), na + nb);
        return first;
    }

    List& fList;
    Compare fComp;
    sort_stats& fStats;
    Observer& fObserver;
    std::size_t fDepth = 0;  // runs on the implied stack
};

}  // namespace tessik::program
