#!/bin/sh
# Builds the library inside a user's project (tests/install/parent), once per
# way of adding it and build type, and checks that the parent keeps its build
# type and its own tests only, gets the library alone (no window, no Qt), and
# that the example sorts as it should.
set -eu
src="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"

# What examples/consumer prints: its orders, stably sorted by price.
expected=$(cat "$(dirname "$0")/consumer_expected.txt")

failed=0
fail() { echo "FAIL ($case): $*"; failed=1; case_failed=1; }

# way of adding | the parent's build type ("none": not set)
while read -r how type; do
    case="$how, build type $type"
    case_failed=0
    tree="$work/$how-$type"
    set -- -DTESSIK_ADD_WITH="$how" -DTESSIK_SOURCE_DIR="$src"
    [ "$how" = FetchContent ] &&
        set -- "$@" -DFETCHCONTENT_SOURCE_DIR_TESSIK="$src" -DFETCHCONTENT_FULLY_DISCONNECTED=ON
    [ "$type" = none ] || set -- "$@" -DCMAKE_BUILD_TYPE="$type"
    if ! cmake -S "$src/tests/install/parent" -B "$tree" -G Ninja "$@" >"$tree.log" 2>&1; then
        cat "$tree.log"; fail "configure"; continue
    fi
    cached=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$tree/CMakeCache.txt")
    [ "$cached" = "$([ "$type" = none ] || echo "$type")" ] || fail "build type is now '$cached'"
    cmake --build "$tree" >>"$tree.log" 2>&1 || { cat "$tree.log"; fail "build"; continue; }
    out=$("$tree/sort_orders" | head -n 7)
    [ "$out" = "$expected" ] || fail "wrong order: $out"
    tests=$(ctest --test-dir "$tree" -N | sed -n 's/^ *Test *#[0-9]*: //p')
    [ "$tests" = parent_sort_orders ] || fail "tests other than the parent's: $tests"
    if cmake --build "$tree" --target help | grep -q -e tessik-sort -e 'tessik:' -e gtest; then
        fail "more than the library was added"
    fi
    [ "$case_failed" -eq 1 ] || echo "$case: ok"
done <<END
add_subdirectory Debug
add_subdirectory none
FetchContent Debug
END
exit $failed
