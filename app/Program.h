#pragma once

#include <functional>

namespace tessik {

class TForm2;

// The program's whole life: the modules' start-up, the application and its
// window, the message loop, and the modules' shut-down. `onShown`, when set,
// runs once the window is shown and before the loop starts.
int RunProgram(int argc, char** argv, const std::function<void(TForm2&)>& onShown = {});

}  // namespace tessik
