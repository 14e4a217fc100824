#pragma once

// Lists of boxed integers as the program makes them: values drawn with its
// generator, a list freed together with its elements, and values sorted by
// the engine and read back; and the shrinking runs that keep the most runs
// pending.

#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/Integer.h"
#include "engine/LinkedList.h"
#include "engine/RandomGenerator.h"

namespace tessik::testing {

using namespace tessik::program;

// n values drawn from range, as Generate draws them from the state seed.
inline std::vector<int32_t> DrawValues(uint32_t seed, int n, uint32_t range) {
    RandomGenerator generator(seed);
    std::vector<int32_t> values(static_cast<std::size_t>(n));
    for (int32_t& v : values) v = generator.draw(range);
    return values;
}

// Runs of lengths k, k - 1, ..., 2, each 0, 1, ..., length - 1: every run
// starts below the end of the one before, so none merges until the end.
inline std::vector<int32_t> ShrinkingRuns(int k) {
    std::vector<int32_t> v;
    for (int len = k; len >= 2; --len)
        for (int i = 0; i < len; ++i) v.push_back(i);
    return v;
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
        const auto start = std::chrono::steady_clock::now();
        const EngineCounts counts = RunEngine(list, ascending);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.comparisons = counts.comparisons;
        run.moves = counts.moves;
        run.dataCount = counts.dataCount;
    }
    run.sorted.reserve(values.size());
    for (auto* p = list.First(); p; p = p->Next()) run.sorted.push_back(p->Data()->Value());
    FreeWithElements(list);
    return run;
}

}  // namespace tessik::testing
