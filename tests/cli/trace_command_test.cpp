/*
 * Runs the trace command in-process and checks its JSON by using it, not by comparing text.
 * TraceFromJson turns standard output back into a Trace, whose settings and values are held
 * against the case, and TraceReplay then plays its events to the end to compare order and
 * counters. A second test covers refused options and the help text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliRun.h"
#include "shapes/Shapes.h"
#include "trace/Replay.h"
#include "trace/TraceJson.h"

namespace {

using tessik::cli::test::RunCli;
using namespace tessik;

TEST(TraceCommand, WritesJsonThatParsesAndReplaysToTheSortedValues) {
    struct Case {
        std::vector<std::string> args;
        Shape shape;
        int n;
        TraceSort sort;
        std::uint32_t seed;
        bool descending;
    };
    // The bare command's row states the defaults: random shape, 64 values, the Tessik sort, seed
    // 1, ascending. The last row gives no seed either, so it expects 1 again.
    const Case cases[] = {
        {{"trace"}, Shape::Random, 64, TraceSort::Tessik, 1, false},
        {{"trace", "--shape", "shrinking-runs", "-n", "100", "--sort", "power", "--seed", "9", "-r"},
         Shape::ShrinkingRuns, 100, TraceSort::Power, 9, true},
        {{"trace", "--shape=sawtooth", "--count=30", "--sort=stable", "--descending"}, Shape::Sawtooth, 30,
         TraceSort::Stable, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        const auto ran = RunCli(c.args);
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        const Trace trace = TraceFromJson(ran.out);
        EXPECT_EQ(trace.values, MakeValues(c.shape, c.n, c.seed, 1000));
        EXPECT_EQ(trace.sort, c.sort);
        EXPECT_EQ(trace.descending, c.descending);
        EXPECT_EQ(trace.shape, ShapeName(c.shape));
        EXPECT_EQ(trace.seed, c.seed);

        TraceReplay replay(trace);
        // This position lies after the last event, so the order and counters below are those of
        // the finished sort. The counters must equal the totals stored in the trace.
        replay.SeekTo(replay.EventCount());
        std::vector<std::int32_t> sorted = trace.values;
        if (c.descending) std::ranges::sort(sorted, std::greater<>{});
        else std::ranges::sort(sorted);
        EXPECT_EQ(replay.OrderedValues(), sorted);
        EXPECT_EQ(replay.Counters().comparisons, trace.stats.comparisons);
        EXPECT_EQ(replay.Counters().moves, trace.stats.moves);
        EXPECT_EQ(replay.Counters().runs, trace.stats.runs);
    }
}

TEST(TraceCommand, RefusesBadOptionsWithExitStatus2) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"trace", "--shape", "zigzag"}, "invalid value for --shape: 'zigzag'"},
        {{"trace", "-n", "0"}, "invalid value for -n: '0'"},
        {{"trace", "--sort", "quick"}, "invalid value for --sort: 'quick'"},
        {{"trace", "file.txt"}, "tessik trace:"},
        {{"trace", "--bogus"}, "tessik trace:"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.back());
        const auto ran = RunCli(args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, "");
        // Only part of the message is looked for, so its wording may go on after the quoted value.
        EXPECT_NE(ran.err.find(message), std::string::npos) << ran.err;
    }
    const auto help = RunCli({"trace", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tessik trace"), std::string::npos);
}

}  // namespace
