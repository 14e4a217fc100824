/*
 * Turns benchmark results into text: aligned tables for people, CSV and JSON for programs. The
 * table form cuts the results into runs of neighbours that share shape, size and direction,
 * collects each run's cells as strings, and lays them out once the widest cell of each column is
 * known. The CSV and JSON forms make one pass in the order given and print times so that they read
 * back exactly. Each form returns its whole text and leaves the writing to the caller.
 */
#include "cli/BenchReport.h"

#include <algorithm>
#include <charconv>

#include "cli/OutputWriter.h"

namespace tessik::cli {

namespace {

std::string_view Direction(bool descending) { return descending ? "descending" : "ascending"; }

// The shortest text that reads back as the same double.
std::string Number(double v) {
    // The shortest form of a double fits well within 64 characters, so the error code needs no
    // check. to_chars ignores the locale, so the decimal point stays a dot and cannot clash with
    // the commas of CSV.
    char tmp[64];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    return std::string(tmp, r.ptr);
}

// Text already as wide as the column comes back uncut; that test also keeps the unsigned
// subtraction from wrapping. With width 6, "12.5" gets two spaces, in front if right is set and
// behind if not.
std::string Padded(std::string s, size_t width, bool right) {
    if (s.size() >= width) return s;
    const std::string pad(width - s.size(), ' ');
    return right ? pad + s : s + pad;
}

bool SameBlock(const BenchResult& a, const BenchResult& b) {
    return a.shape == b.shape && a.n == b.n && a.descending == b.descending;
}

}  // namespace

std::string FormatTable(const BenchOptions& options, const std::vector<BenchResult>& results) {
    std::string s;
    // Only neighbours are joined, so the caller must keep the results of one block together; a
    // block split by other results prints as two tables. A result matches itself, so last ends up
    // past first and the loop moves on.
    for (size_t first = 0; first < results.size();) {
        size_t last = first;
        while (last < results.size() && SameBlock(results[first], results[last])) ++last;
        const BenchResult& head = results[first];
        if (first) s += "\n";
        s += std::string(ShapeName(head.shape)) + ", " + std::to_string(head.n) +
             " values, " + std::string(Direction(head.descending)) + " (range " +
             std::to_string(options.range) + ", seed " + std::to_string(options.seed) +
             "; a warm-up, then " + std::to_string(options.repeat) +
             (options.repeat == 1 ? " timed run" : " timed runs") + ")\n";
        for (size_t i = first; i < last; ++i) {
            const BenchResult& r = results[i];
            if (r.contender != bench::Contender::Engine) continue;
            s += "comparisons: " + std::to_string(r.counts.comparisons) + "\n";
            s += "moves: " + std::to_string(r.counts.moves.value_or(0)) + "\n";
            s += "data count: " + std::to_string(r.counts.dataCount) + "\n";
        }

        // One row each: name, what it runs, the median and its ratio, then
        // the spread and the counts.
        std::vector<std::vector<std::string>> rows;
        // Tests whether a ratio is present, not its value, so one row that has a ratio gives the
        // block the ratio column.
        const bool ratios = std::any_of(results.begin() + static_cast<std::ptrdiff_t>(first),
                                        results.begin() + static_cast<std::ptrdiff_t>(last),
                                        [](const BenchResult& r) { return r.ratioToStdList; });
        // The heading is a row like the others, so its words count towards the column widths. The
        // other rows must have as many cells, seven or eight with ratios, because width is sized
        // from this one.
        rows.push_back({"contender", "sort", "median ms"});
        if (ratios) rows.back().push_back("(ratio to std::list::sort)");
        for (const char* h : {"min ms", "max ms", "comparisons", "moves"}) rows.back().push_back(h);
        for (size_t i = first; i < last; ++i) {
            const BenchResult& r = results[i];
            const bench::ContenderInfo& info = bench::InfoOf(r.contender);
            rows.push_back({std::string(info.name), std::string(info.label) + ":",
                            Fixed(r.medianMs, 3)});
            // Pushed right after the median so that it lands in column 3, which the layout below
            // aligns to the left. A row without a ratio still gets a cell, or its later cells
            // would slide under the wrong headings.
            if (ratios)
                rows.back().push_back(
                    std::string("(ratio to std::list::sort ")
                        .append(r.ratioToStdList ? Fixed(*r.ratioToStdList, 3) : "n/a")
                        .append(")"));
            rows.back().push_back(Fixed(r.minMs, 3));
            rows.back().push_back(Fixed(r.maxMs, 3));
            rows.back().push_back(std::to_string(r.counts.comparisons));
            rows.back().push_back(r.counts.moves ? std::to_string(*r.counts.moves) : "-");
        }
        std::vector<size_t> width(rows[0].size(), 0);
        for (const auto& row : rows)
            for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
        for (const auto& row : rows) {
            std::string line;
            for (size_t c = 0; c < row.size(); ++c) {
                // Names and labels to the left, numbers to the right; the
                // ratio follows its median after two spaces.
                const bool left = c < 2 || (ratios && c == 3);
                if (c) line += "  ";
                line += Padded(row[c], width[c], !left);
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            s += line + "\n";
        }
        first = last;
    }
    return s;
}

// Names go out unquoted, so they must hold no comma or quote. A missing count of moves or ratio
// leaves its field empty but keeps the comma, so each line has ten fields.
std::string FormatCsv(const std::vector<BenchResult>& results) {
    std::string s =
        "shape,n,direction,contender,median_ms,min_ms,max_ms,comparisons,moves,"
        "ratio_to_std_list\n";
    for (const BenchResult& r : results) {
        s += std::string(ShapeName(r.shape)) + "," + std::to_string(r.n) + "," +
             std::string(Direction(r.descending)) + "," +
             std::string(bench::InfoOf(r.contender).name) + "," + Number(r.medianMs) + "," +
             Number(r.minMs) + "," + Number(r.maxMs) + "," + std::to_string(r.counts.comparisons) +
             "," + (r.counts.moves ? std::to_string(*r.counts.moves) : "") + "," +
             (r.ratioToStdList ? Number(*r.ratioToStdList) : "") + "\n";
    }
    return s;
}

std::string FormatJson(const BenchOptions& options, const std::vector<BenchResult>& results) {
    // Every text here is a fixed name: nothing needs escaping.
    auto text = [](std::string_view v) { return std::string("\"").append(v).append("\""); };
    std::string s = "{\n  \"version\": " + text(TESSIK_VERSION) +
                    ",\n  \"seed\": " + std::to_string(options.seed) +
                    ",\n  \"range\": " + std::to_string(options.range) +
                    ",\n  \"repeat\": " + std::to_string(options.repeat) +
                    ",\n  \"results\": [";
    for (size_t i = 0; i < results.size(); ++i) {
        const BenchResult& r = results[i];
        // The comma goes before each object but the first, so none trails the last, which JSON
        // forbids.
        s += i ? ",\n    {" : "\n    {";
        s += "\"shape\": " + text(ShapeName(r.shape));
        s += ", \"n\": " + std::to_string(r.n);
        s += ", \"direction\": " + text(Direction(r.descending));
        s += ", \"contender\": " + text(bench::InfoOf(r.contender).name);
        s += ", \"median_ms\": " + Number(r.medianMs);
        s += ", \"min_ms\": " + Number(r.minMs);
        s += ", \"max_ms\": " + Number(r.maxMs);
        s += ", \"comparisons\": " + std::to_string(r.counts.comparisons);
        s += ", \"moves\": " + (r.counts.moves ? std::to_string(*r.counts.moves) : "null");
        s += ", \"ratio_to_std_list\": " +
             (r.ratioToStdList ? Number(*r.ratioToStdList) : std::string("null"));
        s += "}";
    }
    // With no results the brackets close at once, as "results": [].
    s += results.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

}  // namespace tessik::cli
