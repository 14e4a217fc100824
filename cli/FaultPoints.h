#pragma once

namespace tessik::cli {

// Places where a test can make the program fail as an exhausted memory would,
// to show what a failure there leaves behind. The program sets no hook.
enum class FaultPoint {
    OutputBuffer,  // the output writer allocates its buffer
    OutputOpened,  // tessik sort has opened (or created) its output file
    CopyWritten,   // -o onto an input: the whole output is in the temporary file
};

using FaultHook = void (*)(FaultPoint);

// Installs hook (nullptr: none); returns the one it replaces.
FaultHook SetFaultHook(FaultHook hook);

// Calls the hook, if any, which may throw.
void AtFaultPoint(FaultPoint point);

}  // namespace tessik::cli
