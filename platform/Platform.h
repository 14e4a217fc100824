#pragma once

#include <cstdint>
#include <functional>

namespace tessik {

// Milliseconds since the system started; wraps after about 49.7 days.
uint32_t GetTickCount();

// A high-resolution monotonic counter (nanoseconds). False if unavailable.
bool QueryPerformanceCounter(int64_t& count);

// Sounds the default beep through the current handler.
void MessageBeep(unsigned type);

// Replaces the beep handler (tests count beeps with it); returns the previous
// one. An empty handler restores the default (the application's beep).
using TBeepHandler = std::function<void(unsigned)>;
TBeepHandler SetBeepHandler(TBeepHandler handler);

constexpr unsigned MB_OK = 0;

// Reports the exception being handled (call only from a catch block) through
// the application's error reporting. Event handlers that Qt calls use it, so
// that no exception unwinds through Qt's frames. Without a reporter set, the
// exception is thrown on.
void HandleException();
using TExceptionReporter = std::function<void()>;  // runs inside the catch block
TExceptionReporter SetExceptionReporter(TExceptionReporter reporter);

}  // namespace tessik
