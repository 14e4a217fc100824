#!/bin/sh
# tessik-sort --watch FILE.json, the program itself, offscreen, with traces
# written by `tessik trace`: a sound one is shown without a word and the
# window runs on; one whose events do not replay, and one cut short, are each
# refused on standard error in plain words, saying where, while the window
# still runs. The refusals show that the file named is the one read, parsed
# and replayed; what the window then shows of it is tested in app_test.
set -u
app="$1"
cli="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# watch <file> <status wanted>: runs the window on the file for 3 seconds.
watch() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 3 "$app" --watch "$1" \
        >/dev/null 2>"$dir/err" || status=$?
    [ "$status" -eq 124 ] || { cat "$dir/err" >&2; fail "--watch $1 ends with status $status, not running on"; }
}

for sort in fast power; do
    "$cli" trace --sort "$sort" -n 100 --shape random --seed 3 >"$dir/$sort.json" || fail "tessik trace --sort $sort"
    watch "$dir/$sort.json"
    grep -q 'tessik-sort:' "$dir/err" && { cat "$dir/err" >&2; fail "a sound $sort trace is refused"; }
done

# The third fill writes slot 1: make it write slot 0 again.
sed '0,/"slot":1,/s//"slot":0,/' "$dir/fast.json" >"$dir/spoilt.json"
cmp -s "$dir/fast.json" "$dir/spoilt.json" && fail "the trace was not spoilt"
watch "$dir/spoilt.json"
grep -q "tessik-sort: $dir/spoilt.json is not a trace the window can show: event [0-9]*: slot 0 filled twice" \
    "$dir/err" || { cat "$dir/err" >&2; fail "no word on the spoilt trace"; }

head -c 5000 "$dir/fast.json" >"$dir/short.json"
watch "$dir/short.json"
grep -q "tessik-sort: $dir/short.json is not a trace the window can show: the text ends at line [0-9]*, column [0-9]* before the JSON does" \
    "$dir/err" || { cat "$dir/err" >&2; fail "no word on the trace cut short"; }
grep -q 'json.exception' "$dir/err" && fail "the JSON library's own text is shown"
echo "watch file: ok"
