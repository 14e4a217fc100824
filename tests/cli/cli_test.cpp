// The tessik command line, run in-process: sorting, statistics, bad input,
// options and the bench command's figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "CliRun.h"
#include "ValueLists.h"
#include "cli/BenchOptions.h"
#include "cli/Cli.h"

namespace tessik::cli {
namespace {

using test::Ran;
using test::TempFile;

// Standard input is empty unless a test passes some, so a command that reads it ends at once
// instead of waiting.
Ran runCli(const std::vector<std::string>& args, const std::string& input = "") {
    return test::RunCli(args, input);
}

// "<digits>.<three digits>" at the start of s; returns its length, 0 if none.
size_t fixedNumberAt(std::string_view s) {
    // On "12.345\n" the digit loop stops at i = 2, the dot and three digits fit, and the result is
    // 6. Scientific notation such as 1e-05 gives 0. A fourth decimal is not looked at here, so
    // callers check what follows the returned length.
    size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == 0 || i + 4 > s.size() || s[i] != '.') return 0;
    for (size_t k = i + 1; k <= i + 3; ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return 0;
    return i + 4;
}

// The stats lines, with the measured milliseconds in fixed notation.
bool statsAre(const std::string& err, const std::string& countLines) {
    const std::string head = countLines + "milliseconds: ";
    if (err.rfind(head, 0) != 0) return false;
    // The view points into err without copying. For a tail of "0.012\n" the number takes 5
    // characters and the line feed must be all that is left.
    const std::string_view rest = std::string_view(err).substr(head.size());
    const size_t n = fixedNumberAt(rest);
    return n > 0 && rest.substr(n) == "\n";
}

// The bench table's row of a contender, without its line end.
std::string rowOf(const std::string& out, const std::string& name) {
    const size_t at = out.find("\n" + name + " ");
    if (at == std::string::npos) return {};
    // When the row is the last text without a line feed, find gives npos and substr clamps the
    // huge length to the end of the string.
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// "<spaces><number> <unit>" at the start of s; returns its length, 0 if none.
size_t timeAt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    const size_t digits = i;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    if (i == digits || i >= s.size() || s[i] != ' ') return 0;
    // The length is in bytes, and µ takes two in UTF-8: "  3.41 µs" is 2 spaces, 4 for the number,
    // 1 space and 3 for the unit, so 10.
    for (std::string_view unit : {"ns", "µs", "ms", "s"})
        if (s.substr(i + 1, unit.size()) == unit) return i + 1 + unit.size();
    return 0;
}

// The ratio column of a bench row: the fixed number before the two counts.
double ratioIn(const std::string& row) {
    // Works from the right, because the columns on the left hold times with a space before their
    // unit. In "engine 1 ms 0.750 123 45" the loop steps over 45 and 123 and leaves end at the
    // space in 17; stop is then 16, start is 12, and the field is 0.750. Both count columns must
    // be filled for this to land on the ratio.
    size_t end = row.size();
    for (int field = 0; field < 2; ++field) {
        end = row.find_last_not_of(' ', end - 1);
        end = row.find_last_of(' ', end);
    }
    const size_t stop = row.find_last_not_of(' ', end);
    const size_t start = row.find_last_of(' ', stop) + 1;
    const std::string_view number = std::string_view(row).substr(start, stop + 1 - start);
    // The number has to fill the whole field; anything else gives -1, which fails the callers'
    // checks for a positive ratio.
    return fixedNumberAt(number) == number.size() ? std::stod(std::string(number)) : -1;
}

TEST(CliSortTest, SortsLinesAndWritesThemBackAsTheyAre) {
    const std::string input = " 3\n-1\n007\n+5\n-0\n2147483648\n";
    Ran r = runCli({"sort", "-n"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-1\n+5\n-0\n 3\n007\n2147483648\n");
    EXPECT_EQ(r.err, "");

    r = runCli({"sort", "-n", "--descending", "-"}, input);
    EXPECT_EQ(r.out, "2147483648\n007\n 3\n-0\n+5\n-1\n");

    TempFile file("10\n9\n8");
    r = runCli({"sort", file.path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "10\n8\n9\n");
}

TEST(CliSortTest, StatsGoToStandardError) {
    Ran r = runCli({"sort", "-n", "-a", "engine", "--stats"}, "1\n3\n2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\n2\n3\n");
    EXPECT_TRUE(statsAre(r.err, "comparisons: 4\nmoves: 1\ndata count: 100\n")) << r.err;

    r = runCli({"sort", "-n", "-a", "engine", "--stats"}, "");  // no values: nothing to sort, no pool
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(statsAre(r.err, "comparisons: 0\nmoves: 0\ndata count: 0\n")) << r.err;
}

// The default sort is fast; where -S leaves its array (16 bytes a line for
// numbers, 32 for text) no room, power sorts in place, and --stats says so
// first, over power's own counts. A named -a fast is never swapped.
TEST(CliSortTest, StatsSayWhenTooSmallABufferMadePowerSort) {
    std::string input;
    for (int i = 100; i >= 1; --i) input += std::to_string(i * 37 % 101) + "\n";
    // The counts of the same sort with -a power, up to its milliseconds.
    const auto powerCounts = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"-a", "power"});
        const Ran r = runCli(args, input);
        return std::pair{r.out, r.err.substr(0, r.err.find("milliseconds: "))};
    };
    struct Case {
        std::vector<std::string> args;
        std::string first;  // the stats' first line
    };
    const Case cases[] = {
        {{"sort", "-n", "--stats", "-S", "1K"},
         "sort: power, in place (fast's array needs 1600 bytes, more than -S gives: 1024)\n"},
        {{"sort", "-n", "--stats", "-S", "1599b"},
         "sort: power, in place (fast's array needs 1600 bytes, more than -S gives: 1599)\n"},
        {{"sort", "--stats", "-S", "2K"},  // text: a longer entry
         "sort: power, in place (fast's array needs 3200 bytes, more than -S gives: 2048)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const auto [out, counts] = powerCounts(c.args);
        ASSERT_EQ(counts.rfind("comparisons: ", 0), 0u) << counts;
        const Ran r = runCli(c.args, input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, out);
        EXPECT_TRUE(statsAre(r.err, c.first + counts)) << r.err;
    }
    // Room enough, or fast asked for by name: fast, and no such line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sort", "-n", "--stats", "-S", "1600b"},
          std::vector<std::string>{"sort", "-n", "--stats", "-S", "1K", "-a", "fast"}}) {
        const Ran r = runCli(args, input);
        EXPECT_EQ(r.out, powerCounts({"sort", "-n"}).first);
        EXPECT_EQ(r.err.rfind("comparisons: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("moves"), std::string::npos) << r.err;  // fast counts comparisons only
    }
}

// The engine sorts boxed 32-bit integers: a line that is not one as tessik
// writes it is refused with its source, line and text.
TEST(CliSortTest, TheEngineRefusesALineThatIsNoIntegerOnOneLine) {
    struct Case {
        const char* input;
        const char* message;
    };
    const std::string what = ": not a 32-bit integer as -a engine takes one: '";
    const Case cases[] = {
        {"1\n2\nx4\n", "tessik: -:3"},
        {"2147483648\n", "tessik: -:1"},
        {"1\n-2147483649", "tessik: -:2"},
        {"1.5\n", "tessik: -:1"},
        {"007\n", "tessik: -:1"},
        {"-0\n", "tessik: -:1"},
        {"+5\n", "tessik: -:1"},
        {"1 2\n", "tessik: -:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Ran r = runCli({"sort", "-n", "-a", "engine"}, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        std::string line = c.input;
        line = line.substr(0, line.find('\n'));
        if (std::string(c.message) != "tessik: -:1") {
            line = c.input;
            line = line.substr(line.rfind('\n', line.size() - 2) + 1);
            if (!line.empty() && line.back() == '\n') line.pop_back();
        }
        EXPECT_EQ(r.err, std::string(c.message) + what + line + "'\n");
    }
    // A runaway line is cut short so the message stays one line.
    const Ran r = runCli({"sort", "-n", "-a", "engine"}, std::string(10000, 'z'));
    EXPECT_EQ(r.err, "tessik: -:1" + what + std::string(40, 'z') + "...'\n");
    const Ran o = runCli({"sort", "-a", "engine"}, "1\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("it needs -n"), std::string::npos) << o.err;
}

TEST(CliSortTest, UnreadableFileNamesTheFile) {
    Ran r = runCli({"sort", "/nonexistent/numbers.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tessik: cannot read '/nonexistent/numbers.txt': No such file or directory\n");

    // Here the failure comes from reading, so checking the open alone would miss it. The system's
    // reason is left out of the comparison.
    r = runCli({"sort", "/tmp"});  // a directory opens but does not read
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tessik: cannot read '/tmp': ", 0), 0u) << r.err;
}

TEST(CliOptionsTest, MistakesExitWithStatus2AndSayWhat) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // A missing command prints the usage text as an error with status 2, unlike --help, which
    // prints it to standard output with status 0. The argument after --count is taken as its value
    // even if it starts with a dash, so -1 is an invalid value and not an unknown option.
    // 4294967296 is one above the largest range.
    const Case cases[] = {
        {{}, "Usage: tessik <command>"},
        {{"frobnicate"}, "tessik: unknown command 'frobnicate'"},
        {{"sort", "--bogus"}, "tessik sort: unknown option '--bogus'"},
        {{"sort", "-o"}, "tessik sort: option -o needs a value"},
        {{"bench", "--fast"}, "tessik bench: unknown option '--fast'"},
        {{"bench", "extra"}, "tessik bench: unexpected argument 'extra'"},
        {{"bench", "--count"}, "tessik bench: option --count needs a value"},
        {{"bench", "--count", "-1"}, "tessik bench: invalid value for --count: '-1'"},
        {{"bench", "--count=12x"}, "tessik bench: invalid value for --count: '12x'"},
        {{"bench", "--repeat", "0"}, "tessik bench: invalid value for --repeat: '0'"},
        {{"bench", "--range", "4294967296"}, "tessik bench: invalid value for --range"},
        {{"bench", "--seed", ""}, "tessik bench: invalid value for --seed: ''"},
        // Sizes below 1 and an empty range of values.
        {{"bench", "--count", "0"},
         "tessik bench: invalid value for --count: '0' (expected 1 to 2147483647)"},
        {{"bench", "--sizes", "10,0"},
         "tessik bench: invalid value for --sizes: '0' (expected 1 to 2147483647)"},
        {{"bench", "--range=0"},
         "tessik bench: invalid value for --range: '0' (expected 1 to 4294967295)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Ran r = runCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(CliOptionsTest, HelpEverywhere) {
    // The last case asks for help after a valid option, and must print it without running the
    // bench.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"sort", "--help"}, {"bench", "--help"}, {"bench", "--count", "5", "-h"}}) {
        const Ran r = runCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage: tessik", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliOptionsTest, BenchOptionValues) {
    const BenchOptions d = ParseBenchOptions({});
    EXPECT_EQ(d.count, 1000000);
    EXPECT_EQ(d.range, 10000000u);
    EXPECT_EQ(d.seed, kDefaultSeed);
    EXPECT_EQ(d.repeat, 3);
    EXPECT_FALSE(d.descending);
    // These sit on the limits: 1 is the smallest count and 4294967295 the largest range. A seed of
    // 0 is valid, although 0 is refused for the count, the range and the repeats.
    const BenchOptions o = ParseBenchOptions(
        {"--count=1", "--range", "4294967295", "--seed", "0", "--repeat=2", "--descending"});
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(o.range, 4294967295u);
    EXPECT_EQ(o.seed, 0u);
    EXPECT_EQ(o.repeat, 2);
    EXPECT_TRUE(o.descending);
}

// The figures the bench prints are the engine's own on the generated values.
TEST(CliBenchTest, ReportsTheEnginesCountsAndTheThreeTimes) {
    for (bool descending : {false, true}) {
        std::vector<std::string> args = {"bench", "--count", "3000", "--range", "500",
                                         "--seed",  "7",     "--repeat", "3"};
        if (descending) args.push_back("--descending");
        const Ran r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;

        // Seed, count and range must repeat the arguments above, in this function's own order. Its
        // last parameter is true for ascending, hence the negation.
        const tessik::testing::SortRun engine =
            tessik::testing::SortWithEngine(tessik::testing::DrawValues(7, 3000, 500), !descending);

        EXPECT_NE(r.out.find("comparisons: " + std::to_string(engine.comparisons) + "\n"),
                  std::string::npos) << r.out;
        EXPECT_NE(r.out.find("moves: " + std::to_string(engine.moves) + "\n"),
                  std::string::npos) << r.out;
        EXPECT_NE(r.out.find("data count: 100\n"), std::string::npos);
        // The engine's row: its median with a unit, then (after the mean, σ,
        // minimum and maximum) its ratio to std::list::sort.
        const std::string engineRow = rowOf(r.out, "engine");
        EXPECT_GT(timeAt(engineRow.substr(std::string("engine").size())), 0u) << r.out;
        EXPECT_GT(ratioIn(engineRow), 0.0) << engineRow;
        // The baseline is compared with itself, so its printed ratio reads back as exactly 1.
        EXPECT_EQ(ratioIn(rowOf(r.out, "std-list")), 1.0) << r.out;
        EXPECT_GT(ratioIn(rowOf(r.out, "vector-relink")), 0.0) << r.out;
    }
    const Ran e = runCli({"bench", "--count", "100", "--repeat", "1", "--engine-only"});
    EXPECT_EQ(e.status, 0);
    EXPECT_NE(e.out.find("data count: 100\n"), std::string::npos);
    // With --engine-only no other sort may appear, not even as the baseline for a ratio.
    EXPECT_EQ(e.out.find("std::list"), std::string::npos);
}

}  // namespace
}  // namespace tessik::cli
