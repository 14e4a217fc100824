#!/bin/sh
# `tessik bench` under an address-space limit (`ulimit -v`) far below what the
# values need: refused at once with the memory message and status 2, rather
# than running until an allocation fails.
set -u
tessik="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

status=0
out=$(ulimit -v 524288 && "$tessik" bench --count 50000000 --contenders engine 2>"$err") ||
    status=$?
[ "$status" -eq 2 ] || { cat "$err" >&2; fail "exit status $status"; }
[ -z "$out" ] || fail "wrote to standard output: $out"
grep -Eqx "tessik bench: not enough memory for 50000000 values: about [0-9]+ MB needed, [0-9]+ MB left under the process's address-space limit \(ulimit -v\)" "$err" ||
    fail "message: $(cat "$err")"

# Under a limit that leaves room, the same command on a small count runs.
out=$(ulimit -v 2097152 && "$tessik" bench --count 1000 --repeat 1 --contenders engine 2>"$err") ||
    { cat "$err" >&2; fail "a small run under a roomy limit exits $?"; }
printf '%s\n' "$out" | grep -q 'data count' || fail "small run output: $out"
echo "bench under a limit: ok"
