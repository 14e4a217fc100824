/*
 * Turns the exception in flight into a message for one replaceable reporter.
 */
#include "platform/ErrorBoundary.h"

#include <exception>
#include <new>

#include "platform/Hook.h"

namespace tessik {

namespace {
Hook<void(const std::string&)>& ReporterHook() {
    static Hook<void(const std::string&)> hook;
    return hook;
}
}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    return ReporterHook().Replace(std::move(reporter));
}

void ReportCurrentException() {
    const ErrorReporter& report = ReporterHook().Get();
    if (!report) throw;
    // Rethrowing recovers the exception's type. bad_alloc must be caught before its base
    // std::exception, or its own message would never be used.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        report(kOutOfMemoryMessage);
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("Unknown error");
    }
}

}  // namespace tessik
