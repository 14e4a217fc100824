#!/usr/bin/python3
"""Turns a `tessik bench --format json` report into an SVG chart.

For each shape, two panels against n: the median time per element, and the
comparisons per n log2 n; one line per contender (dashed: descending).

    tessik bench --shape all --sizes 1000,10000,100000,1000000 --format json > bench.json
    /usr/bin/python3 bench/bench_chart.py bench.json chart.svg

Reads standard input when the report is '-'. Needs Debian's python3-matplotlib.
"""

import json
import math
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402

# Text stays text in the SVG (searchable, small); no date or random ids in
# it, so the same report gives the same file.
matplotlib.rcParams["svg.fonttype"] = "none"
matplotlib.rcParams["svg.hashsalt"] = "tessik"

# One colour per contender, the same in every panel.
COLOURS = {
    "engine": "#d62728",
    "tessik": "#ff7f0e",
    "tessik-stable": "#bcbd22",
    "power": "#9467bd",
    "std-list": "#1f77b4",
    "std-sort": "#2ca02c",
    "std-stable-sort": "#17becf",
}


def ordered(names, known):
    return [n for n in known if n in names] + sorted(n for n in names if n not in known)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: bench_chart.py REPORT.json|- CHART.svg\n")
        return 2
    source, target = argv[1], argv[2]
    try:
        with (sys.stdin if source == "-" else open(source, encoding="utf-8")) as f:
            report = json.load(f)
        # Sizes below 2 say nothing per n log2 n.
        results = [r for r in report["results"] if r["n"] >= 2]
        for r in results:
            r["shape"], r["contender"], r["direction"]
            float(r["median_ms"]), int(r["comparisons"])
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.stderr.write(f"bench_chart.py: cannot read the report '{source}': {e!r}\n")
        return 1
    if not results:
        sys.stderr.write("bench_chart.py: the report holds no results with n >= 2\n")
        return 1

    shapes = list(dict.fromkeys(r["shape"] for r in results))
    contenders = ordered({r["contender"] for r in results}, list(COLOURS))
    fig, axes = plt.subplots(len(shapes), 2, figsize=(11, 3.2 * len(shapes)), squeeze=False)
    for row, shape in enumerate(shapes):
        time_ax, cmp_ax = axes[row]
        for contender in contenders:
            for direction, style in (("ascending", "-"), ("descending", "--")):
                points = sorted(
                    (r["n"], r["median_ms"], r["comparisons"])
                    for r in results
                    if r["shape"] == shape and r["contender"] == contender
                    and r["direction"] == direction
                    # n = 1 has no n log2 n, a median of 0 no place on a log axis
                    and r["n"] > 1 and r["median_ms"] > 0
                )
                if not points:
                    continue
                ns = [p[0] for p in points]
                label = contender if direction == "ascending" else contender + " (descending)"
                colour = COLOURS.get(contender)
                time_ax.plot(ns, [p[1] * 1e6 / p[0] for p in points], style, marker="o",
                             markersize=3, color=colour, label=label)
                cmp_ax.plot(ns, [p[2] / (p[0] * math.log2(p[0])) for p in points], style,
                            marker="o", markersize=3, color=colour, label=label)
        time_ax.set_title(f"{shape}: time per element")
        time_ax.set_ylabel("ns per element (median)")
        cmp_ax.set_title(f"{shape}: comparisons")
        cmp_ax.set_ylabel("comparisons / (n log2 n)")
        for ax in (time_ax, cmp_ax):
            ax.set_xscale("log")
            ax.set_xlabel("n")
            ax.grid(True, which="both", alpha=0.3)
        time_ax.set_yscale("log")
    # Every panel's lines: a contender may be missing from the first shape.
    legend = {}
    for ax in fig.axes:
        for handle, label in zip(*ax.get_legend_handles_labels()):
            legend.setdefault(label, handle)
    handles, labels = list(legend.values()), list(legend.keys())
    fig.legend(handles, labels, loc="upper center", ncol=min(4, len(labels)),
               bbox_to_anchor=(0.5, 1.0))
    subtitle = f"tessik {report.get('version', '?')}, seed {report.get('seed', '?')}"
    fig.suptitle(subtitle, y=0.005, va="bottom", fontsize=8)
    fig.tight_layout(rect=(0, 0.01, 1, 1 - 0.5 / len(shapes) / 3.2 * 1.6))
    try:
        fig.savefig(target, format="svg", metadata={"Date": None})
    except OSError as e:
        sys.stderr.write(f"bench_chart.py: cannot write '{target}': {e.strerror}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
