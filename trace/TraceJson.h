#pragma once

// A trace as JSON, in the format of docs/trace-format.md.

#include <string>
#include <string_view>

#include "trace/Trace.h"

namespace tessik {

// One event per line, so that the text can be read and diffed.
std::string TraceToJson(const Trace& trace);

// Throws TraceError (Replay.h) for text that is not JSON or not a trace in
// this format. It does not replay the events: TraceReplay checks those.
Trace TraceFromJson(std::string_view text);

}  // namespace tessik
