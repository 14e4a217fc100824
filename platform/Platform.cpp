/*
 * Wraps the clocks, the beep and exception reporting for the program. The two handlers live in
 * function-local statics, constructed on first use, and an empty one selects the default branch.
 */
#include "platform/Platform.h"

#include <QApplication>

#include <ctime>
#include <utility>

namespace tessik {

uint32_t GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // Nanoseconds are cut down, not rounded: 5 s and 250,999,999 ns give 5250.
    const uint64_t ms =
        static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);  // the low 32 bits: callers subtract modulo 2^32
}

bool QueryPerformanceCounter(int64_t& count) {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    count = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
}

namespace {
TBeepHandler& beepHandler() {
    static TBeepHandler handler;
    return handler;
}
}  // namespace

void MessageBeep(unsigned type) {
    if (const TBeepHandler& h = beepHandler()) h(type);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

namespace {
TExceptionReporter& exceptionReporter() {
    static TExceptionReporter reporter;
    return reporter;
}
}  // namespace

void HandleException() {
    // The reporter gets no argument; it can rethrow to inspect the exception, which is still being
    // handled.
    if (const TExceptionReporter& r = exceptionReporter()) r();
    else throw;
}

TExceptionReporter SetExceptionReporter(TExceptionReporter reporter) {
    // The exchange returns the old reporter, so a caller can put it back afterwards.
    return std::exchange(exceptionReporter(), std::move(reporter));
}

TBeepHandler SetBeepHandler(TBeepHandler handler) {
    return std::exchange(beepHandler(), std::move(handler));
}

}  // namespace tessik
