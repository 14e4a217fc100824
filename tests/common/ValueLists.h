#pragma once

// Lists of boxed integers as the program makes them: values drawn with its
// generator, a list freed together with its elements, and values sorted by
// the engine and read back.

#include <chrono>
#include <cstdint>
#include <vector>

#include <tessik/Integer.h>
#include <tessik/IntegerClassComparator.h>
#include <tessik/LinkedList.h>
#include <tessik/LinkedListTessikSort.h>
#include <tessik/RandomGenerator.h>

namespace tessik::testing {

// n values drawn from range, as Generate draws them from the state seed.
inline std::vector<int32_t> DrawValues(uint32_t seed, int n, uint32_t range) {
    TRandomGenerator generator(seed);
    std::vector<int32_t> values(static_cast<std::size_t>(n));
    for (int32_t& v : values) v = generator.draw(range);
    return values;
}

// The list does not own its elements: delete every one, then the nodes.
template <class T>
void FreeWithElements(TLinkedList<T>& list) {
    for (auto* p = list.First(); p; p = p->Next()) delete p->Data();
    list.FreeAll();
}

// What one sort by the engine made of a list of values.
struct SortRun {
    int64_t comparisons = 0;
    int64_t moves = 0;
    int32_t dataCount = 0;
    std::vector<int32_t> sorted;
    double seconds = 0;  // the engine's sort alone
};

// Builds a list of the values as Generate does, sorts it with a new
// comparator and engine as Sort does, and reads the result back.
inline SortRun SortWithEngine(const std::vector<int32_t>& values, bool ascending) {
    TLinkedList<TInteger> list;
    for (int32_t v : values) list.add(new TInteger(v));
    SortRun run;
    {
        TIntegerClassComparator comparator(ascending);
        TLinkedListTessikSort<TInteger> engine;
        const auto start = std::chrono::steady_clock::now();
        engine.sort(&list, &comparator);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.comparisons = comparator.count;
        run.moves = engine.movesCount;
        run.dataCount = engine.getDataCount();
    }
    run.sorted.reserve(values.size());
    for (auto* p = list.First(); p; p = p->Next()) run.sorted.push_back(p->Data()->Value());
    FreeWithElements(list);
    return run;
}

}  // namespace tessik::testing
