#!/usr/bin/env python3
"""tessik::sort against the best vector peer and the floor, from tessik bench JSON.

Usage: peer_table.py REPORT.json [REPORT.json ...]

One row a block (shape, size, direction, layout, element): the medians of
tessik::sort by element (fast), by a lambda (fast-lambda) and by key
(fast-key), each over the fastest of the relinking vector peers in the same
block (iterators or (key, iterator) pairs, std::sort or std::stable_sort), and
over the floor where it ran; then the median of each ratio column. Blocks
without a vector peer are left out.
"""

import json
import statistics
import sys

PEERS = ("vector-relink", "vector-relink-stable", "vector-key-relink", "vector-key-relink-stable")
OURS = ("fast", "fast-lambda", "fast-key")


def blocks(paths):
    rows = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for r in json.load(f)["results"]:
                key = (r["shape"], r["n"], r["direction"], r["layout"], r["element"])
                rows.setdefault(key, {})[r["contender"]] = r
    return rows


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) >= 2 else 2
    table = []
    for key, by in sorted(blocks(argv[1:]).items(), key=lambda kv: (kv[0][4], kv[0][0], kv[0][3], kv[0][1])):
        peers = [(by[p]["median_ms"], p) for p in PEERS if p in by]
        if not peers:
            continue
        best_ms, best = min(peers)
        floor = by.get("floor", {}).get("median_ms")
        row = {"key": key, "best": best, "best_ms": best_ms, "floor": floor,
               "cv": [by[c]["stddev_ms"] / by[c]["mean_ms"] for c in by
                      if by[c]["mean_ms"] > 0 and (c in OURS or c in PEERS or c == "floor")]}
        for c in OURS:
            if c in by:
                row[c] = by[c]["median_ms"] / best_ms
                if floor:
                    row[c + "/floor"] = by[c]["median_ms"] / floor
        table.append(row)
    cols = [c for c in OURS if any(c in r for r in table)]
    head = ["element", "shape", "layout", "n", "best peer", "peer ms", "floor ms"]
    head += [f"{c} / peer" for c in cols] + [f"{c} / floor" for c in cols]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in table:
        shape, n, direction, layout, element = r["key"]
        cells = [element, shape + ("" if direction == "ascending" else " desc"), layout, str(n),
                 r["best"], f"{r['best_ms']:.4g}", f"{r['floor']:.4g}" if r["floor"] else "-"]
        cells += [f"{r[c]:.2f}" if c in r else "-" for c in cols]
        cells += [f"{r[c + '/floor']:.2f}" if c + "/floor" in r else "-" for c in cols]
        print("| " + " | ".join(cells) + " |")
    cvs = sorted(cv for r in table for cv in r["cv"])
    if cvs:
        print(f"\nnoise: coefficient of variation of the timed runs, median {statistics.median(cvs):.3f}, "
              f"90th percentile {cvs[int(0.9 * (len(cvs) - 1))]:.3f}, max {cvs[-1]:.3f}")
    for c in cols:
        ratios = [r[c] for r in table if c in r]
        over = [r for r in table if r.get(c, 0) > 1.0]
        print(f"\n{c}: median {statistics.median(ratios):.2f} x the best peer over {len(ratios)} "
              f"rows, worst {max(ratios):.2f}; {len(over)} rows above 1.0")
        for n in sorted({r["key"][1] for r in table}):
            at = [r[c] for r in table if c in r and r["key"][1] == n]
            print(f"  at {n}: median {statistics.median(at):.2f}, worst {max(at):.2f}, "
                  f"{sum(x > 1.0 for x in at)} of {len(at)} above 1.0")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
