// tessik bench: the contenders side by side on shapes of input, in time and
// in comparisons, for people and for programs.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>

#include "workbench/Contenders.h"
#include "shapes/Shapes.h"
#include "cli/BenchOptions.h"
#include "cli/BenchReport.h"
#include "cli/Commands.h"
#include "cli/OutputWriter.h"
#include "memory/AvailableMemory.h"

namespace tessik::cli {

namespace {

std::string Usage() {
    return std::string("Usage: tessik bench [OPTION]...\n"
           "\n"
           "Sorts the same values with each contender, for each shape, size and\n"
           "direction: first one untimed run that counts the comparisons (and the moves,\n"
           "where the contender counts them), then a warm-up run, then K timed runs,\n"
           "one of each contender in turn. Reports the median, minimum and maximum\n"
           "milliseconds and the ratio of the median to std::list::sort's.\n"
           "\n") +
           OptionsHelp(BenchOptionDecls(), 22) +
           "\n"
           "Progress goes to standard error when it is a terminal. Turn a JSON report\n"
           "into a chart with bench/bench_chart.py.\n";
}

constexpr std::string_view kCommand = "tessik bench";

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Refuses sizes that cannot fit, the way the window does: Linux overcommits,
// and a run that does not fit gets the process killed instead.
void CheckRoom(const BenchOptions& opt) {
    const std::vector<int32_t> sizes = opt.Sizes();
    const int32_t n = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    if (n == 0) return;
    // The shared values (none when the engine draws its own), and beside
    // them one contender's container at a time.
    const bool shared = !(opt.engineOnly && opt.shapes == std::vector{Shape::Random});
    uint64_t perValue = shared ? sizeof(int32_t) : 0;
    size_t largest = bench::BytesPerValue(bench::Contender::StdList);  // the baseline
    for (bench::Contender c : opt.contenders) largest = std::max(largest, bench::BytesPerValue(c));
    if (opt.engineOnly) largest = bench::BytesPerValue(bench::Contender::Engine);
    perValue += largest;
    if (const auto shortfall = ShortOfMemory(static_cast<uint64_t>(n) * perValue)) {
        throw CliError("tessik bench: not enough memory for " + std::to_string(n) + " values: " +
                       DescribeShortfall(*shortfall));
    }
}

// Says what is running, on one line that each report overwrites, once a run
// has taken more than a second; only on a terminal.
class Progress {
public:
    explicit Progress(std::FILE* err) : fErr(err), fOn(isatty(fileno(err)) == 1) {}
    ~Progress() {
        if (fShown) std::fputs("\r\033[K", fErr);
    }
    void Say(const std::string& what) {
        if (!fOn || Clock::now() - fStart < std::chrono::seconds(1)) return;
        std::fprintf(fErr, "\r\033[K%s: %s", std::string(kCommand).c_str(), what.c_str());
        std::fflush(fErr);
        fShown = true;
    }

private:
    std::FILE* fErr;
    bool fOn;
    bool fShown = false;
    Clock::time_point fStart = Clock::now();
};

// One sort of a fresh container, timed; the container is built and freed
// outside the timed part.
double TimeOnce(bench::Contender c, const std::vector<int32_t>& values, bool descending,
                const BenchOptions& opt, int32_t n) {
    std::unique_ptr<bench::PreparedSort> run =
        values.empty() && opt.engineOnly
            ? bench::PrepareEngineFromGenerator(n, opt.seed, opt.range, descending)
            : bench::Prepare(c, values, descending);
    const auto t0 = Clock::now();
    run->Sort();
    const auto t1 = Clock::now();
    run.reset();
    bench::ReleaseFreedMemory();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// All contenders on one shape, size and direction.
void RunBlock(Shape shape, int32_t n, bool descending, const BenchOptions& opt,
              Progress& progress, std::vector<BenchResult>& results) {
    const std::string block = std::string(ShapeName(shape)) + ", " + std::to_string(n) +
                              " values, " + (descending ? "descending" : "ascending");
    // Random values for the engine alone come straight from the generator.
    const bool straight = opt.engineOnly && shape == Shape::Random;
    const std::vector<int32_t> values =
        straight ? std::vector<int32_t>{} : MakeValues(shape, n, opt.seed, opt.range);

    std::vector<bench::Contender> timed = opt.contenders;
    const bool baseline = !opt.engineOnly;
    if (baseline && std::find(timed.begin(), timed.end(), bench::Contender::StdList) == timed.end())
        timed.push_back(bench::Contender::StdList);

    std::map<bench::Contender, bench::OperationCounts> counts;
    for (bench::Contender c : opt.contenders) {
        progress.Say(block + ": " + std::string(bench::InfoOf(c).name) + ", counting");
        if (straight) {
            auto run = bench::PrepareEngineFromGenerator(n, opt.seed, opt.range, descending);
            run->Sort();
            if (!run->InOrder()) throw std::logic_error("engine left the values out of order");
            counts[c] = *run->OwnCounts();
        } else {
            counts[c] = bench::CountOperations(c, values, descending);
        }
        bench::ReleaseFreedMemory();
    }
    // One warm-up each, then the timed runs one contender after another, so
    // that a noisy moment of the machine hits all of them alike. Each round
    // starts one contender further on: what a run leaves behind (the kernel
    // still tidying the memory it returned, say) then falls on every
    // contender in turn rather than always on the one after it.
    std::map<bench::Contender, std::vector<double>> ms;
    for (int32_t k = 0; k <= opt.repeat; ++k) {
        std::rotate(timed.begin(), timed.begin() + (k > 1 ? 1 : 0), timed.end());
        for (bench::Contender c : timed) {
            progress.Say(block + ": " + std::string(bench::InfoOf(c).name) +
                         (k ? ", run " + std::to_string(k) + " of " + std::to_string(opt.repeat)
                            : std::string(", warm-up")));
            const double t = TimeOnce(c, values, descending, opt, n);
            if (k) ms[c].push_back(t);
        }
    }
    const double listMedian = baseline ? Median(ms[bench::Contender::StdList]) : 0;
    for (bench::Contender c : opt.contenders) {
        const std::vector<double>& t = ms[c];
        BenchResult r{shape, n, descending, c, Median(t), *std::min_element(t.begin(), t.end()),
                      *std::max_element(t.begin(), t.end()), counts[c], std::nullopt};
        if (baseline && listMedian > 0) r.ratioToStdList = r.medianMs / listMedian;
        results.push_back(r);
    }
}

}  // namespace

std::vector<const OptionDecl*> BenchOptionDecls() { return DeclsOf(BenchOptionTable()); }

int RunBench(const std::vector<std::string_view>& args, const Io& io) {
    const BenchOptions opt = ParseBenchOptions(args);
    if (opt.help) return WriteText(io.out, Usage(), io, kCommand);
    CheckRoom(opt);

    std::vector<BenchResult> results;
    {
        Progress progress(io.err);
        for (Shape shape : opt.shapes)
            for (int32_t n : opt.Sizes())
                for (bool descending : {false, true})
                    if (descending ? opt.descending : opt.ascending)
                        RunBlock(shape, n, descending, opt, progress, results);
    }
    std::string report;
    switch (opt.format) {
    case ReportFormat::Table: report = FormatTable(opt, results); break;
    case ReportFormat::Csv: report = FormatCsv(results); break;
    case ReportFormat::Json: report = FormatJson(opt, results); break;
    }
    return WriteText(io.out, report, io, kCommand);
}

}  // namespace tessik::cli
