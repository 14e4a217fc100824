#pragma once

// The watch view's narration: one sentence, in the picture's terms, on the
// event that brought a replay where it stands. Runs are named by their stack
// level counted from 1 at the bottom, as the run stack's boxes are numbered;
// elements by their values.

#include <string>

#include "trace/Replay.h"

namespace tessik {

std::string Narrate(const TraceReplay& replay);

}  // namespace tessik
