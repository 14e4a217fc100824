// tessik bench: maps its options onto a plan of the workbench, runs it with a
// progress line on a terminal, and writes the report.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "cli/OutputWriter.h"
#include "cli/Text.h"
#include "workbench/Report.h"
#include "workbench/Runner.h"

namespace tessik::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: tessik bench [--shape SHAPE[,SHAPE...]] [--sizes N[,N...]]\n"
    "                    [--direction ascending|descending|both]\n"
    "                    [--layout ordered|scattered|both] [--element E[,E...]]\n"
    "                    [--contenders NAME[,NAME...]] [--format table|csv|json]\n"
    "                    [--range R] [--seed S] [--warmup W] [--repeat K] [-o FILE]\n"
    "\n"
    "Sorts the same values with each contender, for each shape, size, direction,\n"
    "layout and element: first one untimed run that counts the comparisons (and\n"
    "the moves, where the contender counts them), then W untimed warm-up runs,\n"
    "then K timed runs, one of each contender in turn. Reports the median, the\n"
    "mean and its standard deviation, the minimum and maximum, and the ratio of\n"
    "the median to std::list::sort's (lower is faster).\n"
    "\n"
    "  --shape SHAPE,...   random (default: the program's generator on 0 .. R-1),\n"
    "                      random32 (the whole 32-bit range), sorted, reversed,\n"
    "                      few-distinct (four values), organ-pipe (up, then down),\n"
    "                      sawtooth (ascending runs of 1000), nearly-sorted (sorted,\n"
    "                      then 1 % swapped), shrinking-runs (ascending runs of\n"
    "                      k, k-1, ..., 2, each below the one before), or all\n"
    "  --sizes N,...       numbers of values, each at least 1 (default 1000000)\n"
    "  --count N           the same as --sizes N\n"
    "  --direction D       ascending (default), descending or both\n"
    "  --descending        the same as --direction descending\n"
    "  --layout L          ordered (default: the nodes allocated in list order),\n"
    "                      scattered (the same values, the nodes' addresses in\n"
    "                      random order, as after a first sort) or both\n"
    "  --element E,...     int32 (default), record64 (a 64-byte record keyed by an\n"
    "                      int64 member), string16 (a 16-letter std::string), or\n"
    "                      all; the engine sorts int32 only\n"
    "  --contenders NAME,...\n"
    "                      engine (the program's engine), tessik, tessik-stable,\n"
    "                      power (the library's sorts on a std::list),\n"
    "                      std-list (std::list::sort), std-sort, std-stable-sort\n"
    "                      (on a std::vector), vector-relink, vector-relink-stable\n"
    "                      (the list's iterators copied to a vector, std::sort or\n"
    "                      std::stable_sort, the list relinked), vector-key-relink,\n"
    "                      vector-key-relink-stable (the same on (key, iterator)\n"
    "                      pairs), or all (default)\n"
    "  --format F          table (default), csv or json\n"
    "  -o, --output FILE   write the report to FILE instead of standard output\n"
    "  --range R           random values are drawn from 0 .. R-1 (default 10000000)\n"
    "  --seed S            generator seed (default 20240601)\n"
    "  --warmup W          untimed runs of each contender before the timed ones\n"
    "                      (default 0: the counting run warms up)\n"
    "  --repeat K          timed runs of each contender (default 5)\n"
    "  --engine-only       the engine alone, its list filled straight from the\n"
    "                      generator (for measuring its memory); no ratios\n"
    "  -h, --help          show this text\n"
    "\n"
    "Progress, with an estimate of the time left, goes to standard error when it\n"
    "is a terminal. Turn a JSON report into a chart with tessik-bench-chart\n"
    "REPORT.json OUT.svg (installed with the package; bench/bench_chart.py in the\n"
    "source tree).\n";

constexpr std::string_view kCommand = "tessik bench";

using Clock = std::chrono::steady_clock;

bench::Plan PlanOf(const BenchOptions& opt) {
    bench::Plan plan;
    plan.shapes = opt.shapes;
    plan.sizes = opt.Sizes();
    plan.ascending = opt.ascending;
    plan.descending = opt.descending;
    plan.layouts = opt.layouts;
    plan.elements = opt.elements;
    plan.contenders = opt.contenders;
    plan.warmup = opt.warmup;
    plan.repeat = opt.repeat;
    plan.seed = opt.seed;
    plan.range = opt.range;
    if (opt.engineOnly) {
        plan.baseline.reset();
        plan.fillFromGenerator = true;
    }
    return plan;
}

std::string Seconds(double s) {
    if (s < 60) return std::to_string(static_cast<int>(std::ceil(s))) + " s";
    const int m = static_cast<int>(std::ceil(s / 60));
    return std::to_string(m) + " min";
}

// Says what is running, on one line that each report overwrites, once a run
// has taken more than a second; only on a terminal.
class Progress {
public:
    explicit Progress(std::FILE* err) : fErr(err), fOn(isatty(fileno(err)) == 1) {}
    ~Progress() {
        if (fShown) std::fputs("\r\033[K", fErr);
    }
    void Say(const std::string& what, std::optional<double> left) {
        if (!fOn || Clock::now() - fStart < std::chrono::seconds(1)) return;
        std::string line = std::string(kCommand) + ": " + what;
        if (left) line += " (about " + Seconds(*left) + " left)";
        std::fprintf(fErr, "\r\033[K%s", line.c_str());
        std::fflush(fErr);
        fShown = true;
    }

private:
    std::FILE* fErr;
    bool fOn;
    bool fShown = false;
    Clock::time_point fStart = Clock::now();
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int RunBench(const std::vector<std::string_view>& args, const Io& io) {
    const BenchOptions opt = ParseBenchOptions(args);
    if (opt.help) return WriteText(io.out, kUsage, io, kCommand);
    const bench::Plan plan = PlanOf(opt);
    if (const auto shortfall = bench::ShortOfRoom(plan))
        throw CliError("tessik bench: " + *shortfall);
    // Opened before the run, so that a file that cannot be written is told
    // at once rather than after minutes of measuring.
    std::unique_ptr<std::FILE, FileCloser> file;
    if (opt.output) {
        file.reset(std::fopen(opt.output->c_str(), "w"));
        if (!file)
            throw CliError("tessik bench: cannot write '" + ShownToken(*opt.output) +
                           "': " + std::strerror(errno));
    }

    bench::Report report{plan, {}, {}, TESSIK_VERSION};
    {
        Progress progress(io.err);
        report.results = bench::RunPlan(
            plan, [&](const std::string& what, std::optional<double> left) { progress.Say(what, left); });
    }
    report.machine = bench::ThisMachine();
    std::string text;
    switch (opt.format) {
    case ReportFormat::Table: text = bench::FormatTable(report); break;
    case ReportFormat::Csv: text = bench::FormatCsv(report); break;
    case ReportFormat::Json: text = bench::FormatJson(report); break;
    }
    if (file) {
        const int status = WriteText(file.get(), text, io, kCommand, "'" + ShownToken(*opt.output) + "'");
        if (std::fclose(file.release()) != 0 && status == kSuccess)
            return WriteFailed(io, kCommand, "'" + ShownToken(*opt.output) + "'", errno);
        return status;
    }
    return WriteText(io.out, text, io, kCommand);
}

}  // namespace tessik::cli
