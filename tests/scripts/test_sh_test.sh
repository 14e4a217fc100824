#!/bin/sh
# Runs test.sh on a stand-in project (tests/scripts/fake_project) and checks
# what it promises: its exit status, its closing line with both trees'
# counts, and the output of a failing test or build on the screen.
set -u
src="$1"
work="$2"
rm -rf "$work"
failed=0

# outcome | exit status | the closing line | also shown
while IFS='|' read -r outcome status summary shown; do
    dir="$work/$outcome"
    mkdir -p "$dir/scripts"
    cp "$src/test.sh" "$dir/"
    cp "$src/scripts/common.sh" "$src/scripts/lsan.supp" "$dir/scripts/"
    cp "$src/tests/scripts/fake_project/CMakeLists.txt" "$dir/"
    FAKE_OUTCOME="$outcome" "$dir/test.sh" >"$dir.out" 2>&1
    got=$?
    last=$(tail -n 1 "$dir.out")
    if [ "$got" -ne "$status" ] || [ "$last" != "$summary" ] || ! grep -qF "$shown" "$dir.out"; then
        cat "$dir.out"
        echo "FAIL ($outcome): exit $got, last line '$last', want exit $status, '$summary' and '$shown' shown"
        failed=1
    else
        echo "$outcome: ok"
    fi
done <<'END'
pass|0|test.sh: 2 passed, 0 failed, 2 skipped|build/asan: 1 passed, 0 failed, 1 skipped
fail|1|test.sh: 2 passed, 2 failed, 2 skipped|the output of a failing test
no-tests|1|test.sh: 1 passed, 1 failed, 1 skipped|build/asan: no tests
no-build|1|test.sh: 1 passed, 1 failed, 1 skipped|this tree does not configure
END
exit $failed
