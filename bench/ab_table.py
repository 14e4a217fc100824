#!/usr/bin/env python3
"""Two builds compared from alternating tessik bench runs.

Usage: ab_table.py CONTENDER BEFORE.json[,BEFORE2.json...] AFTER.json[,AFTER2.json...]

For each block (shape, size, direction, layout, element): CONTENDER's median
time in each build (the median over the runs given of each run's median),
after over before, and the spread of that ratio over the pairs of runs (the
k-th before with the k-th after, as they alternated); then the median ratio
for each element and size.
"""

import json
import statistics
import sys


def medians(paths, contender):
    runs = []
    for path in paths.split(","):
        with open(path, encoding="utf-8") as f:
            runs.append({(r["shape"], r["n"], r["direction"], r["layout"], r["element"]): r["median_ms"]
                         for r in json.load(f)["results"] if r["contender"] == contender})
    return runs


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip())
        return 0 if len(argv) == 2 and argv[1] in ("-h", "--help") else 2
    contender = argv[1]
    before, after = medians(argv[2], contender), medians(argv[3], contender)
    keys = sorted(set.intersection(*(set(r) for r in before + after)),
                  key=lambda k: (k[4], k[1], k[0], k[3]))
    print("| element | n | shape | layout | before ms | after ms | after / before | pairs' range |")
    print("|---|---|---|---|---|---|---|---|")
    groups = {}
    for k in keys:
        b = statistics.median(r[k] for r in before)
        a = statistics.median(r[k] for r in after)
        pairs = [y[k] / x[k] for x, y in zip(before, after) if x[k] > 0]
        groups.setdefault((k[4], k[1]), []).append(a / b)
        shape = k[0] + ("" if k[2] == "ascending" else " desc")
        print(f"| {k[4]} | {k[1]} | {shape} | {k[3]} | {b:.4g} | {a:.4g} | {a / b:.2f} | "
              f"{min(pairs):.2f}-{max(pairs):.2f} |")
    print()
    for (element, n), ratios in sorted(groups.items()):
        print(f"{element} at {n}: after / before median {statistics.median(ratios):.2f} "
              f"({min(ratios):.2f}-{max(ratios):.2f} over {len(ratios)} rows)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
