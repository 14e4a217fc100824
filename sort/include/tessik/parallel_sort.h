#pragma once

// tessik::sort on several threads: the relinking sort of <tessik/sort.h>,
// its phases cut into pieces that threads do at once.
//
//   tessik::sort(std::execution::par, list, comp, proj)
//   tessik::sort(tessik::threads(4), list, comp, proj)
//
// Arguments. As for tessik::sort (comp and proj optional), after a policy:
// any standard execution policy (std::is_execution_policy_v): seq and unseq
// sort on the calling thread, par and par_unseq on as many threads as the
// process may run on (its CPU affinity), at most 8; or tessik::threads(k):
// k threads, the calling one among them. Lists shorter than
// tessik::kParallelFrom = 65,536 (or the length given as threads(k, from))
// are sorted on the calling thread, and each thread past the second needs
// another such share. A singly linked list is sorted on the calling thread.
//
// Threads. comp and proj are called from several threads at once, and must
// be safe to call so (as for the standard parallel algorithms): a comparator
// that counts its calls needs an atomic count. Threads are std::jthreads,
// started for each phase and joined before it ends; one that cannot be
// started has its share done by the calling thread.
//
// Result. The same order as tessik::sort: stable, so node for node the same
// list under a strict weak order. Iterators and references stay valid.
//
// Memory. Two arrays of one entry an element (the sort on one thread takes
// one): 16 bytes an element for an int32, 32-64 where the key is kept beside
// the iterator. Refused, the sort on one thread runs instead (with its own
// fallback). No allocation for input already in order.
//
// Exceptions. An exception thrown by comp or proj in any thread is rethrown
// to the caller once every thread is joined (the first, in the order of the
// threads' pieces). On threads, every comparison comes before the list is
// first relinked: a throw leaves the list as it was. Where the sort runs on
// the calling thread instead (short lists, refused arrays, nodes too far
// apart for its entries), tessik::sort's guarantee holds. A comparator that
// is not a strict weak order gets an unspecified order, never memory
// unsafety: every element stays in the list once, the links sound both ways.
//
// How it works, and what it measured: docs/parallel-sort.md.

#include <cstddef>
#include <execution>
#include <type_traits>

#if defined(__linux__) && __has_include(<sched.h>)
#include <sched.h>
#endif
#include <thread>

#include <tessik/sort.h>

namespace tessik {

// The shortest list sorted on two threads, and the share of each further
// thread: two threads took 1.05 of one thread's time at 2^14 random int32
// in memory order, 0.69 from 2^15 on (scattered: 1.23, 1.02, then 0.93 at
// 2^16); four threads paid only from 2^18 (docs/parallel-sort.md, "Where
// threads pay").
inline constexpr std::size_t kParallelFrom = std::size_t{1} << 16;

// A policy of k threads, the calling one among them: lists shorter than
// `from` are sorted on the calling thread, and a list of n elements on at
// most max(2, n / from) threads (from = 0: always k).
struct threads {
    constexpr explicit threads(unsigned k, std::size_t shortest = kParallelFrom) : count(k), from(shortest) {}
    unsigned count;
    std::size_t from;
};

namespace detail {

template <>
inline constexpr bool is_sort_policy<threads> = true;
template <class Policy>
    requires std::is_execution_policy_v<Policy>
inline constexpr bool is_sort_policy<Policy> = true;

inline constexpr unsigned kParThreads = 8;  // the most std::execution::par takes

// The threads this process may run on: its affinity, where the system tells it.
inline unsigned usable_cores() {
#if defined(__linux__) && defined(CPU_COUNT)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

inline unsigned thread_count(const threads& t) { return t.count; }
inline std::size_t parallel_from(const threads& t) { return t.from; }

template <class Policy>
unsigned thread_count(const Policy&) {
    if constexpr (std::is_same_v<Policy, std::execution::parallel_policy> ||
                  std::is_same_v<Policy, std::execution::parallel_unsequenced_policy>) {
        const unsigned cores = usable_cores();
        return cores < kParThreads ? cores : kParThreads;
    } else {
        return 1;  // seq, unseq, and policies this library does not know
    }
}
template <class Policy>
std::size_t parallel_from(const Policy&) {
    return kParallelFrom;
}

}  // namespace detail
}  // namespace tessik

#include <tessik/detail/parallel_relink_sort.h>
