// Every contender's sort of the Record64 element, in each order a run uses.
#include "workbench/ElementSortsImpl.h"

namespace tessik::bench::sorts {
TESSIK_BENCH_ELEMENT_SORTS(Element::Record64);
}  // namespace tessik::bench::sorts
