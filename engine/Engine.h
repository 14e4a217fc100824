#pragma once

#include <cstdint>

#include "engine/Integer.h"
#include "engine/LinkedList.h"

namespace tessik::program {

// What one sort by the program's engine counted.
struct EngineCounts {
    int64_t comparisons = 0;  // the comparator's count
    int64_t moves = 0;        // the engine's movesCount
    int32_t dataCount = 0;    // getDataCount(): the run records of its pool
};

// Sorts the list as a Sort click does: a TIntegerClassComparator of the given
// direction, its count from 0, and a TLinkedListTessikSort, both released
// before it returns. The window, the command line, the workbench and the
// tests all run the engine through this one call.
EngineCounts RunEngine(TLinkedList<TInteger>& list, bool ascending);

}  // namespace tessik::program
