#pragma once

// What every part of the library's sorts shares: the assertion macro, and
// the attributes that keep the compiler from undoing a sort's tuning
// (docs/run-merge-sorts.md and docs/relinking-sort.md say where each was
// measured).

#if !defined(TESSIK_ASSERT)
#if defined(TESSIK_ENABLE_ASSERTS)
#include <cstdio>
#include <cstdlib>
#define TESSIK_ASSERT(...) \
    ((__VA_ARGS__) ? static_cast<void>(0) : ::tessik::detail::assertion_failed(#__VA_ARGS__, __FILE__, __LINE__))
namespace tessik::detail {
[[noreturn]] inline void assertion_failed(const char* what, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: tessik: assertion failed: %s\n", file, line, what);
    std::abort();
}
}  // namespace tessik::detail
#else
#define TESSIK_ASSERT(...) static_cast<void>(0)
#endif
#endif

// Functions whose only effect is a prefetch must be inlined: GCC at -O2 may
// otherwise find such a function free of side effects and drop its calls,
// and with them the prefetches (seen with GCC 12: the relinking sort ran at
// half speed).
#if defined(__GNUC__)
#define TESSIK_PREFETCHES [[gnu::always_inline]] inline
#else
#define TESSIK_PREFETCHES inline
#endif

// A block moved within one std::list: libstdc++'s splice counts the block
// with a walk even then, only to add and take away the same count from the
// one list's size. Where splice is inlined into the caller, the compiler
// sees the two cancel and drops the walk; where it is not (GCC 12 kept it
// out of line once the sorts called it from one more place), each move
// walked its block again, cold when long: power_sort on a million
// reversed values with scattered nodes took 2.4 times as long. So the
// moves inline everything they call.
#if defined(__GNUC__)
#define TESSIK_MOVES [[gnu::flatten]]
#else
#define TESSIK_MOVES
#endif

namespace tessik::detail {

// A condition as likely true as false (which run a merge takes from, on
// random input): the compiler is told so, which keeps it from branching on it.
inline bool unpredictable(bool b) {
#if defined(__clang__)
    return __builtin_unpredictable(b);
#elif defined(__GNUC__)
    return __builtin_expect_with_probability(b, 1, 0.5);
#else
    return b;
#endif
}

}  // namespace tessik::detail
