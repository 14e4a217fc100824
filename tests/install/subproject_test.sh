#!/bin/sh
# Builds the library inside a user's project (tests/install/parent), once per
# way of adding it and build type, and checks that the parent keeps its build
# type and its own tests only, gets the library alone (no window, no Qt), sees
# its headers as system headers (the parent builds with -Werror and
# -Wuseless-cast, which they would raise otherwise), and that the example
# sorts as it should. One way is the README's FetchContent lines as they
# stand, their address replaced by that of a repository made of this tree,
# whose main branch is this tree as it is now.
set -eu
src="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
strict="-Wall -Wextra -Werror"
${CXX:-c++} -Wuseless-cast -Werror -fsyntax-only -x c++ /dev/null 2>/dev/null && strict="$strict -Wuseless-cast"

# The README's lines, from include(FetchContent) to FetchContent_MakeAvailable.
readme_lines="$work/readme_fetch.cmake"
repo="$work/repo"
sed -n '/^include(FetchContent)$/,/^FetchContent_MakeAvailable(tessik)$/p' "$src/README.md" >"$readme_lines"
grep -q "GIT_REPOSITORY <this repository's address>" "$readme_lines" ||
    { cat "$readme_lines"; echo "FAIL: no FetchContent lines with the address left to the reader in README.md"; exit 1; }
sed -i "s|<this repository's address>|file://$repo|" "$readme_lines"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mkdir -p "$repo"
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$repo" -xf -
    git -C "$repo" init -q -b main
    git -C "$repo" add -A
    git -C "$repo" -c user.name=test -c user.email=test@example.invalid commit -q -m tree
    readme_case="README Debug"
else
    echo "README: skipped ($src is not a git work tree to make a repository of)"
    readme_case=
fi

# What examples/consumer prints: its orders, stably sorted by price.
expected=$(cat "$(dirname "$0")/consumer_expected.txt")

failed=0
fail() { echo "FAIL ($case): $*"; failed=1; case_failed=1; }

# way of adding | the parent's build type ("none": not set)
while read -r how type; do
    [ -n "$how" ] || continue
    case="$how, build type $type"
    case_failed=0
    tree="$work/$how-$type"
    set -- -DTESSIK_ADD_WITH="$how" -DTESSIK_SOURCE_DIR="$src" -DTESSIK_README_LINES="$readme_lines" \
        -DCMAKE_CXX_FLAGS="$strict"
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
$readme_case
END
exit $failed
