#!/usr/bin/env bash
# The tables tessik::sort is held to: every shape, both layouts, every
# element, 10^2 to 10^6 (and random and nearly sorted at 10^7), against the
# relinking vector peers and the floor, one element a core at a time.
# Usage: bench/peer_tables.sh TESSIK OUT_DIR CORE...
#   TESSIK   the tessik binary (build/release/cli/tessik)
#   OUT_DIR  one JSON report an element and size class, then table.md
#   CORE...  the cores to pin the runs to, one run a core at a time
# Example: bench/peer_tables.sh build/release/cli/tessik /tmp/tables 8 9 10 11
set -euo pipefail
tessik=$1 out=$2
shift 2
cores=("$@")
[ ${#cores[@]} -gt 0 ] || { echo "peer_tables.sh: name at least one core" >&2; exit 2; }
mkdir -p "$out"
contenders=fast,fast-lambda,vector-relink,vector-relink-stable,vector-key-relink,vector-key-relink-stable,floor
jobs=()
for element in int32 int64 double pair record64 string16 string48; do
  jobs+=("$element small --shape all --sizes 100,1000,10000,1000000 --repeat 5")
  jobs+=("$element large --shape random,nearly-sorted --sizes 10000000 --repeat 3")
done
running=0 next=0
for job in "${jobs[@]}"; do
  read -r element size args <<<"$job"
  core=${cores[next % ${#cores[@]}]}
  next=$((next + 1))
  # shellcheck disable=SC2086 # args are this script's own words
  taskset -c "$core" "$tessik" bench --layout both --element "$element" $args \
    --contenders "$contenders" --format json -o "$out/$element-$size.json" &
  running=$((running + 1))
  if [ "$running" -ge ${#cores[@]} ]; then wait -n; running=$((running - 1)); fi
done
wait
python3 "$(dirname "$0")/peer_table.py" "$out"/*.json >"$out/table.md"
echo "peer_tables.sh: $out/table.md"
