// Every contender's sort of the String16 element, in each order a run uses.
#include "workbench/ElementSortsImpl.h"

namespace tessik::bench::sorts {
TESSIK_BENCH_ELEMENT_SORTS(Element::String16);
}  // namespace tessik::bench::sorts
