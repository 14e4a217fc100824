#!/bin/sh
# What a user sees from the compiler for the mistakes one makes first with
# the library: one error, which says what is wrong in a sentence, and not
# pages of notes from inside the headers.
set -u
include="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
failed=0

# name | -std | the sort call | what the one error must say
while IFS='|' read -r name std call says; do
    printf '#include <list>\n#include <tessik/tessik_sort.h>\nstruct NotBool {};\nint main() { std::list<int> l{3, 1, 2}; %s; }\n' \
        "$call" >"$work/$name.cpp"
    ${CXX:-c++} -std="$std" -fsyntax-only -I"$include" "$work/$name.cpp" >"$work/$name.log" 2>&1 &&
        { echo "FAIL ($name): compiles"; failed=1; continue; }
    errors=$(grep -c 'error:' "$work/$name.log")
    if [ "$errors" -ne 1 ] || ! grep 'error:' "$work/$name.log" | grep -qF "$says"; then
        cat "$work/$name.log"; echo "FAIL ($name): $errors errors, or none saying '$says'"; failed=1
    else
        echo "$name: one error, $(wc -l <"$work/$name.log") lines"
    fi
done <<'END'
below-c++20|c++17|(void)l|needs C++20
non-const-comparator|c++20|tessik::power_sort(l, [](int& a, int& b) { return a < b; })|callable as comp(a, b) on two const elements
non-const-with-stats|c++20|tessik::sort_stats s; tessik::tessik_sort(l, [](int& a, int& b) { return a < b; }, s)|callable as comp(a, b) on two const elements
not-bool|c++20|tessik::stable_tessik_sort(l, [](int a, int b) { return NotBool{}; })|return bool
END
exit $failed
