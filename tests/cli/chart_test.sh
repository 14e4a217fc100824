#!/bin/sh
# The chart script turns a small report of the tool into a valid SVG with a
# panel pair for each shape and a line for each contender and direction.
set -u
tessik="$1"
chart="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$tessik" bench --shape sorted,few-distinct --sizes 10,100 --repeat 1 --direction both \
    --contenders engine,power,std-list --format json >"$dir/report.json" || fail "bench exited $?"
/usr/bin/python3 "$chart" "$dir/report.json" "$dir/chart.svg" || fail "chart exited $?"
/usr/bin/python3 - "$dir/chart.svg" <<'PY' || fail "not the chart expected"
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
text = "".join(root.itertext())
for words in ("sorted: time per element", "sorted: comparisons",
              "few-distinct: time per element", "few-distinct: comparisons",
              "engine", "power (descending)", "std-list", "comparisons / (n log2 n)"):
    assert words in text, words
assert "std-sort" not in text, "a contender that did not run"
PY

# The same from standard input.
/usr/bin/python3 "$chart" - "$dir/stdin.svg" <"$dir/report.json" || fail "chart from stdin"
cmp -s "$dir/chart.svg" "$dir/stdin.svg" || fail "the same report gave another chart"

# A report that is no report: one line, exit status 1, no chart.
for bad in '{"results": 3' '{"results": 3}' '{"results": [{"n": 5}]}'; do
    echo "$bad" >"$dir/bad.json"
    /usr/bin/python3 "$chart" "$dir/bad.json" "$dir/bad.svg" 2>"$dir/err"; status=$?
    [ $status -eq 1 ] || fail "$bad: exit status $status"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$bad: message $(cat "$dir/err")"
    [ ! -e "$dir/bad.svg" ] || fail "$bad: a chart"
done
echo "chart: ok"
