#pragma once

#include <functional>

namespace tessik {

class TForm2;

// The program's whole life: the modules' start-up, the application and its
// window, the message loop, and the modules' shut-down. `onShown`, when set,
// runs once the window is shown and before the loop starts.
// --watch opens the watch window; --watch FILE shows the trace in it (one
// that cannot be shown is said on standard error and in a message box).
void OpenWatchArguments(TForm2& form, int argc, const char* const* argv);

int RunProgram(int argc, char** argv, const std::function<void(TForm2&)>& onShown = {});

}  // namespace tessik
