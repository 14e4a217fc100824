#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds, and runs every test:
# once in an optimised build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Each tree is configured with the options its
# tests need, whatever state build/ is in (run.sh shares build/release).
# Exits non-zero on any failure, and when a tree has no tests.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
ensure_packages

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite() {
  local dir="$1"; shift
  configure_tree "$dir" -DTESSIK_CORE_ONLY=OFF -DBUILD_TESTING=ON "$@" &&
    build_tree "$dir" &&
    ctest --test-dir "$ROOT/$dir" --no-tests=error --output-on-failure -j "$(nproc)"
}

status=0
run_suite build/release -DCMAKE_BUILD_TYPE=Release -DTESSIK_SANITIZE=OFF -DTESSIK_BUILD_BENCH=ON ||
  status=1
run_suite build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIK_SANITIZE=ON || status=1

exit $status
