#!/usr/bin/python3
"""Turns a `tessik bench --format json` report into an SVG chart.

One row of panels for each shape (and layout and element, where the report
holds more than one), against the number of values n:
  - the median time over std::list::sort's in the same run: lower is better,
    below the line at 1 faster than std::list::sort;
  - the median time per element;
  - the comparisons per n log2 n.
One line per contender and direction, each contender with its own colour,
marker and line style (descending: hollow markers); a legend beside each row.
A report of one size has no lines to draw: each panel is then a bar per
contender and direction (descending: hatched).

    tessik bench --shape all --sizes 1000,10000,100000,1000000 --format json -o bench.json
    tessik-bench-chart bench.json chart.svg

Reads standard input when the report is '-'. Needs matplotlib (the Debian
package python3-matplotlib).
"""

import argparse
import json
import math
import sys

NAME = "tessik-bench-chart"

# Colour, marker and line style per contender, the same in every panel; the
# sorts that share the Tessik rule draw over one another, so they differ in
# marker and dash as well as colour.
STYLES = {
    "engine": ("#d62728", "o", "-"),
    "tessik": ("#ff7f0e", "s", "--"),
    "stable": ("#bcbd22", "^", ":"),
    "tessik-stable": ("#bcbd22", "^", ":"),  # its name in earlier reports
    "power": ("#9467bd", "D", "-"),
    "std-list": ("#1f77b4", "x", "-"),
    "std-sort": ("#2ca02c", "v", "-."),
    "std-stable-sort": ("#17becf", "<", ":"),
    "vector-relink": ("#8c564b", "P", "-"),
    "vector-relink-stable": ("#e377c2", "*", "--"),
    "vector-key-relink": ("#7f7f7f", "h", "-."),
    "vector-key-relink-stable": ("#000000", "+", ":"),
    "fast": ("#006d2c", "*", "-"),
    "fast-key": ("#74c476", "p", "--"),
}
FALLBACK_MARKERS = "o s ^ D v < > p h".split()


def style_of(contender, index):
    if contender in STYLES:
        return STYLES[contender]
    return (None, FALLBACK_MARKERS[index % len(FALLBACK_MARKERS)], "-")


def ordered(names, known):
    return [n for n in known if n in names] + sorted(n for n in names if n not in known)


def read_report(source):
    with (sys.stdin if source == "-" else open(source, encoding="utf-8")) as f:
        report = json.load(f)
    # Sizes below 2 say nothing per n log2 n.
    results = [r for r in report["results"] if r["n"] >= 2]
    for r in results:
        r["shape"], r["contender"], r["direction"]
        float(r["median_ms"]), int(r["comparisons"])
        r.setdefault("layout", "ordered")
        r.setdefault("element", "int32")
    return report, results


def plain_log_axis(ax, ticker):
    """A log axis that reads in plain numbers, with labels between the decades
    so that a narrow range still has several."""
    ax.set_yscale("log")
    ax.yaxis.set_major_formatter(ticker.FuncFormatter(lambda v, _: f"{v:g}"))
    ax.yaxis.set_minor_locator(ticker.LogLocator(subs=(2.0, 5.0)))
    ax.yaxis.set_minor_formatter(ticker.FuncFormatter(lambda v, _: f"{v:g}"))
    ax.tick_params(axis="y", which="minor", labelsize=7)


def main(argv):
    parser = argparse.ArgumentParser(
        prog=NAME,
        description="Turns a `tessik bench --format json` report into an SVG chart: "
        "per shape, the median time over std::list::sort's (lower is better), the time "
        "per element and the comparisons per n log2 n, against n.",
    )
    parser.add_argument("report", metavar="REPORT.json", help="the report, or - for standard input")
    parser.add_argument("chart", metavar="CHART.svg", help="the SVG file to write")
    args = parser.parse_args(argv[1:])

    try:
        import matplotlib
    except ImportError:
        sys.stderr.write(f"{NAME}: needs matplotlib: install the Debian package "
                         "python3-matplotlib (apt install python3-matplotlib)\n")
        return 1
    matplotlib.use("Agg")  # no display needed
    import matplotlib.pyplot as plt
    from matplotlib import ticker

    # Text stays text in the SVG (searchable, small); no date or random ids in
    # it, so the same report gives the same file.
    matplotlib.rcParams["svg.fonttype"] = "none"
    matplotlib.rcParams["svg.hashsalt"] = "tessik"

    try:
        report, results = read_report(args.report)
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.stderr.write(f"{NAME}: cannot read the report '{args.report}': {e!r}\n")
        return 1
    if not results:
        sys.stderr.write(f"{NAME}: the report holds no results with n >= 2\n")
        return 1

    layouts = list(dict.fromkeys(r["layout"] for r in results))
    elements = list(dict.fromkeys(r["element"] for r in results))
    groups = list(dict.fromkeys((r["shape"], r["layout"], r["element"]) for r in results))
    contenders = ordered({r["contender"] for r in results}, list(STYLES))
    ratios = any(r.get("ratio_to_std_list") is not None for r in results)
    columns = 3 if ratios else 2
    # With one n a line is a single dot: bars show the same figures readably.
    as_bars = len({r["n"] for r in results}) == 1

    def title(group):
        shape, layout, element = group
        extra = [v for v, many in ((layout, len(layouts) > 1), (element, len(elements) > 1)) if many]
        return shape + (f" ({', '.join(extra)})" if extra else "")

    fig, axes = plt.subplots(len(groups), columns, figsize=(5.2 * columns + 2.6, 3.4 * len(groups)),
                             squeeze=False,
                             gridspec_kw={"width_ratios": [1.4] + [1] * (columns - 1)})
    for row, group in enumerate(groups):
        panels = list(axes[row])
        ratio_ax = panels.pop(0) if ratios else None
        time_ax, cmp_ax = panels
        bars = []  # (label, x) of each bar drawn in this row
        for index, contender in enumerate(contenders):
            colour, marker, dash = style_of(contender, index)
            for direction in ("ascending", "descending"):
                points = sorted(
                    (r["n"], r["median_ms"], r["comparisons"], r.get("ratio_to_std_list"))
                    for r in results
                    if (r["shape"], r["layout"], r["element"]) == group
                    and r["contender"] == contender and r["direction"] == direction
                    # a median of 0 has no place on a log axis
                    and r["median_ms"] > 0
                )
                if not points:
                    continue
                ns = [p[0] for p in points]
                label = contender if direction == "ascending" else contender + " (descending)"
                look = dict(linestyle=dash, marker=marker, markersize=5, color=colour, label=label,
                            linewidth=1.4 if direction == "ascending" else 0.9)
                if direction == "descending":
                    look["markerfacecolor"] = "none"
                if as_bars:
                    n, median_ms, comparisons, ratio = points[0]
                    x = len(bars)
                    bars.append((label, x))
                    shown = dict(color=colour, edgecolor=colour or "black", label=label,
                                 hatch="///" if direction == "descending" else None,
                                 fill=direction == "ascending")
                    if ratio_ax is not None and ratio:
                        ratio_ax.bar(x, ratio, gid=f"bar-ratio-{x}", **shown)
                    time_ax.bar(x, median_ms * 1e6 / n, gid=f"bar-time-{x}", **shown)
                    cmp_ax.bar(x, comparisons / (n * math.log2(n)), gid=f"bar-cmp-{x}", **shown)
                    continue
                if ratio_ax is not None:
                    with_ratio = [(n, p[3]) for n, p in zip(ns, points) if p[3]]
                    if with_ratio:
                        ratio_ax.plot([p[0] for p in with_ratio], [p[1] for p in with_ratio],
                                      **look)
                time_ax.plot(ns, [p[1] * 1e6 / p[0] for p in points], **look)
                cmp_ax.plot(ns, [p[2] / (p[0] * math.log2(p[0])) for p in points], **look)
        name = title(group)
        if as_bars:
            name += f", n = {results[0]['n']}"
        if ratio_ax is not None:
            ratio_ax.axhline(1.0, color="#1f77b4", linewidth=0.8, alpha=0.6)
            ratio_ax.set_title(f"{name}: time over std::list::sort's")
            ratio_ax.set_ylabel("median / std::list::sort\n(lower is better)")
            if not as_bars:
                plain_log_axis(ratio_ax, ticker)
        time_ax.set_title(f"{name}: time per element")
        time_ax.set_ylabel("ns per element (median)")
        if not as_bars:
            plain_log_axis(time_ax, ticker)
        cmp_ax.set_title(f"{name}: comparisons")
        cmp_ax.set_ylabel("comparisons / (n log2 n)")
        for ax in axes[row]:
            if as_bars:
                # Bars start at 0, so their heights compare as the figures do.
                ax.set_xticks([x for _, x in bars], [label for label, _ in bars], rotation=45,
                              ha="right", fontsize=7)
                ax.grid(True, axis="y", alpha=0.3)
            else:
                ax.set_xscale("log")
                ax.set_xlabel("n")
                ax.grid(True, which="both", alpha=0.3)
        # The row's own legend, beside its last panel.
        handles, labels = cmp_ax.get_legend_handles_labels()
        cmp_ax.legend(handles, labels, loc="upper left", bbox_to_anchor=(1.02, 1.0), fontsize=7,
                      frameon=False)
    machine = report.get("machine", {})
    subtitle = (f"tessik {report.get('version', '?')}, seed {report.get('seed', '?')}, "
                f"{report.get('repeat', '?')} timed runs; {machine.get('cpu', '')} "
                f"{report.get('date', '')}").strip()
    fig.suptitle(subtitle, y=0.002, va="bottom", fontsize=8)
    fig.tight_layout(rect=(0, 0.01, 1, 1))
    try:
        fig.savefig(args.chart, format="svg", metadata={"Date": None})
    except OSError as e:
        sys.stderr.write(f"{NAME}: cannot write '{args.chart}': {e.strerror}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
