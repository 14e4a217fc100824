/*
 * Runs one sort with a fresh comparator and engine and returns their counters by value.
 */
#include "engine/Engine.h"

#include "engine/IntegerClassComparator.h"
#include "engine/LinkedListTessikSort.h"

namespace tessik::program {

EngineCounts RunEngine(TLinkedList<TInteger>& list, bool ascending) {
    TIntegerClassComparator comparator(ascending);
    comparator.count = 0;
    TLinkedListTessikSort<TInteger> engine;
    // The comparator's class is final, so overload resolution picks the direct-call sort.
    engine.sort(&list, &comparator);
    return {comparator.count, engine.movesCount, engine.getDataCount()};
}

}  // namespace tessik::program
