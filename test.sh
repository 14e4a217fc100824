#!/usr/bin/env bash
# Sets everything up on a Debian machine, builds, and runs every test:
# once in an optimised build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Each tree is configured with the options its
# tests need, whatever state build/ is in (run.sh shares build/release).
# What configuring and building say goes to a log in the tree, shown only
# when they fail; the tests show their failures, and the last line sums up
# both trees. Exits non-zero on any failure, and when a tree has no tests.
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
ensure_packages

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Qt's tests want a private runtime folder, and say so for each test without one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

passed=0 failed=0 skipped=0 status=0

# run_suite <dir> [cmake options...]: adds the tree's counts to the totals;
# a tree that does not build, or has no tests, counts as one failure.
run_suite() {
  local dir="$1"; shift
  local log="$ROOT/$dir/test.sh.log" tlog="$ROOT/$dir/test.sh.ctest.log"
  mkdir -p "$ROOT/$dir"
  rm -f "$tlog"
  echo "test.sh: $dir: configuring and building (log: $dir/test.sh.log)"
  if ! { configure_tree "$dir" -DTESSIK_CORE_ONLY=OFF -DBUILD_TESTING=ON "$@" &&
         build_tree "$dir"; } >"$log" 2>&1; then
    cat "$log"
    echo "test.sh: $dir: configuring or building failed (above)"
    failed=$((failed + 1)) status=1
    return
  fi
  echo "test.sh: $dir: testing"
  # Only what is not a passing test is shown: failures with their output,
  # skipped tests, and CTest's closing summary.
  ctest --test-dir "$ROOT/$dir" --no-tests=error --output-on-failure -j "$(nproc)" >"$tlog" 2>&1 ||
    status=1
  grep -v -E '^Internal ctest changing|^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$tlog" |
    cat -s || true
  # CTest's "N% tests passed, F tests failed out of T" counts the skipped
  # ones as passed; they are listed under "did not run" as (Skipped).
  local tests failures skips
  tests=$(sed -n 's/^[0-9]*% tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\)$/\1/p' "$tlog")
  failures=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of [0-9]*$/\1/p' "$tlog")
  skips=$(grep -c -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$tlog" || true)
  tests=${tests:-0} failures=${failures:-0} skips=${skips:-0}
  echo "test.sh: $dir: $((tests - failures - skips)) passed, $failures failed, $skips skipped"
  passed=$((passed + tests - failures - skips))
  failed=$((failed + failures))
  skipped=$((skipped + skips))
  if [ "$tests" -eq 0 ]; then
    echo "test.sh: $dir: no tests"
    failed=$((failed + 1)) status=1
  fi
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release -DTESSIK_SANITIZE=OFF -DTESSIK_BUILD_BENCH=ON
run_suite build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIK_SANITIZE=ON

[ "$failed" -eq 0 ] || status=1
echo "test.sh: both trees in $SECONDS s"
echo "test.sh: $passed passed, $failed failed, $skipped skipped"
exit $status
