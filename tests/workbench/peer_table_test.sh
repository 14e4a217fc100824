#!/bin/sh
# peer_table.py on a report whose answers are known: each row over the
# fastest relinking peer of its own block and over that block's floor, a
# block without a peer left out, and the medians over the rows.
set -u
table="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$dir/report.json" <<'JSON'
{"results": [
 {"shape": "random", "n": 100, "direction": "ascending", "layout": "ordered", "element": "int64",
  "contender": "vector-relink", "median_ms": 2.0, "mean_ms": 2.0, "stddev_ms": 0.2},
 {"shape": "random", "n": 100, "direction": "ascending", "layout": "ordered", "element": "int64",
  "contender": "vector-key-relink", "median_ms": 1.0, "mean_ms": 1.0, "stddev_ms": 0.1},
 {"shape": "random", "n": 100, "direction": "ascending", "layout": "ordered", "element": "int64",
  "contender": "fast", "median_ms": 0.5, "mean_ms": 0.5, "stddev_ms": 0.05},
 {"shape": "random", "n": 100, "direction": "ascending", "layout": "ordered", "element": "int64",
  "contender": "floor", "median_ms": 0.25, "mean_ms": 0.25, "stddev_ms": 0.0},
 {"shape": "sorted", "n": 100, "direction": "ascending", "layout": "scattered", "element": "int64",
  "contender": "vector-relink-stable", "median_ms": 1.0, "mean_ms": 1.0, "stddev_ms": 0.0},
 {"shape": "sorted", "n": 100, "direction": "ascending", "layout": "scattered", "element": "int64",
  "contender": "fast", "median_ms": 3.0, "mean_ms": 3.0, "stddev_ms": 0.0},
 {"shape": "sorted", "n": 7, "direction": "ascending", "layout": "ordered", "element": "int64",
  "contender": "fast", "median_ms": 1.0, "mean_ms": 1.0, "stddev_ms": 0.0}
]}
JSON
/usr/bin/python3 "$table" "$dir/report.json" >"$dir/out" || fail "exited $?"
grep -qF "| int64 | random | ordered | 100 | vector-key-relink | 1 | 0.25 | 0.50 | 2.00 |" "$dir/out" ||
    fail "random row: $(cat "$dir/out")"
grep -qF "| int64 | sorted | scattered | 100 | vector-relink-stable | 1 | - | 3.00 | - |" "$dir/out" ||
    fail "sorted row: $(cat "$dir/out")"
grep -q "| 7 |" "$dir/out" && fail "a block without a peer: $(cat "$dir/out")"
grep -qF "fast: median 1.75 x the best peer over 2 rows, worst 3.00; 1 rows above 1.0" "$dir/out" ||
    fail "summary: $(cat "$dir/out")"
/usr/bin/python3 "$table" --help | grep -q "REPORT.json" || fail "--help"
/usr/bin/python3 "$table" >/dev/null 2>&1 && fail "no report: exit status 0"
echo "peer table: ok"
