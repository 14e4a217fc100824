/*
 * Keeps one process-wide hook and calls it, when set, at named fault points.
 */
#include "cli/FaultPoints.h"

#include <utility>

namespace tessik::cli {

namespace {
FaultHook gHook = nullptr;
}

FaultHook SetFaultHook(FaultHook hook) { return std::exchange(gHook, hook); }

void AtFaultPoint(FaultPoint point) {
    if (gHook) gHook(point);
}

}  // namespace tessik::cli
