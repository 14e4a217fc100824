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

#include "cli/BenchOptions.h"
#include "cli/Commands.h"
#include "cli/OutputWriter.h"
#include "cli/Text.h"
#include "workbench/Report.h"
#include "workbench/Runner.h"

namespace tessik::cli {

namespace {

// The options' part comes from the same table the parser uses, so a new option shows up here by
// itself. TESSIK_CHART_SCRIPT is joined to the literals around it and so has to be a string
// literal.
std::string Usage() {
    return std::string(
               "Usage: tessik bench [OPTION]...\n"
               "\n"
               "Sorts the same values with each contender, for each shape, size, direction,\n"
               "layout and element: first one untimed run that counts the comparisons (and\n"
               "the moves, where the contender counts them), then W untimed warm-up runs,\n"
               "then K timed runs, one of each contender in turn, each round starting one\n"
               "contender further on. Reports the median, the mean and its standard\n"
               "deviation, the minimum and maximum, and the ratio of the median to\n"
               "std::list::sort's (lower is faster).\n"
               "\n") +
           OptionsHelp(BenchOptionDecls(), 22) +
           "\n"
           "Progress, with an estimate of the time left, goes to standard error when it\n"
           "is a terminal. Turn a JSON report into an SVG chart with\n"
           "  " TESSIK_CHART_SCRIPT " REPORT.json CHART.svg\n"
           "(bench/bench_chart.py in the source tree; needs python3-matplotlib).\n";
}

constexpr std::string_view kCommand = "tessik bench";

using Clock = std::chrono::steady_clock;

// Rounds up, so that a short remainder does not show as 0: 12.2 gives "13 s", 59.5 gives "60 s",
// and 61 gives "2 min", since 61 / 60 is just over 1.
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
    // Erases the line only if one was written: the carriage return goes back to the first column
    // and the escape sequence clears to the end of the line.
    ~Progress() {
        if (fShown) std::fputs("\r\033[K", fErr);
    }
    void Say(const std::string& what, std::optional<double> left) {
        if (!fOn || Clock::now() - fStart < std::chrono::seconds(1)) return;
        std::string line = std::string(kCommand) + ": " + what;
        if (left) line += " (about " + Seconds(*left) + " left)";
        std::fprintf(fErr, "\r\033[K%s", line.c_str());
        // The line has no newline at its end, so a buffered stream could hold it back without the
        // flush.
        std::fflush(fErr);
        fShown = true;
    }

private:
    std::FILE* fErr;
    bool fOn;
    bool fShown = false;
    Clock::time_point fStart = Clock::now();
};

// Closes the report file when an exception, from the run or the formatting, leaves RunBench early.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::vector<const OptionDecl*> BenchOptionDecls() { return DeclsOf(BenchOptionTable()); }

int RunBench(const std::vector<std::string_view>& args, const Io& io) {
    const BenchOptions opt = ParseBenchOptions(args);
    if (opt.help) return WriteText(io.out, Usage(), io, kCommand);
    const bench::Plan& plan = opt;
    // Asked before the output file is opened, so a plan that does not fit leaves an existing
    // report untouched; opening with "w" would empty it.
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

    // The results and the machine start empty and are filled in once the run is over.
    bench::Report report{plan, {}, {}, TESSIK_VERSION};
    {
        // The inner block ends the progress object's life before the report is written, so its
        // line is gone from the terminal by the time the table appears there.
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
        // Buffered output may fail only when the file is closed, so the result of fclose counts as
        // well. The pointer is released first, or the deleter would close the file a second time.
        // A failure already returned by WriteText is kept and not reported again.
        if (std::fclose(file.release()) != 0 && status == kSuccess)
            return WriteFailed(io, kCommand, "'" + ShownToken(*opt.output) + "'", errno);
        return status;
    }
    return WriteText(io.out, text, io, kCommand);
}

}  // namespace tessik::cli
