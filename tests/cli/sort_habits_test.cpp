// tessik sort beside GNU sort: -u, -c, -C and -m give the same exit statuses,
// messages and output as `sort -n` on the same files (GNU sort is run here);
// the sorts of -a; and -o onto an input that a failure must not damage.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "CliRun.h"
#include "cli/FaultPoints.h"
#include "cli/SortAlgorithms.h"

namespace tessik::cli {
namespace {

using test::Ran;
using test::RunCli;

// A fresh directory of small files, removed with what is in it.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/tessik_sort_habits_XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string Write(const std::string& name, const std::string& content) const {
        std::ofstream(path + "/" + name, std::ios::binary) << content;
        return path + "/" + name;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        DIR* d = opendir(path.c_str());
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }
    std::string path;
};

TEST(SortHabitsTest, AsGnuSortDoes) {
    if (std::system("sort --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no GNU sort";
    TempDir dir;
    const std::string up = dir.Write("up", "1\n2\n2\n5\n"), up2 = dir.Write("up2", "0\n2\n9\n");
    const std::string down = dir.Write("down", "5\n2\n1\n"), down2 = dir.Write("down2", "7\n2\n");
    const std::string bad = dir.Write("bad", "1\n3\n2\n4\n"), empty = dir.Write("empty", "");
    const std::string out = dir.path + "/out";
    struct Case {
        std::vector<std::string> args;  // after "sort"; GNU sort gets -n in front
        const char* ourPrefix;          // in place of GNU's "sort: "
        bool sameMessage;
    };
    const Case cases[] = {
        {{"-c", up}, "", true},
        {{"-c", empty}, "", true},
        {{"-c", bad}, "tessik: ", true},
        {{"--check", bad}, "tessik: ", true},
        {{"-C", bad}, "", true},
        {{"-cu", up}, "tessik: ", true},
        {{"-Cu", up}, "", true},
        {{"-c", "-u", up2}, "", true},
        {{"-cr", down}, "", true},
        {{"-cr", up}, "tessik: ", true},
        {{"-cm", bad}, "tessik: ", true},
        {{"-c", up, down}, "tessik sort: ", true},
        {{"-c", "-o", out, up}, "", false},
        {{"-u", bad, up, down}, "", true},
        {{"--unique", "-r", bad, up}, "", true},
        {{"-m", up, up2, empty}, "", true},
        {{"--merge", "-u", up, up2}, "", true},
        {{"-mr", down, down2}, "", true},
        {{"-rmu", down, down2, down}, "", true},
    };
    for (const Case& c : cases) {
        std::string shell = "LC_ALL=C sort -n";
        for (const std::string& a : c.args) shell += " '" + a + "'";
        SCOPED_TRACE(shell);
        const int gnu = std::system((shell + " >" + dir.path + "/gnu.out 2>" + dir.path +
                                     "/gnu.err").c_str());
        ASSERT_TRUE(WIFEXITED(gnu));
        std::string gnuErr = dir.Read("gnu.err");
        if (gnuErr.rfind("sort: ", 0) == 0) gnuErr = c.ourPrefix + gnuErr.substr(6);

        std::vector<std::string> args = {"sort"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran r = RunCli(args);
        EXPECT_EQ(r.status, WEXITSTATUS(gnu));
        EXPECT_EQ(r.out, dir.Read("gnu.out"));
        if (c.sameMessage) EXPECT_EQ(r.err, gnuErr);
        else EXPECT_EQ(r.err.empty(), gnuErr.empty()) << r.err << gnuErr;
    }
}

// Where GNU sort writes out of order and says nothing, -m refuses an input
// out of order before it writes anything.
TEST(SortHabitsTest, MergeRefusesAnInputOutOfOrder) {
    TempDir dir;
    const std::string up = dir.Write("up", "1\n4\n"), bad = dir.Write("bad", "1\n3\n2\n");
    const std::string out = dir.Write("out", "old\n");
    const Ran r = RunCli({"sort", "-m", "-o", out, up, bad});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tessik: " + bad + ":3: disorder: 2 (-m merges inputs sorted already)\n");
    EXPECT_EQ(dir.Read("out"), "old\n");
    // Descending inputs are in order for -r only.
    EXPECT_EQ(RunCli({"sort", "-m", dir.Write("down", "3\n1\n")}).status, 2);
}

// The runs the Tessik rule handles worst: ascending runs of lengths
// k, k-1, ..., 2, each below the one before.
std::string ShrinkingRuns(int k) {
    std::string text;
    int base = 1000000;
    for (int length = k; length >= 2; --length) {
        base -= length;
        for (int i = 0; i < length; ++i) text += std::to_string(base + i) + "\n";
    }
    return text;
}

int64_t ComparisonsIn(const std::string& err) {
    return std::stoll(err.substr(err.find("comparisons: ") + 13));
}

// Every sort of -a sorts alike; the Tessik rule's bad case costs what the
// help says (about k^3/6 comparisons) and power does not have it.
TEST(SortAlgorithmsTest, EverySortAgreesAndTheBadCaseIsAsDocumented) {
    const std::string input = "5\n-3\n9\n9\n0\n2147483647\n-2147483648\n7\n5\n1\n1\n8\n";
    const Ran expected = RunCli({"sort", "-nr"}, input);
    for (const SortAlgorithm& a : SortAlgorithms()) {
        SCOPED_TRACE(std::string(a.name));
        const Ran r = RunCli({"sort", "-nr", "--algorithm", std::string(a.name)}, input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected.out);
        if (a.id != program::SortId::Tessik)  // not stable, so not with -u
            EXPECT_EQ(RunCli({"sort", "-nua" + std::string(a.name)}, input).out,
                      "-2147483648\n-3\n0\n1\n5\n7\n8\n9\n2147483647\n");
    }
    const int k = 200;
    const std::string runs = ShrinkingRuns(k);
    const Ran engine = RunCli({"sort", "-n", "--stats", "-a", "engine"}, runs);
    const Ran power = RunCli({"sort", "-n", "--stats", "-a", "power"}, runs);
    const Ran tessik = RunCli({"sort", "-n", "--stats", "-a", "tessik"}, runs);
    ASSERT_EQ(engine.out, power.out);
    const double cube = std::pow(k, 3) / 6;
    EXPECT_GT(ComparisonsIn(engine.err), 0.9 * cube) << engine.err;
    EXPECT_LT(ComparisonsIn(engine.err), 1.1 * cube) << engine.err;
    EXPECT_EQ(ComparisonsIn(tessik.err), ComparisonsIn(engine.err));
    const double n = k * (k + 1) / 2.0 - 1;
    EXPECT_LT(ComparisonsIn(power.err), n * std::log2(n)) << power.err;
    // The library's sorts show their runs where the engine shows its data count.
    EXPECT_NE(tessik.err.find("\nruns: 199\n"), std::string::npos) << tessik.err;

    const Ran help = RunCli({"sort", "--help"});
    for (const char* words : {"k^3/6", "use power", "-a, --algorithm NAME"})
        EXPECT_NE(help.out.find(words), std::string::npos) << words;
}

// -o onto its own input: a failure after the output is opened, or while its
// buffer is made, leaves the input as it was and no file behind.
TEST(SortOutputSafetyTest, AFailureLeavesTheInputIntact) {
    for (FaultPoint point : {FaultPoint::OutputBuffer, FaultPoint::OutputOpened, FaultPoint::CopyWritten}) {
        for (const char* merge : {"-s", "-m"}) {
            TempDir dir;
            const std::string file = dir.Write("values", "3\n1\n2\n");
            const std::string other = dir.Write("other", "0\n");
            static FaultPoint failAt;
            failAt = point;
            const FaultHook previous = SetFaultHook([](FaultPoint p) {
                if (p == failAt) throw std::bad_alloc();
            });
            // With -m the input is in order and merged with another.
            if (std::string(merge) == "-m") dir.Write("values", "1\n2\n3\n");
            const std::string before = dir.Read("values");
            const Ran r = RunCli({"sort", merge, "-o", file, file, other});
            SetFaultHook(previous);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "tessik: out of memory\n");
            EXPECT_EQ(dir.Read("values"), before);
            std::vector<std::string> names = dir.Names();
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"other", "values"}));
        }
    }
}

// A signal while -o writes onto an input removes the temporary copy and
// leaves the input as it was.
TEST(SortOutputSafetyTest, ASignalLeavesNoTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        const std::string file = dir.Write("values", "3\n1\n2\n");
        static int raised;
        raised = sig;
        EXPECT_EXIT(
            {
                SetFaultHook([](FaultPoint p) {
                    if (p == FaultPoint::CopyWritten) raise(raised);
                });
                RunCli({"sort", "-o", file, file});
                std::exit(0);
            },
            testing::KilledBySignal(sig), "");
        EXPECT_EQ(dir.Read("values"), "3\n1\n2\n");
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"values"});
    }
}

TEST(SortOutputSafetyTest, AnInputReplacedKeepsItsModeAndLinks) {
    TempDir dir;
    const std::string file = dir.Write("values", "3\n1\n2\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const std::string link = dir.path + "/link";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    // Through the link, standard input being the file.
    std::FILE* in = std::fopen(file.c_str(), "rb");
    const std::vector<std::string_view> args = {"sort", "-r", "-o", link};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(cli::Run(args, {in, out, err}), 0) << test::ReadBack(err);
    std::fclose(in), std::fclose(out), std::fclose(err);
    EXPECT_EQ(dir.Read("values"), "3\n2\n1\n");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Names().size(), 2u);

}

}  // namespace
}  // namespace tessik::cli
