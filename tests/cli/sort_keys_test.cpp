// tessik sort's orders and keys on the cases where sort users meet them:
// each case the order GNU sort gives with LC_ALL=C (the differential test
// compares many more against GNU sort itself).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRun.h"
#include "cli/SortKeys.h"

namespace tessik::cli {
namespace {

using test::Ran;
using test::RunCli;

// Each order's comparison, and the cached number never contradicting it.
TEST(SortKeysTest, NumbersCompareAsGnuSortComparesThem) {
    struct Case {
        KeyOrder order;
        const char* a;
        const char* b;
        int expected;
    };
    // Past the digit counts the cached number tells apart.
    static const std::string kNines399(399, '9'), kOne400 = "1" + std::string(399, '0');
    const Case cases[] = {
        {KeyOrder::Numeric, "-0", "0", 0},
        {KeyOrder::Numeric, "007", "7", 0},
        {KeyOrder::Numeric, "+5", "0", 0},  // no '+' for -n
        {KeyOrder::Numeric, " \t3", "3", 0},
        {KeyOrder::Numeric, "1,5", "1", 0},  // no thousands separator in the C locale
        {KeyOrder::Numeric, "1\x80" "000", "1000", 0},  // but the byte GNU sort takes for one
        {KeyOrder::Numeric, "1.50", "1.5", 0},
        {KeyOrder::Numeric, "-.5", "-0.4", -1},
        {KeyOrder::Numeric, "12345678901234567890", "12345678901234567891", -1},
        {KeyOrder::Numeric, "1234567890123", "999999999999", 1},  // 13 digits against 12
        {KeyOrder::Numeric, "99999999999999999", "100000000000000000", -1},
        {KeyOrder::Numeric, "1234567890123456", "1234567890123456.5", -1},
        {KeyOrder::Numeric, "1234567890123456", "1234567890123457", -1},
        {KeyOrder::Numeric, "-12345678901234567", "-12345678901234568", 1},
        {KeyOrder::Numeric, "00012345678901234567", "1234567890123456\x80" "7", 0},
        {KeyOrder::Numeric, kNines399.c_str(), kOne400.c_str(), -1},
        {KeyOrder::Numeric, kOne400.c_str(), "-1", 1},
        {KeyOrder::Numeric, "1.0000001", "1.0000002", -1},
        {KeyOrder::Numeric, "-1.0000001", "-1.0000002", 1},
        {KeyOrder::Numeric, "x", "-1", 1},
        {KeyOrder::Human, "2K", "1000", 1},
        {KeyOrder::Human, "1k", "1K", 0},
        {KeyOrder::Human, "-1K", "-2", -1},
        {KeyOrder::Human, "0K", "1", -1},  // a zero has no unit
        {KeyOrder::Human, "1.5G", "1500M", 1},
        {KeyOrder::General, "1e3", "999", 1},
        {KeyOrder::General, "0x10", "15", 1},
        {KeyOrder::General, "x", "nan", -1},
        {KeyOrder::General, "nan", "-inf", -1},
        {KeyOrder::General, "-inf", "-1e308", -1},
        {KeyOrder::General, "inf", "1e308", 1},
        {KeyOrder::General, "-0", "0", 0},
        {KeyOrder::General, "+1", "1.0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        LineOrder order;
        SortKey key;
        key.order = c.order;
        order.keys = {key};
        const int d = order.CompareKeys(c.a, c.b);
        EXPECT_EQ((d > 0) - (d < 0), c.expected);
        const auto cached = [&](std::string_view s) {
            return c.order == KeyOrder::Numeric ? CachedNumeric(s)
                   : c.order == KeyOrder::Human ? CachedHuman(s)
                                                : CachedGeneral(s);
        };
        if (c.expected < 0) {
            EXPECT_LE(cached(c.a), cached(c.b));
        }
        if (c.expected > 0) {
            EXPECT_GE(cached(c.a), cached(c.b));
        }
        // -n's and -h's even numbers are exact: equal ones are equal keys.
        if (c.expected != 0 && c.order != KeyOrder::General && cached(c.a) == cached(c.b)) {
            EXPECT_NE(cached(c.a) % 2, 0);
        }
    }
}

TEST(SortKeysTest, FieldsAndCharactersAsGnuSortCutsThem) {
    struct Case {
        const char* keyArg;
        int separator;
        const char* line;
        const char* key;
    };
    const Case cases[] = {
        {"2", -1, "a  b c", "  b c"},  // without -t a field keeps the blanks before it
        {"2,2", -1, "a  b c", "  b"},
        {"2b,2", -1, "a  b c", "b"},
        {"1.2,1.3", -1, "abcd e", "bc"},
        {"2.2b,2.3b", -1, "a  bcd", "cd"},  // -b before the characters are counted
        {"2.2b,2.3", -1, "a  bcd", ""},     // the end's characters count the blanks
        {"2,2", ',', "a,,c", ""},
        {"2,3", ',', "a,b,c,d", "b,c"},
        {"3", ',', "a,b", ""},
        {"2.5,2", ',', "a,bc,d", ""},
        {"1,1.0", ':', "ab:c", "ab"},
        {"2,1", ',', "a,b", ""},  // ends before it starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyArg) + " on '" + c.line + "'");
        SortKey key;
        ASSERT_EQ(ParseKey(c.keyArg, key), "");
        LineOrder order;
        order.separator = c.separator;
        EXPECT_EQ(order.KeyOf(c.line, key), std::string_view(c.key));
    }
}

// What du -sh, CSV files and repeated ids give, through the command.
TEST(SortKeysTest, CommandsSortUsersRun) {
    struct Case {
        std::vector<std::string> args;
        const char* input;
        const char* out;
    };
    const Case cases[] = {
        {{"-h"}, "1.5G\tb\n12K\ta\n512\tc\n3M\td\n", "512\tc\n12K\ta\n3M\td\n1.5G\tb\n"},
        {{"-rh"}, "1K\n2M\n", "2M\n1K\n"},
        {{"-t,", "-k3,3n"}, "a,x,10\nb,y,9\nc,z,-1\n", "c,z,-1\nb,y,9\na,x,10\n"},
        {{"-t,", "-k2,2", "-k3,3nr"}, "a,x,1\nb,x,3\nc,w,2\n", "c,w,2\nb,x,3\na,x,1\n"},
        {{"-k2,2nr", "-k1,1"}, "b 1\na 1\nc 2\n", "c 2\na 1\nb 1\n"},
        {{"-un"}, "2\n02\n1\n2.0\n", "1\n2\n"},
        {{"-u", "-k2,2"}, "b x\na x\nc y\n", "b x\nc y\n"},  // the first of each key, in input order
        {{"-s", "-k2,2"}, "b x\na x\n", "b x\na x\n"},
        {{"-k2,2"}, "b x\na x\n", "a x\nb x\n"},  // the whole line decides ties
        {{"-g"}, "1e3\nnan\n-inf\nx\n5\n", "x\nnan\n-inf\n5\n1e3\n"},
        {{"-n"}, "10\n9\n-\n", "-\n9\n10\n"},
        {{"-b", "-k2,2"}, "a   c\nb b\n", "b b\na   c\n"},
        {{}, "b\nB\na\n\xc3\xa9\n", "B\na\nb\n\xc3\xa9\n"},  // bytes, whatever the locale
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"sort"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.size() > 1 ? args[1] : "plain");
        const Ran r = RunCli(args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // NUL ends a line with -z; a newline is then a blank inside one.
    const Ran z = RunCli({"sort", "-z", "-n"}, std::string("10\0" "9\0" "\n1", 8));
    EXPECT_EQ(z.out, std::string("\n1\0" "9\0" "10\0", 8));
}

TEST(SortKeysTest, OptionsAsGnuSortTakesThemAndMistakesRefused) {
    const std::string in = "b\na\n";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--rev"}, {"--reverse"}, {"--numeric"}, {"-S", "10M"}, {"--buffer-size=50%"},
             {"--parallel=4"}, {"-T", "/tmp"}, {"--batch-size=16"}, {"--sort=numeric"},
             {"-r", "--stable"}, {"--key", "1,1r"}}) {
        std::vector<std::string> a = {"sort"};
        a.insert(a.end(), args.begin(), args.end());
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(RunCli(a, in).status, 0) << RunCli(a, in).err;
    }
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{"-cC"}, "tessik sort: options '-cC' are incompatible"},
        {{"-ng"}, "tessik sort: options '-gn' are incompatible"},
        {{"-k1,1hn"}, "tessik sort: options '-hn' are incompatible"},
        {{"-k0"}, "tessik sort: field number is zero: invalid field specification '0'"},
        {{"-k1.0"}, "tessik sort: character offset is zero: invalid field specification '1.0'"},
        {{"-k1x"}, "tessik sort: stray character in field spec: invalid field specification '1x'"},
        {{"-k1f"}, "tessik sort: the ordering flag 'f' is not supported"},
        {{"-t", "ab"}, "tessik sort: multi-character tab 'ab'"},
        {{"-t,", "-t:"}, "tessik sort: incompatible tabs"},
        {{"-S", "1x"}, "tessik sort: invalid value for -S: '1x' (expected a size such as 512M, 2G or 50%)"},
        {{"--parallel=0"}, "tessik sort: invalid value for --parallel: '0' (expected 1 to 9223372036854775807)"},
        {{"--parallel=x"}, "tessik sort: invalid value for --parallel: 'x' (expected 1 to 9223372036854775807)"},
        {{"-M"}, "tessik sort: option -M is not supported"},
        {{"--random-sort"}, "tessik sort: option --random-sort is not supported"},
        {{"--debug"}, "tessik sort: option --debug is not supported"},
        {{"--sort=month"}, "tessik sort: --sort=month is not supported"},
        {{"--s"}, "tessik sort: option '--s' is ambiguous; possibilities: '--sort' '--stable' '--stats'"},
        {{"-a", "tessik", "-s"}, "tessik sort: -a tessik is not stable: it does not go with -s or -u"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = {"sort"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.line);
        const Ran r = RunCli(a, in);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(c.line) + "\n");
    }
    // -h sorts sizes; help is --help only.
    EXPECT_EQ(RunCli({"sort", "-h"}, "2K\n1\n").out, "1\n2K\n");
    EXPECT_EQ(RunCli({"sort", "--help"}).out.rfind("Usage: tessik sort", 0), 0u);
}

}  // namespace
}  // namespace tessik::cli
