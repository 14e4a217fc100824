#pragma once

// A team of threads for one phase of the threaded sort: job(t) for each t,
// t = 0 on the calling thread, the others on std::jthreads, every one joined
// before the call returns (docs/parallel-sort.md, "Threads").

#include <cstddef>
#include <exception>
#include <thread>

#include <tessik/detail/config.h>

namespace tessik::detail {

inline constexpr unsigned kMaxThreads = 64;  // the most a sort runs at once

// Runs job(t) for t in [0, count). A thread that cannot be started (the
// system refuses it, or its state cannot be allocated) has its job run on
// the calling thread instead: the jobs of a phase never wait on each other,
// so the phase's work is done either way. The first job, in the order of t,
// to have thrown has its exception rethrown once every thread is joined.
template <class Job>
void run_team(unsigned count, const Job& job) {
    TESSIK_ASSERT(count >= 1 && count <= kMaxThreads);
    std::exception_ptr thrown[kMaxThreads];
    const auto run = [&](unsigned t) noexcept {
        try {
            job(t);
        } catch (...) {
            thrown[t] = std::current_exception();
        }
    };
    {
        std::jthread workers[kMaxThreads];
        unsigned started = 1;
        for (; started < count; ++started) {
            try {
                workers[started] = std::jthread(run, started);
            } catch (...) {
                break;
            }
        }
        run(0);
        for (unsigned t = started; t < count; ++t) run(t);
    }  // every worker joined here
    for (unsigned t = 0; t < count; ++t)
        if (thrown[t]) std::rethrow_exception(thrown[t]);
}

}  // namespace tessik::detail
