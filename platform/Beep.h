#pragma once

#include <functional>

namespace tessik {

constexpr unsigned MB_OK = 0;

// Sounds the default beep through the current handler.
void MessageBeep(unsigned type);

// Replaces the beep handler (tests count beeps with it); returns the previous
// one. An empty handler restores the default (the application's beep).
using BeepHandler = std::function<void(unsigned)>;
BeepHandler SetBeepHandler(BeepHandler handler);

}  // namespace tessik
