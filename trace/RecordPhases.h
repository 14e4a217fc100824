#pragma once

// tessik::sort recorded in its phases (RecordPhases.cpp), for RecordTrace.

#include "trace/Trace.h"
#include "trace/TracedList.h"

namespace tessik {

// Sorts the list (of trace.values, in order) with tessik::sort, ascending or
// descending as trace.descending says, and records its events and counts.
void RecordPhases(TracedList& list, Trace& trace);

}  // namespace tessik
