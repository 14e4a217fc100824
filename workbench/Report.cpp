/*
 * Turns the results of a benchmark run into text and describes the machine it ran on. ThisMachine
 * gathers processor, caches, load, compiler and date; the formatters take that description in a
 * Report, beside the plan and the results, and each builds one string from it. The table splits
 * the results into blocks and rounds durations for reading, while CSV and JSON write milliseconds
 * that read back exactly. The formatters leave the report unchanged, so their order does not
 * matter. The table depends on a block's results standing next to each other, as RunPlan leaves
 * them.
 */
#include "workbench/Report.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>
#include <utility>

namespace tessik::bench {

namespace {

std::string_view Direction(bool descending) { return descending ? "descending" : "ascending"; }

// The shortest text that reads back as the same double.
std::string Number(double v) {
    // The shortest form of a double takes at most 24 characters, so 64 are enough. to_chars writes
    // no terminator, hence the length from r.ptr.
    char tmp[64];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    return std::string(tmp, r.ptr);
}

// Rounds to a set number of decimals and keeps trailing zeros, so a column lines up: 0.5 at three
// decimals gives "0.500".
std::string Fixed(double v, int decimals) {
    char tmp[64];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    return std::string(tmp, r.ptr);
}

// Columns count characters, not bytes: "µ" takes two.
size_t Width(const std::string& s) {
    // In UTF-8 every byte after a character's first has the form 10xxxxxx, so counting the other
    // bytes counts characters: "3.41 µs" is 8 bytes but 7 characters.
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Text already as wide as the column comes back unchanged; without that return, width - w would
// wrap round, being unsigned.
std::string Padded(const std::string& s, size_t width, bool right) {
    const size_t w = Width(s);
    if (w >= width) return s;
    const std::string pad(width - w, ' ');
    return right ? pad + s : s + pad;
}

// A block is everything but the contender: results that agree on these five fields sorted the same
// input and may be compared.
bool SameBlock(const Result& a, const Result& b) {
    return a.shape == b.shape && a.n == b.n && a.descending == b.descending &&
           a.layout == b.layout && a.element == b.element;
}

std::string JsonText(std::string_view v) {
    std::string s = "\"";
    for (char c : v) {
        // The comma operator puts both appends under the one if: first the backslash, then the
        // character itself.
        if (c == '"' || c == '\\') s += '\\', s += c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
            s += esc;
        } else s += c;
    }
    return s + "\"";
}

// A file that cannot be opened gives an empty string, not an error; Caches and ThisMachine build
// on that.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    // rfind from position 0 can match only at the start of the line, so this is a prefix test. The
    // first processor listed speaks for the whole machine.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    return "unknown";
}

// The first processor's caches, as the kernel lists them.
std::string Caches() {
    std::string caches;
    // The kernel numbers the cache directories from 0 without gaps, so the first one with no level
    // ends the list.
    for (int i = 0; i < 8; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/";
        const std::string level = FirstLine((dir + "level").c_str());
        if (level.empty()) break;
        const std::string type = FirstLine((dir + "type").c_str());
        std::string size = FirstLine((dir + "size").c_str());
        // The kernel writes "32K"; this makes it "32 KiB". The result ends in 'B', so the test for
        // 'M' below cannot change it again.
        if (!size.empty() && size.back() == 'K') size = size.substr(0, size.size() - 1) + " KiB";
        if (!size.empty() && size.back() == 'M') size = size.substr(0, size.size() - 1) + " MiB";
        // A unified cache gets no letter: level 1 of type Data reads "L1d", a unified level 2 just
        // "L2".
        const std::string kind = type == "Data" ? "d" : type == "Instruction" ? "i" : "";
        caches += (caches.empty() ? "" : ", ") + ("L" + level + kind + " " + size);
    }
    if (!caches.empty()) return caches;
    // Without /sys (some containers), as the C library reads them from the processor.
    const auto kib = [](int name) { return sysconf(name) / 1024; };
    // sysconf gives 0 or -1 for a size it does not know, and both come to 0 after the division by
    // 1024, so k > 0 leaves that cache out. Whole MiB are shown as such: 1024 KiB reads "1 MiB",
    // but 1280 stays "1280 KiB".
    for (const auto& [name, id] : {std::pair{"L1d", _SC_LEVEL1_DCACHE_SIZE},
                                   std::pair{"L2", _SC_LEVEL2_CACHE_SIZE},
                                   std::pair{"L3", _SC_LEVEL3_CACHE_SIZE}})
        if (const long k = kib(id); k > 0)
            caches += (caches.empty() ? "" : ", ") + std::string(name) + " " +
                      (k % 1024 ? std::to_string(k) + " KiB" : std::to_string(k / 1024) + " MiB");
    return caches.empty() ? "unknown" : caches;
}

std::string Compiler() {
#if defined(__clang__)
    // Clang defines __GNUC__ too, so it has to be tested for first.
    return "Clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#else
    return "unknown";
#endif
}

}  // namespace

// Load and date are those of the moment of the call, so when it is called decides what they
// describe.
Machine ThisMachine() {
    Machine m;
    m.cpu = CpuModel();
    m.cores = std::thread::hardware_concurrency();
    m.caches = Caches();
    const std::string load = FirstLine("/proc/loadavg");
    // "0.52 0.58 0.59 1/467 12345": the three averages.
    size_t end = 0;
    // Finds the third space, starting each later search one past the space before. In the example
    // above, end goes 4, 9, 14, and the first 14 characters are "0.52 0.58 0.59". An empty line
    // ends the loop at npos, and the load stays empty.
    for (int field = 0; field < 3 && end != std::string::npos; ++field)
        end = load.find(' ', end + (field ? 1 : 0));
    m.load = load.substr(0, end);
    m.compiler = Compiler();
#ifdef TESSIK_BUILD_TYPE
    m.buildType = TESSIK_BUILD_TYPE;
#endif
    // Covers both a build that does not define the macro and one that defines it as an empty
    // string.
    if (m.buildType.empty()) m.buildType = "unknown";
    const std::time_t now = std::time(nullptr);
    char date[32];
    // The literal Z is right only because gmtime gives UTC. The text is 20 characters long, so it
    // fits with its terminator.
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    m.date = date;
    return m;
}

// Starts at nanoseconds and moves to the next larger unit while the figure would round to 1000 or
// more. Seconds are the last unit, however long the time: 5,000,000 ms reads "5000 s".
std::string FormatDuration(double ms) {
    static constexpr struct {
        double perMs;
        const char* unit;
    } kUnits[] = {{1e6, "ns"}, {1e3, "µs"}, {1, "ms"}, {1e-3, "s"}};
    // The unit after rounding, so that 999.7 µs reads 1.00 ms.
    size_t u = 0;
    while (u + 1 < std::size(kUnits) && ms * kUnits[u].perMs >= 999.5) ++u;
    // The decimals are chosen before rounding, which is where a fourth digit can come from: 99.97
    // ms gets one decimal and reads "100.0 ms". Nanoseconds get no decimals.
    const double v = ms * kUnits[u].perMs;
    // Three or four significant digits, as in "812 ns", "3.41 µs", "38.2 ms".
    const int decimals = v >= 100 ? 0 : v >= 10 ? 1 : 2;
    return Fixed(v, u == 0 ? 0 : decimals) + " " + kUnits[u].unit;
}

// Writes the header, then one table for each block, then the legends for the ratio columns in use.
// If a result has a ratio, plan.baseline must be set, since the legend names it without a further
// check.
std::string FormatTable(const Report& report) {
    const Plan& plan = report.plan;
    const Machine& m = report.machine;
    std::string s = "tessik bench " + report.version + ", " + m.date + "\n" + m.cpu + " (" +
                    std::to_string(m.cores) + " cores; " + m.caches + "), load " + m.load + "\n" +
                    m.compiler + ", " + m.buildType + "\n";
    for (size_t first = 0; first < report.results.size();) {
        size_t last = first;
        // The first result always matches itself, so last ends at least one past first and the
        // outer loop moves on. Results of one block that were not adjacent would be printed as two
        // tables.
        while (last < report.results.size() && SameBlock(report.results[first], report.results[last]))
            ++last;
        const Result& head = report.results[first];
        s += "\n" + std::string(ShapeName(head.shape)) + ", " + std::to_string(head.n) +
             " values, " + std::string(Direction(head.descending)) + ", " +
             std::string(LayoutName(head.layout)) + ", " + std::string(ElementName(head.element)) +
             " (range " + std::to_string(plan.range) + ", seed " + std::to_string(plan.seed) +
             "; " + std::to_string(plan.warmup) + " warm-up, " + std::to_string(plan.repeat) +
             (plan.repeat == 1 ? " timed run" : " timed runs") +
             (head.batch > 1 ? ", each of " + std::to_string(head.batch) + " sorts" : "") + ")\n";
        // The engine's counts also go on lines of their own above the table. Here a missing count
        // of moves is written as 0, where the table shows "-".
        for (size_t i = first; i < last; ++i) {
            const Result& r = report.results[i];
            if (r.contender != Contender::Engine) continue;
            s += "comparisons: " + std::to_string(r.counts.comparisons) + "\n";
            s += "moves: " + std::to_string(r.counts.moves.value_or(0)) + "\n";
            s += "data count: " + std::to_string(r.counts.dataCount) + "\n";
        }

        // One row each: the name, the times, the ratio, the counts.
        const bool ratios = std::any_of(report.results.begin() + static_cast<std::ptrdiff_t>(first),
                                        report.results.begin() + static_cast<std::ptrdiff_t>(last),
                                        [](const Result& r) { return r.ratio; });
        const bool floorRatios =
            std::any_of(report.results.begin() + static_cast<std::ptrdiff_t>(first),
                        report.results.begin() + static_cast<std::ptrdiff_t>(last),
                        [](const Result& r) { return r.floorRatio; });
        // Every row needs as many cells as the heading row, because the widths below are sized
        // from rows[0]. A column added to one kind of row must be added to the headings, the
        // contender rows and the phase rows alike.
        std::vector<std::vector<std::string>> rows;
        rows.push_back({"contender", "median", "mean ± σ", "min", "max"});
        if (ratios) rows.back().push_back("ratio");
        if (floorRatios) rows.back().push_back("x floor");
        rows.back().push_back("comparisons");
        rows.back().push_back("moves");
        for (size_t i = first; i < last; ++i) {
            const Result& r = report.results[i];
            rows.push_back({std::string(InfoOf(r.contender).name), FormatDuration(r.ms.median),
                            FormatDuration(r.ms.mean) + " ± " + FormatDuration(r.ms.stddev),
                            FormatDuration(r.ms.min), FormatDuration(r.ms.max)});
            if (ratios) rows.back().push_back(r.ratio ? Fixed(*r.ratio, 3) : "-");
            if (floorRatios) rows.back().push_back(r.floorRatio ? Fixed(*r.floorRatio, 2) : "-");
            rows.back().push_back(std::to_string(r.counts.comparisons));
            rows.back().push_back(r.counts.moves ? std::to_string(*r.counts.moves) : "-");
            // Each part of a phased contender under it, its share of the whole
            // in the floor column.
            const std::span<const std::string_view> names = PhaseNames(r.contender);
            // Stops at the shorter of the two lists, so neither a phase without a name nor a name
            // without a timing is read.
            for (size_t p = 0; p < r.phases.size() && p < names.size(); ++p) {
                const Timing& t = r.phases[p];
                rows.push_back({"  " + std::string(names[p]), FormatDuration(t.median),
                                FormatDuration(t.mean) + " ± " + FormatDuration(t.stddev),
                                FormatDuration(t.min), FormatDuration(t.max)});
                if (ratios) rows.back().push_back("");
                // A phase with a median of 2 ms in a contender of 5 ms shows 0.40. Each median is
                // taken by itself over the runs, so the shares need not add up to exactly 1.
                if (floorRatios)
                    rows.back().push_back(r.ms.median > 0 ? Fixed(t.median / r.ms.median, 2) : "-");
                rows.back().push_back("");
                rows.back().push_back("");
            }
        }
        std::vector<size_t> width(rows[0].size(), 0);
        for (const auto& row : rows)
            for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], Width(row[c]));
        for (const auto& row : rows) {
            std::string line;
            for (size_t c = 0; c < row.size(); ++c) {
                if (c) line += "  ";
                // Names are aligned left, and the columns after them right, so that figures line
                // up at their ends.
                line += Padded(row[c], width[c], c != 0);
            }
            s += line + "\n";
        }
        // The closing line: the fastest contender against the baseline.
        if (ratios && plan.baseline) {
            const Result* best = nullptr;
            // The lowest ratio wins, and the strict comparison keeps the earlier of two equal
            // ones. Results without a ratio are passed over.
            for (size_t i = first; i < last; ++i)
                if (report.results[i].ratio && (!best || *report.results[i].ratio < *best->ratio))
                    best = &report.results[i];
            const std::string baseLabel(InfoOf(*plan.baseline).label);
            // The baseline need not be among those shown: the best of them
            // may then be slower than it, and is said to be.
            const bool other = best && best->contender != *plan.baseline;
            // A best ratio of 1.25 reads "1.25 x slower"; one of 0.40 is turned round to 1 / 0.40,
            // "2.50 x faster". The test for more than 0 in the second branch keeps that division
            // from dividing by zero.
            if (other && *best->ratio > 1)
                s += std::string(InfoOf(best->contender).label) + " " + Fixed(*best->ratio, 2) + " x slower than " +
                     baseLabel + "\n";
            else if (other && *best->ratio > 0)
                s += std::string(InfoOf(best->contender).label) + " " + Fixed(1 / *best->ratio, 2) +
                     " x faster than " + baseLabel + "\n";
            else if (best)
                s += baseLabel + " fastest\n";
        }
        first = last;
    }
    // The legends explain columns that may appear in several blocks, so they are written once,
    // after the last.
    if (std::any_of(report.results.begin(), report.results.end(),
                    [](const Result& r) { return r.ratio; }))
        s += "\nratio: median over " + std::string(InfoOf(*plan.baseline).label) +
             "'s in the same block (lower is faster)\n";
    if (std::any_of(report.results.begin(), report.results.end(),
                    [](const Result& r) { return r.floorRatio; }))
        s += "x floor: median over the floor's in the same block (fill, key sort and relink "
             "alone; under each part, its share of the floor)\n";
    return s;
}

// Fields are written without quoting, so the names put in them must hold no comma, quote or
// newline. Missing moves or a missing ratio leave an empty field, which keeps each row at the
// header's 14 columns. The order here must follow the header's.
std::string FormatCsv(const Report& report) {
    std::string s =
        "shape,n,direction,contender,median_ms,min_ms,max_ms,comparisons,moves,"
        "ratio_to_std_list,layout,element,mean_ms,stddev_ms\n";
    for (const Result& r : report.results) {
        s += std::string(ShapeName(r.shape)) + "," + std::to_string(r.n) + "," +
             std::string(Direction(r.descending)) + "," + std::string(InfoOf(r.contender).name) +
             "," + Number(r.ms.median) + "," + Number(r.ms.min) + "," + Number(r.ms.max) + "," +
             std::to_string(r.counts.comparisons) + "," +
             (r.counts.moves ? std::to_string(*r.counts.moves) : "") + "," +
             (r.ratio ? Number(*r.ratio) : "") + "," + std::string(LayoutName(r.layout)) + "," +
             std::string(ElementName(r.element)) + "," + Number(r.ms.mean) + "," +
             Number(r.ms.stddev) + "\n";
    }
    return s;
}

// Text values go through JsonText and measured ones through Number, which does not depend on the
// locale. Missing moves or a missing baseline ratio are written as null, so those keys are present
// in every result.
std::string FormatJson(const Report& report) {
    const Plan& plan = report.plan;
    const Machine& m = report.machine;
    std::string s = "{\n  \"version\": " + JsonText(report.version) +
                    ",\n  \"seed\": " + std::to_string(plan.seed) +
                    ",\n  \"range\": " + std::to_string(plan.range) +
                    ",\n  \"repeat\": " + std::to_string(plan.repeat) +
                    ",\n  \"warmup\": " + std::to_string(plan.warmup) +
                    ",\n  \"batch_values\": " + std::to_string(kBatchValues) +
                    ",\n  \"machine\": {\"cpu\": " + JsonText(m.cpu) +
                    ", \"cores\": " + std::to_string(m.cores) + ", \"caches\": " + JsonText(m.caches) +
                    ", \"load\": " + JsonText(m.load) + "}" +
                    ",\n  \"compiler\": " + JsonText(m.compiler) +
                    ",\n  \"build_type\": " + JsonText(m.buildType) +
                    ",\n  \"date\": " + JsonText(m.date) + ",\n  \"results\": [";
    for (size_t i = 0; i < report.results.size(); ++i) {
        const Result& r = report.results[i];
        s += i ? ",\n    {" : "\n    {";
        s += "\"shape\": " + JsonText(ShapeName(r.shape));
        s += ", \"n\": " + std::to_string(r.n);
        s += ", \"direction\": " + JsonText(Direction(r.descending));
        s += ", \"layout\": " + JsonText(LayoutName(r.layout));
        s += ", \"element\": " + JsonText(ElementName(r.element));
        s += ", \"contender\": " + JsonText(InfoOf(r.contender).name);
        s += ", \"median_ms\": " + Number(r.ms.median);
        s += ", \"mean_ms\": " + Number(r.ms.mean);
        s += ", \"stddev_ms\": " + Number(r.ms.stddev);
        s += ", \"min_ms\": " + Number(r.ms.min);
        s += ", \"max_ms\": " + Number(r.ms.max);
        s += ", \"comparisons\": " + std::to_string(r.counts.comparisons);
        s += ", \"moves\": " + (r.counts.moves ? std::to_string(*r.counts.moves) : "null");
        s += ", \"ratio_to_std_list\": " + (r.ratio ? Number(*r.ratio) : std::string("null"));
        // Only where the floor ran in the block, and for a phased contender.
        if (r.floorRatio) s += ", \"ratio_to_floor\": " + Number(*r.floorRatio);
        const std::span<const std::string_view> names = PhaseNames(r.contender);
        if (!r.phases.empty()) {
            // An object keyed by phase name, with the medians in milliseconds rather than the
            // shares the table shows.
            s += ", \"phases_median_ms\": {";
            for (size_t p = 0; p < r.phases.size() && p < names.size(); ++p)
                s += (p ? ", " : "") + JsonText(names[p]) + ": " + Number(r.phases[p].median);
            s += "}";
        }
        s += "}";
    }
    // With no results the bracket closes at once, giving "[]"; otherwise it goes on a line of its
    // own.
    s += report.results.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

}  // namespace tessik::bench
