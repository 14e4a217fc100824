#!/bin/sh
# The chart script turns a small report of the tool into a valid SVG with a
# row of panels for each shape and a line for each contender and direction;
# it helps with --help and names the package to install without matplotlib.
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
for words in ("sorted: time over std::list::sort's", "(lower is better)",
              "sorted: time per element", "sorted: comparisons",
              "few-distinct: time per element", "few-distinct: comparisons",
              "engine", "power (descending)", "std-list", "comparisons / (n log2 n)"):
    assert words in text, words
assert "std-sort" not in text, "a contender that did not run"
PY

grep -q 'id="bar-' "$dir/chart.svg" && fail "bars in a chart of two sizes"

# One size: a bar per contender and direction in each of the three panels
# (not one dot each), the contenders named under their bars.
"$tessik" bench --shape random --sizes 300 --repeat 1 --direction both \
    --contenders power,std-list --format json >"$dir/one.json" || fail "bench one size"
/usr/bin/python3 "$chart" "$dir/one.json" "$dir/one.svg" || fail "chart one size"
/usr/bin/python3 - "$dir/one.svg" <<'PY' || fail "not a bar chart of one size"
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
ids = [e.get("id", "") for e in root.iter()]
for panel in ("ratio", "time", "cmp"):
    bars = [i for i in ids if i.startswith(f"bar-{panel}-")]
    assert len(bars) == 4, (panel, bars)
text = "".join(root.itertext())
for words in ("random, n = 300: time per element", "power (descending)", "std-list"):
    assert words in text, words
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
# --help: a usage text on standard output, exit status 0.
/usr/bin/python3 "$chart" --help >"$dir/help" || fail "--help exited $?"
grep -q 'REPORT.json' "$dir/help" || fail "--help: $(cat "$dir/help")"

# Without matplotlib (-S: no site packages): one line naming the package.
/usr/bin/python3 -S "$chart" "$dir/report.json" "$dir/none.svg" 2>"$dir/err"; status=$?
[ $status -eq 1 ] || fail "without matplotlib: exit status $status"
grep -q 'python3-matplotlib' "$dir/err" || fail "without matplotlib: $(cat "$dir/err")"
[ ! -e "$dir/none.svg" ] || fail "without matplotlib: a chart"

# A report with both layouts and two elements: a row for each.
"$tessik" bench --shape random --sizes 50,200 --repeat 1 --layout both --element int32,record64 \
    --contenders power,vector-relink --format json -o "$dir/axes.json" || fail "bench axes"
/usr/bin/python3 "$chart" "$dir/axes.json" "$dir/axes.svg" || fail "chart axes"
for words in "random (ordered, int32)" "random (scattered, record64)" "vector-relink"; do
    grep -qF "$words" "$dir/axes.svg" || fail "axes chart lacks $words"
done
echo "chart: ok"
