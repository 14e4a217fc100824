// tessik bench: its options, its results in every format (read back with an
// independent JSON parser), its memory guard and a failed write.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CliRun.h"
#include "cli/BenchOptions.h"
#include "workbench/Contenders.h"
#include "workbench/Report.h"
#include "shapes/Shapes.h"
#include "memory/AvailableMemory.h"

namespace tessik::cli {
namespace {

using test::Ran;
using test::RunCli;

// Calls the parser directly, without running the command, so each expectation reads the parsed
// fields. The result for an empty argument list, d, holds the defaults and is checked again near
// the end of the test for layout, element and warm-up.
TEST(BenchOptionsTest, AcceptedForms) {
    const BenchOptions d = ParseBenchOptions({});
    EXPECT_EQ(d.Sizes(), std::vector<int32_t>{1000000});
    EXPECT_EQ(d.shapes, std::vector{Shape::Random});
    EXPECT_TRUE(d.ascending);
    EXPECT_FALSE(d.descending);
    EXPECT_EQ(d.contenders, bench::DefaultContenders());
    EXPECT_EQ(d.format, ReportFormat::Table);

    // Mixes the two spellings of a long option, `--name=value` and `--name value`, in one call.
    // The lists must keep the order given: 10,1,5 stays unsorted, and std-list stays ahead of
    // engine.
    const BenchOptions o = ParseBenchOptions({"--shape=sorted,few-distinct", "--sizes", "10,1,5",
                                              "--direction", "both", "--contenders",
                                              "std-list,engine", "--format=json"});
    EXPECT_EQ(o.shapes, (std::vector{Shape::Sorted, Shape::FewDistinct}));
    EXPECT_EQ(o.Sizes(), (std::vector<int32_t>{10, 1, 5}));
    EXPECT_TRUE(o.ascending && o.descending);
    EXPECT_EQ(o.contenders, (std::vector{bench::Contender::StdList, bench::Contender::Engine}));
    EXPECT_EQ(o.format, ReportFormat::Json);

    EXPECT_EQ(ParseBenchOptions({"--shape", "all"}).shapes.size(), AllShapes().size());
    // A repeated list item is dropped and the first occurrence keeps its place:
    // sorted,random,sorted becomes sorted, random, and 5,5 becomes a single 5. Without this the
    // same measurement would be made and reported twice.
    const BenchOptions twice =
        ParseBenchOptions({"--shape=sorted,random,sorted", "--sizes=5,5", "--contenders=power,power"});
    EXPECT_EQ(twice.shapes, (std::vector{Shape::Sorted, Shape::Random}));
    EXPECT_EQ(twice.Sizes(), std::vector<int32_t>{5});
    EXPECT_EQ(twice.contenders, std::vector{bench::Contender::Power});
    // Naming one direction replaces the ascending default instead of adding to it.
    const BenchOptions desc = ParseBenchOptions({"--direction=descending"});
    EXPECT_TRUE(!desc.ascending && desc.descending);
    // Sizes() gives the effective list whichever option supplied it, so `--count 7` reads the same
    // as a one-item `--sizes`.
    EXPECT_EQ(ParseBenchOptions({"--count", "7"}).Sizes(), std::vector<int32_t>{7});
    EXPECT_EQ(ParseBenchOptions({"--format", "csv"}).format, ReportFormat::Csv);
    EXPECT_EQ(ParseBenchOptions({"--engine-only"}).contenders,
              std::vector{bench::Contender::Engine});

    const BenchOptions axes = ParseBenchOptions(
        {"--layout", "both", "--element=string16,record64", "--warmup", "2", "-o", "r.json"});
    EXPECT_EQ(axes.layouts, (std::vector{bench::Layout::Ordered, bench::Layout::Scattered}));
    EXPECT_EQ(axes.elements, (std::vector{bench::Element::String16, bench::Element::Record64}));
    EXPECT_EQ(axes.warmup, 2);
    EXPECT_EQ(axes.output, "r.json");
    EXPECT_EQ(ParseBenchOptions({"--layout=scattered"}).layouts,
              std::vector{bench::Layout::Scattered});
    // Compared by length against AllElements(), so a newly added element needs no change here.
    EXPECT_EQ(ParseBenchOptions({"--element", "all"}).elements.size(), bench::AllElements().size());
    EXPECT_EQ(d.layouts, std::vector{bench::Layout::Ordered});
    EXPECT_EQ(d.elements, std::vector{bench::Element::Int32});
    EXPECT_EQ(d.warmup, 0);
}

// Runs the whole command for each bad argument list. A refusal must leave standard output empty,
// exit with 2 and put one line on standard error.
TEST(BenchOptionsTest, RefusedFormsExit2WithOneLine) {
    struct Case {
        std::vector<std::string> args;
        // A prefix of the expected message, so text that may change, such as the upper limit after
        // "expected 1 to ", stays out of the comparison.
        const char* starts;
    };
    const Case cases[] = {
        {{"--shape", "square"}, "tessik bench: unknown shape 'square' (expected all or random, "},
        {{"--shape", "sorted,"}, "tessik bench: invalid value for --shape: 'sorted,' (an empty item)"},
        {{"--shape"}, "tessik bench: option --shape needs a value"},
        {{"--sizes", "10,x"}, "tessik bench: invalid value for --sizes: 'x'"},
        {{"--sizes", "-5"}, "tessik bench: invalid value for --sizes: '-5'"},
        {{"--sizes", "5", "--count", "5"}, "tessik bench: --count and --sizes do not go together"},
        {{"--direction", "up"}, "tessik bench: invalid value for --direction: 'up'"},
        {{"--contenders", "qsort"}, "tessik bench: unknown contender 'qsort'"},
        {{"--contenders", "engine", "--engine-only"},
         "tessik bench: --engine-only and --contenders do not go together"},
        {{"--format", "xml"}, "tessik bench: invalid value for --format: 'xml'"},
        {{"--format=JSON"}, "tessik bench: invalid value for --format: 'JSON'"},
        {{"-r"}, "tessik bench: unknown option '-r'"},
        {{"--count", "0"}, "tessik bench: invalid value for --count: '0' (expected 1 to "},
        {{"--sizes", "5,0"}, "tessik bench: invalid value for --sizes: '0' (expected 1 to "},
        {{"--layout", "diagonal"}, "tessik bench: invalid value for --layout: 'diagonal'"},
        {{"--element", "float"}, "tessik bench: unknown element 'float'"},
        {{"--warmup", "-1"}, "tessik bench: invalid value for --warmup: '-1'"},
        {{"-o", ""}, "tessik bench: option -o: an empty file name"},
        {{"--engine-only", "--layout", "scattered"}, "tessik bench: --engine-only fills the"},
        {{"--contenders", "engine", "--element", "string16,record64"},
         "tessik bench: the engine sorts int32 only: add --element int32, or other contenders"},
        {{"-o", "/nonexistent/dir/report.json"},
         "tessik bench: cannot write '/nonexistent/dir/report.json': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts);
        std::vector<std::string> args = {"bench"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // rfind with position 0 can match at index 0 alone, which makes this a starts-with test.
        EXPECT_EQ(r.err.rfind(c.starts, 0), 0u) << r.err;
        // The first newline must also be the last character, which means exactly one complete
        // line. On an empty string both sides would wrap to the same value and pass, but the
        // prefix check above already fails there.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

using Key = std::tuple<std::string, int, std::string, std::string>;  // shape, n, direction, contender

// The comparisons each contender makes, from the workbench directly.
uint64_t ComparisonsOf(const std::string& contender, const std::string& shape, int n,
                       bool descending) {
    // The values must be the ones the command generates for the same shape and size, so the seed
    // and the last argument have to stay equal to what the command uses by default. With other
    // values the counts would no longer agree. Both name lookups are dereferenced unchecked, so
    // shape and contender must be known names.
    const auto values = MakeValues(*ShapeNamed(shape), n, 20240601u, 10000000u);
    // Counts depend on the input and the algorithm, not on the clock, so the tests can demand
    // exact equality here while times get range checks.
    return bench::CountOperations(*bench::ContenderNamed(contender), values, descending)
        .comparisons;
}

TEST(BenchReportTest, JsonHoldsEveryShapeContenderAndDirection) {
    const Ran r = RunCli({"bench", "--shape", "sorted,few-distinct,shrinking-runs", "--sizes",
                          "300,1000", "--direction", "both", "--repeat", "2", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no terminal: no progress
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << r.out;
    const QJsonObject root = doc.object();
    EXPECT_EQ(root["version"].toString().toStdString(), TESSIK_VERSION);
    // The same seed that ComparisonsOf uses; if the default changes, this line fails along with
    // the counts.
    EXPECT_EQ(root["seed"].toInteger(), 20240601);

    std::set<Key> seen;
    for (const QJsonValue& v : root["results"].toArray()) {
        const QJsonObject o = v.toObject();
        // QJsonObject::keys() returns the names sorted, so this list is alphabetical. A new field
        // has to be added here at its sorted place, since a missing or extra key fails the
        // comparison.
        EXPECT_EQ(o.keys(), (QStringList{"comparisons", "contender", "direction", "element",
                                         "layout", "max_ms", "mean_ms", "median_ms", "min_ms",
                                         "moves", "n", "ratio_to_std_list", "shape",
                                         "stddev_ms"}));
        const Key key{o["shape"].toString().toStdString(), o["n"].toInt(),
                      o["direction"].toString().toStdString(),
                      o["contender"].toString().toStdString()};
        SCOPED_TRACE(std::get<0>(key) + " " + std::get<2>(key) + " " + std::get<3>(key));
        // insert() reports false when the key is already present, which catches a combination
        // reported twice.
        EXPECT_TRUE(seen.insert(key).second) << "twice";
        const auto& [shape, n, direction, contender] = key;
        // Times differ from run to run, so the test fixes just their order: min, median, max, with
        // min not negative.
        EXPECT_LE(o["min_ms"].toDouble(), o["median_ms"].toDouble());
        EXPECT_LE(o["median_ms"].toDouble(), o["max_ms"].toDouble());
        EXPECT_GE(o["min_ms"].toDouble(), 0);
        EXPECT_TRUE(o["ratio_to_std_list"].isDouble());
        if (contender == "std-list") {
            // Exact equality works because the baseline's time is divided by itself; a second,
            // separate timing of std-list would not give exactly 1.
            EXPECT_EQ(o["ratio_to_std_list"].toDouble(), 1.0);
        }
        // Checked in both directions: a contender that cannot count moves must report null rather
        // than 0, and one that can must not report null.
        EXPECT_EQ(o["moves"].isNull(), !bench::InfoOf(*bench::ContenderNamed(contender)).hasMoves);
        EXPECT_EQ(static_cast<uint64_t>(o["comparisons"].toInteger()),
                  ComparisonsOf(contender, shape, n, direction == "descending"));
    }
    // 3 shapes, 2 sizes and 2 directions give 12 rows for each default contender. As duplicates
    // are caught above, a smaller set means a combination is absent.
    EXPECT_EQ(seen.size(), 3u * 2 * 2 * bench::DefaultContenders().size());
}

// Splits plain CSV with no support for quoted fields, so a separator inside a value would yield an
// extra field. An empty line gives no fields.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, sep)) fields.push_back(field);
    // getline yields nothing after a final separator, so "a,b," gives a and b in the loop and this
    // line adds the empty third field. Without it a row with an empty last column would come out
    // one field short.
    if (!line.empty() && line.back() == sep) fields.emplace_back();
    return fields;
}

TEST(BenchReportTest, CsvAndTableHoldTheSameResults) {
    const std::vector<std::string> args = {"bench", "--shape", "organ-pipe", "--count", "500",
                                           "--contenders", "engine,std-sort", "--repeat", "1",
                                           "--descending"};
    std::vector<std::string> csvArgs = args;
    // The format goes onto a copy, so the table run further down uses the same arguments and can
    // be compared with these rows.
    csvArgs.insert(csvArgs.end(), {"--format", "csv"});
    const Ran csv = RunCli(csvArgs);
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::stringstream in(csv.out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line,
              "shape,n,direction,contender,median_ms,min_ms,max_ms,comparisons,moves,"
              "ratio_to_std_list,layout,element,mean_ms,stddev_ms");
    // Keyed by contender, column 3, which is enough because the run has a single shape, size and
    // direction.
    std::map<std::string, std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, ',');
        // Stops the test before the fixed indices below are used: 7 is comparisons, 8 is moves and
        // 9 is the ratio to std-list.
        ASSERT_EQ(f.size(), 14u) << line;
        rows[f[3]] = f;
    }
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& [name, f] : rows) {
        EXPECT_EQ(f[0], "organ-pipe");
        EXPECT_EQ(f[1], "500");
        EXPECT_EQ(f[2], "descending");
        EXPECT_EQ(std::stoull(f[7]), ComparisonsOf(name, "organ-pipe", 500, true));
        // std-list was not requested here, yet the ratio must be positive, so the baseline has to
        // be measured even when it gets no row.
        EXPECT_GT(std::stod(f[9]), 0);
    }
    EXPECT_FALSE(rows["engine"][8].empty());
    EXPECT_TRUE(rows["std-sort"][8].empty());  // no moves

    // The table names the same contenders with the same counts.
    const Ran table = RunCli(args);
    ASSERT_EQ(table.status, 0);
    for (const auto& [name, f] : rows) {
        // The newline and the trailing space anchor the match to a whole name at the start of a
        // line, so a longer name with the same beginning is not taken.
        const size_t at = table.out.find("\n" + name + " ");
        ASSERT_NE(at, std::string::npos) << table.out;
        // Cuts out the row without its newlines. With at = 10 and the next newline at 50, it takes
        // 39 characters from index 11 to 49.
        const std::string row = table.out.substr(at + 1, table.out.find('\n', at + 1) - at - 1);
        // The spaces on both sides keep the count from matching inside a longer number. Times are
        // left out because this is a separate run.
        EXPECT_NE(row.find(" " + f[7] + " "), std::string::npos) << row;
    }
    EXPECT_EQ(table.out.find("std-list"), std::string::npos) << "not asked for";
}

TEST(BenchReportTest, EveryShapeAndContenderRuns) {
    // Sizes 1 and 2 are the smallest interesting inputs for the generators and the sorts: nothing
    // to compare, then a single pair.
    const Ran r = RunCli({"bench", "--shape", "all", "--contenders", "all", "--sizes", "1,2,64",
                          "--repeat", "1", "--direction", "both", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t lines = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
    // One header line plus a row for each shape, size, direction and contender; 3 is the number of
    // sizes and 2 the number of directions. The last row must end in a newline to be counted.
    EXPECT_EQ(lines, 1 + AllShapes().size() * 3 * 2 * bench::AllContenders().size());
}

// Each layout and element in the JSON, the engine only where it runs, and the
// machine, compiler, build type and date of the run.
TEST(BenchReportTest, JsonHoldsLayoutsElementsAndTheMachine) {
    const Ran r = RunCli({"bench", "--shape", "reversed", "--count", "200", "--repeat", "3",
                          "--warmup", "1", "--layout", "both", "--element", "all", "--contenders",
                          "engine,vector-relink", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // Also catches unparsable output, since a failed parse leaves an empty object whose missing
    // value reads as 0.
    EXPECT_EQ(root["warmup"].toInt(), 1);
    const QJsonObject machine = root["machine"].toObject();
    EXPECT_FALSE(machine["cpu"].toString().isEmpty());
    EXPECT_GE(machine["cores"].toInt(), 1);
    EXPECT_FALSE(machine["caches"].toString().isEmpty());
    EXPECT_TRUE(QRegularExpression(R"(^\d+\.\d+ \d+\.\d+ \d+\.\d+$)")
                    .match(machine["load"].toString()).hasMatch())
        << machine["load"].toString().toStdString();
    EXPECT_FALSE(root["compiler"].toString().isEmpty());
    EXPECT_FALSE(root["build_type"].toString().isEmpty());
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")
                    .match(root["date"].toString()).hasMatch());

    // A multiset keeps repeated rows, so a combination reported twice fails the final comparison,
    // where a set would hide it.
    std::multiset<std::string> seen;
    for (const QJsonValue& v : root["results"].toArray()) {
        const QJsonObject o = v.toObject();
        seen.insert(o["contender"].toString().toStdString() + " " +
                    o["layout"].toString().toStdString() + " " +
                    o["element"].toString().toStdString());
        EXPECT_LE(o["min_ms"].toDouble(), o["mean_ms"].toDouble());
        EXPECT_LE(o["mean_ms"].toDouble(), o["max_ms"].toDouble());
        EXPECT_GE(o["stddev_ms"].toDouble(), 0);
        // A standard deviation cannot exceed the range, whether the divisor is n or n - 1. For
        // times 1, 1 and 4 the range is 3 and the deviation about 1.41 or 1.73.
        EXPECT_LE(o["stddev_ms"].toDouble(), o["max_ms"].toDouble() - o["min_ms"].toDouble());
        // The expected count comes from one set of values for all layouts and elements, so turning
        // a value into another element type must preserve which values are smaller and which are
        // equal.
        EXPECT_EQ(static_cast<uint64_t>(o["comparisons"].toInteger()),
                  ComparisonsOf(o["contender"].toString().toStdString(), "reversed", 200, false));
    }
    // Two layouts times seven elements for vector-relink, plus two int32 rows for engine. Asking
    // for engine with all elements is accepted because int32 is among them; its other combinations
    // are left out of the results.
    const std::multiset<std::string> expected = {
        "engine ordered int32",          "engine scattered int32",
        "vector-relink ordered int32",   "vector-relink scattered int32",
        "vector-relink ordered record64", "vector-relink scattered record64",
        "vector-relink ordered string16", "vector-relink scattered string16",
        "vector-relink ordered int64",    "vector-relink scattered int64",
        "vector-relink ordered double",   "vector-relink scattered double",
        "vector-relink ordered pair",     "vector-relink scattered pair",
        "vector-relink ordered string48", "vector-relink scattered string48"};
    EXPECT_EQ(seen, expected);
}

// Times in the unit that suits each, and a closing line for each block.
TEST(BenchReportTest, TableUnitsAndSummary) {
    // Nanoseconds appear as whole numbers and larger units with three significant digits. The edge
    // case is 0.9997 ms: as 999.7 µs it would round to 1000, so it moves up to "1.00 ms". Seconds
    // are the largest unit shown, as 73.0 s demonstrates.
    const struct {
        double ms;
        const char* shown;
    } units[] = {{0.000000812, "1 ns"},  {0.000812, "812 ns"}, {0.0034149, "3.41 µs"},
                 {0.9997, "1.00 ms"},    {38.24, "38.2 ms"},   {383.26, "383 ms"},
                 {1250, "1.25 s"},       {73000, "73.0 s"},    {0, "0 ns"}};
    for (const auto& u : units) EXPECT_EQ(bench::FormatDuration(u.ms), u.shown) << u.ms;

    const Ran r = RunCli({"bench", "--count", "3000", "--repeat", "3", "--contenders",
                          "power,std-sort"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Which contender wins depends on the machine, so both endings are allowed. The summary uses
    // display names such as power_sort, while the table rows use the option names such as power.
    EXPECT_TRUE(QRegularExpression(
                    "\\n(power_sort|std::sort vector) \\d+\\.\\d\\d x faster than std::list::sort\\n|"
                    "\\nstd::list::sort fastest\\n")
                    .match(QString::fromStdString(r.out)).hasMatch())
        << r.out;
    EXPECT_TRUE(QRegularExpression("\\npower +\\d+(\\.\\d+)? (ns|µs|ms|s) +\\d")
                    .match(QString::fromStdString(r.out)).hasMatch())
        << r.out;
    // The block heading spells out the defaults for direction, layout and element, none of which
    // were passed.
    EXPECT_NE(r.out.find("3000 values, ascending, ordered, int32"), std::string::npos) << r.out;
    for (const std::string line : {"GCC ", "cores; "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

// -o: the report in the file, nothing on standard output.
TEST(BenchOutputTest, OutputFileTakesTheReport) {
    // The file name is appended directly, relying on TempDir() ending in a separator.
    const std::string path = ::testing::TempDir() + "tessik_bench_report.csv";
    const Ran r = RunCli({"bench", "--count", "50", "--repeat", "1", "--contenders", "power",
                          "--format", "csv", "-o", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream in(path);
    std::string header, row, more;
    std::getline(in, header);
    std::getline(in, row);
    EXPECT_EQ(header.rfind("shape,n,direction,contender,", 0), 0u) << header;
    EXPECT_EQ(row.rfind("random,50,ascending,power,", 0), 0u) << row;
    // A third line must not exist: the file holds the header and one row. The baseline used for
    // the ratio must not add a row of its own.
    EXPECT_FALSE(std::getline(in, more)) << "one contender asked for";
    std::remove(path.c_str());
}

TEST(BenchGuardTest, RefusesSizesThatCannotFit) {
    // Replaces the memory source with one reporting 1 MB, so the result does not depend on the
    // machine. The previous source is kept because the replacement outlives this test's scope.
    const auto previous = SetAvailableMemorySource([] { return std::optional<uint64_t>(1 << 20); });
    // 100 values would fit, but 2000000 int32 values take 8000000 bytes by themselves. One size
    // too large refuses the whole command before any result is printed, as the empty output below
    // confirms.
    Ran r = RunCli({"bench", "--sizes", "100,2000000"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tessik bench: not enough memory for 2000000 values: about ", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find(" MB needed, 1 MB available\n"), std::string::npos) << r.err;
    // The engine-only run must pass through the same guard.
    r = RunCli({"bench", "--engine-only", "--count", "2000000"});
    EXPECT_EQ(r.status, 2);
    // A size that fits runs.
    r = RunCli({"bench", "--count", "1000", "--repeat", "1", "--contenders", "engine"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Puts the earlier source back; otherwise later tests in this process would still see 1 MB.
    SetAvailableMemorySource(previous);
}

TEST(BenchOutputTest, AFailedWriteSaysSo) {
    // On Linux each write to /dev/full fails with "no space left". Where the device is absent or
    // not writable, the failure cannot be produced this way, so the test is skipped.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (const char* format : {"table", "csv", "json"}) {
        // The report is small enough to sit in a stream buffer, so the error may surface only when
        // the output is flushed. Each format is tried so that none of them can exit with 0 after
        // losing its report.
        const Ran r = RunCli({"bench", "--count", "10", "--repeat", "1", "--format", format}, "",
                             "/dev/full");
        // A failure while writing gives 1, unlike the 2 used for refused arguments and for too
        // little memory.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tessik bench: cannot write the output: No space left on device\n");
    }
}

}  // namespace
}  // namespace tessik::cli
