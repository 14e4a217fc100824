// Every contender's sort of the Double element, in each order a run uses.
#include "workbench/ElementSortsImpl.h"

namespace tessik::bench::sorts {
TESSIK_BENCH_ELEMENT_SORTS(Element::Double);
}  // namespace tessik::bench::sorts
