#pragma once

// The list a trace is recorded on: each element its value and its place in
// the input, by which the trace names it.

#include <cstdint>
#include <list>

namespace tessik {

struct TracedElement {
    std::int32_t value;
    std::int32_t index;
};
using TracedList = std::list<TracedElement>;
using TracedIt = TracedList::iterator;

}  // namespace tessik
