// Every contender's sort of the Int32 element, in each order a run uses.
#include "workbench/ElementSortsImpl.h"

namespace tessik::bench::sorts {
TESSIK_BENCH_ELEMENT_SORTS(Element::Int32);
}  // namespace tessik::bench::sorts
