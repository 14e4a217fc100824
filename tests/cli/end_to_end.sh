#!/bin/sh
# Runs the built tessik executable as a user would: pipes, files, exit codes.
set -u
tessik="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(printf '3\n1\n2\n' | "$tessik" sort) || fail "sort exited $?"
[ "$out" = "$(printf '1\n2\n3')" ] || fail "sort output: $out"

out=$(printf '3\n1\n2' | "$tessik" sort -n -a engine --descending --stats 2>/tmp/tessik_e2e_err.$$) || fail "stats run"
[ "$out" = "$(printf '3\n2\n1')" ] || fail "descending output: $out"
grep -q '^comparisons: 4$' /tmp/tessik_e2e_err.$$ || fail "stats: $(cat /tmp/tessik_e2e_err.$$)"
rm -f /tmp/tessik_e2e_err.$$

out=$(printf '1\ntwo\n3' | "$tessik" sort -n -a engine 2>/dev/null); status=$?
[ $status -eq 2 ] || fail "bad input exit status $status"
[ -z "$out" ] || fail "bad input wrote to standard output: $out"

"$tessik" sort --nope </dev/null >/dev/null 2>&1; status=$?
[ $status -eq 2 ] || fail "unknown option exit status $status"

"$tessik" --help | grep -q '^Usage: tessik' || fail "--help"
"$tessik" bench --count 2000 --repeat 1 | grep -q '^data count: 100$' || fail "bench"
"$tessik" --version | grep -q '^tessik [0-9]' || fail "--version"

f=/tmp/tessik_e2e_in.$$
printf '3\n1\n2\n' >"$f"
"$tessik" sort -r -o "$f" "$f" || fail "-o onto its input exited $?"
[ "$(cat "$f")" = "$(printf '3\n2\n1')" ] || fail "-o onto its input: $(cat "$f")"
rm -f "$f"

if [ -w /dev/full ]; then
    printf '1' | "$tessik" sort >/dev/full 2>/dev/null; status=$?
    [ $status -eq 1 ] || fail "write to a full device exit status $status"
    "$tessik" --help >/dev/full 2>/dev/null; status=$?
    [ $status -eq 1 ] || fail "--help to a full device exit status $status"
fi
echo "end-to-end: ok"
