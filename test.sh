#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds, and runs every test:
# once in an optimised build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
ensure_packages

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
build_tree build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$ROOT/build/release" --output-on-failure -j "$(nproc)" || status=1

build_tree build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIK_SANITIZE=ON
ctest --test-dir "$ROOT/build/asan" --output-on-failure -j "$(nproc)" || status=1

exit $status
