#pragma once

#include <functional>
#include <string>
#include <utility>

namespace tessik {

// Where an error that escapes one of the program's event handlers goes: the
// application's error box, which the application installs, or a test's
// recorder. The message is UTF-8. Returns the reporter it replaced.
using ErrorReporter = std::function<void(const std::string& message)>;
ErrorReporter SetErrorReporter(ErrorReporter reporter);

// What the reporter is given for a std::bad_alloc: what "std::bad_alloc"
// means, in words. The memory guards refuse what they can see will not fit;
// this is for the allocation that fails all the same.
inline constexpr const char* kOutOfMemoryMessage =
    "Not enough memory to finish the command: the system, or the process's "
    "memory limit (ulimit -v), refused an allocation.";

// Hands the exception being handled to the reporter; call only from a catch
// block. Without a reporter the exception is thrown on.
void ReportCurrentException();

// Runs one of the program's event handlers (a command of the window, an event
// override of a control) and reports what it throws. The error is caught here,
// still in our own frame: Qt Widgets is built without exception support, and
// an exception unwinding through its frames would skip its clean-up.
template <class Handler>
void RunHandler(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportCurrentException();
    }
}

}  // namespace tessik
