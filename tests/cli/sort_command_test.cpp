// tessik sort as a sort user expects it: its options, several inputs, -o onto
// an input, failed writes, and input that must not hurt it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CliRun.h"
#include "cli/InputReader.h"

namespace tessik::cli {
namespace {

using test::Ran;
using test::RunCli;
using test::TempFile;

// Exit status, standard output and standard error are all compared exactly, so a form that sorts
// correctly but also prints a warning fails.
TEST(SortOptionsTest, AcceptedForms) {
    // b ends without a newline, as does the "3" on standard input. With the operands a, -, b the
    // "3" must not run into b's "4" and become "34", and the last line written still gets its
    // newline.
    TempFile a("5\n1\n"), b("4\n2");
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {{"sort", a.path}, "1\n5\n"},
        {{"sort", a.path, b.path}, "1\n2\n4\n5\n"},
        {{"sort", "-r", a.path}, "5\n1\n"},
        {{"sort", "--reverse", a.path}, "5\n1\n"},
        {{"sort", "--descending", a.path}, "5\n1\n"},
        {{"sort", a.path, "-", b.path}, "1\n2\n3\n4\n5\n"},  // '-' is standard input: "3"
        {{"sort", "--", a.path}, "1\n5\n"},
        // sort's habits.
        {{"sort", "-rn", a.path}, "5\n1\n"},
        {{"sort", "-nrs", a.path}, "5\n1\n"},
        {{"sort", "-rs", a.path}, "5\n1\n"},
        {{"sort", "--numeric-sort", "--stable", a.path}, "1\n5\n"},
        {{"sort", "-ra", "power", a.path}, "5\n1\n"},
        {{"sort", "--algorithm=stable", a.path, "-"}, "1\n3\n5\n"},
        {{"sort", "-u", a.path, a.path}, "1\n5\n"},
    };
    for (const Case& c : cases) {
        // The last argument is mostly a temporary path, which does not tell the rows apart, so the
        // argument after the command is added.
        SCOPED_TRACE(c.args.back() + " " + c.args[1]);
        // Every row has "3" waiting on standard input, but only those naming '-' may show it. In
        // the others, its absence proves that standard input is left alone once files are named.
        const Ran r = RunCli(c.args, "3");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // -o in each of its spellings writes the file and nothing to standard output.
    for (const std::vector<std::string>& o : std::vector<std::vector<std::string>>{
             {"-o", ""}, {"-o"}, {"--output", ""}, {"--output="}}) {
        // A new target for each spelling, already holding "old", so the check on its content fails
        // if the result is appended or nothing is written.
        TempFile target("old");
        std::vector<std::string> args = {"sort"};
        // The length of the entry picks the form: two elements pass option and path as separate
        // arguments, the empty string only holding the path's place; one element has the path
        // glued on, as in -oPATH or --output=PATH.
        if (o.size() == 2) {
            args.push_back(o[0]);
            args.push_back(target.path);
        } else {
            args.push_back(o[0] + target.path);
        }
        args.push_back(a.path);
        SCOPED_TRACE(args[1]);
        const Ran r = RunCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(target.Content(), "1\n5\n");
    }
}

TEST(SortOptionsTest, RefusedFormsExit2WithOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    // In a cluster the offending letter is named along with the whole argument: -rq blames -q.
    // --sta is a prefix of both --stable and --stats, so it is refused and both are listed.
    const Case cases[] = {
        {{"sort", ""}, "tessik sort: an empty file name"},
        {{"sort", "1", "", "2"}, "tessik sort: an empty file name"},
        {{"sort", "-o"}, "tessik sort: option -o needs a value"},
        {{"sort", "--output"}, "tessik sort: option --output needs a value"},
        {{"sort", "-o", ""}, "tessik sort: option -o: an empty file name"},
        {{"sort", "--output="}, "tessik sort: option --output: an empty file name"},
        {{"sort", "-o", "a", "-o", "b"}, "tessik sort: more than one output file"},
        {{"sort", "-x"}, "tessik sort: unknown option '-x' (see 'tessik sort --help')"},
        {{"sort", "-rq"}, "tessik sort: unknown option '-q' in '-rq' (see 'tessik sort --help')"},
        {{"sort", "--reverse=yes"},
         "tessik sort: unknown option '--reverse=yes' (see 'tessik sort --help')"},
        {{"sort", "--sta"}, "tessik sort: option '--sta' is ambiguous; possibilities: '--stable' '--stats'"},
        {{"--versio"}, "tessik: unknown command '--versio' (see 'tessik --help')"},
        {{"sort", "-a"}, "tessik sort: option -a needs a value"},
        {{"sort", "-a", "quick"},
         "tessik sort: invalid value for -a: 'quick' (expected engine, tessik, stable, power, fast)"},
        {{"sort", "--check=loud"},
         "tessik sort: invalid value for --check: 'loud' (expected quiet, silent or diagnose-first)"},
        {{"sort", "-c", "-o", "x"}, "tessik sort: -c and -o do not go together"},
        {{"sort", "-C", "--stats"}, "tessik sort: -C and --stats do not go together"},
        {{"sort", "-m", "--stats"}, "tessik sort: -m and --stats do not go together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Ran r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The whole of standard error is compared, so a second line or a missing line end fails as
        // well.
        EXPECT_EQ(r.err, std::string(c.line) + "\n");
    }
}

TEST(SortOptionsTest, VersionAndHelp) {
    const Ran v = RunCli({"--version"});
    EXPECT_EQ(v.status, 0);
    // The expected text is joined from adjacent string literals, so TESSIK_VERSION must expand to
    // a quoted string or this does not compile.
    EXPECT_EQ(v.out, "tessik " TESSIK_VERSION "\n");
    // The usage text lists every command of the table and the options.
    const Ran h = RunCli({"--help"});
    // The spaces around the command names match their rows in the table; the bare word elsewhere
    // in the text would not count.
    for (const char* word : {"  sort ", "  bench ", "--version", "--help"})
        EXPECT_NE(h.out.find(word), std::string::npos) << word;
    // After the command, too.
    EXPECT_EQ(RunCli({"sort", "--version"}).out, v.out);
    // --version wins over the option before it and the operand after it: x is not sorted, and only
    // the version is printed.
    EXPECT_EQ(RunCli({"sort", "-r", "--version", "x"}).out, v.out);
    const Ran s = RunCli({"sort", "--help"});
    for (const char* word : {"-r, --reverse, --descending", "-o, --output FILE", "--stats"})
        EXPECT_NE(s.out.find(word), std::string::npos) << word;
}

TEST(SortOutputTest, OntoItsOwnInput) {
    TempFile file("3\n1\n2\n");
    // The same path is input and output, so all of the input must be read before the output
    // replaces it. Emptying the file first would leave nothing to sort.
    const Ran r = RunCli({"sort", "-r", "-o", file.path, file.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file.Content(), "3\n2\n1\n");
}

// A failed write never passes for success, and says so once.
TEST(SortOutputTest, WriteToAFullDevice) {
    // /dev/full is a Linux device that opens normally but fails each write with "No space left on
    // device". Systems without it skip the whole test.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    Ran r = RunCli({"sort"}, "2 1", "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessik sort: cannot write the output: No space left on device\n");

    // Opening /dev/full succeeds and only the write fails, hence status 1, and the message names
    // the file instead of "the output".
    r = RunCli({"sort", "-o", "/dev/full"}, "2 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessik sort: cannot write '/dev/full': No space left on device\n");

    // Here the output cannot even be opened, which counts as status 2, not 1.
    r = RunCli({"sort", "-o", "/nonexistent/out"}, "2 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tessik sort: open failed: /nonexistent/out: No such file or directory\n");

    // Help and version text must report a failed write just as sorted output does.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"sort", "--help"},
                                               {"bench", "--help"}}) {
        SCOPED_TRACE(args.back());
        r = RunCli(args, "", "/dev/full");
        EXPECT_EQ(r.status, 1);
        // Only the start and the end of the message are pinned, which leaves room for a command
        // name between them.
        EXPECT_EQ(r.err.rfind("tessik", 0), 0u);
        EXPECT_NE(r.err.find(": cannot write the output: No space left on device\n"),
                  std::string::npos) << r.err;
    }

    // Statistics onto a full standard error: no message can get out, but the
    // status tells.
    r = RunCli({"sort", "--stats"}, "2\n1", nullptr, "/dev/full");
    EXPECT_EQ(r.status, 1);
    // The sorted lines still arrive complete; only the statistics are lost.
    EXPECT_EQ(r.out, "1\n2\n");
}

// Only the delimiter ends a line: a CR is one of its bytes, and is written back.
TEST(SortInputTest, CarriageReturnsStayInTheirLines) {
    // Split at the newlines, the lines are "3\r", "1\r2" and "\r". A number ends at the CR, so
    // they count as 3, 1 and 0 (no digits), which puts the bare CR first.
    const Ran r = RunCli({"sort", "-n"}, "3\r\n1\r2\n\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\r\n1\r2\n3\r\n");
}

TEST(SortInputTest, LinesFileNamesAndOptionsAreShownEscaped) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string err;
        int status;
    };
    // Printable text beyond ASCII must come through unchanged, unlike the control characters in
    // the other rows.
    const std::string accent = "\xc3\xa9";  // é, two bytes
    // -c names the line out of order: after "\xff", each of these.
    const std::string c = "tessik: -:2: disorder: ";
    const Case cases[] = {
        {{"sort", "-c"}, std::string("\xff\na\0b", 5), c + "a\\x00b", 1},
        {{"sort", "-c"}, "\xff\n\x1b[2J\x1b]0;owned\x07", c + "\\x1b[2J\\x1b]0;owned\\x07", 1},
        {{"sort", "-c"}, "\xff\n\xc2\x9b" "31m", c + "\\xc2\\x9b31m", 1},
        {{"sort", "-c"}, "\xff\nback\\slash", c + "back\\\\slash", 1},
        {{"sort", "-c"}, "\xff\ncaf" + accent, c + "caf" + accent, 1},
        {{"sort", "-c"}, "\xff\n1 \u200F\u2066\u061C", c + "1 \\xe2\\x80\\x8f\\xe2\\x81\\xa6\\xd8\\x9c", 1},
        {{"sort", "/nonexistent/\x1b[31mred"}, "",
         "tessik: cannot read '/nonexistent/\\x1b[31mred': No such file or directory", 2},
        {{"sort", "--\x1b[2J"}, "", "tessik sort: unknown option '--\\x1b[2J' (see 'tessik sort --help')", 2},
        {{"bench", "--shape", "\x1b[2J"}, "", "tessik bench: unknown shape '\\x1b[2J'", 2},
        {{"\x07"}, "", "tessik: unknown command '\\x07' (see 'tessik --help')", 2},
        // U+202E would show the rest of the line backwards; U+200F, U+2066 and
        // U+061C are bidirectional controls too.
        {{"sort", "/nonexistent/\u202Egnp.exe"}, "",
         "tessik: cannot read '/nonexistent/\\xe2\\x80\\xaegnp.exe': No such file or directory", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Ran r = RunCli(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        // Only the beginning is compared, so a message may go on after the text given here; the
        // next two checks still hold it to a single line.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
        // The bytes are read as unsigned: where char is signed, the two bytes of é would be
        // negative and fail the comparison with 0x20.
        for (unsigned char ch : r.err)
            EXPECT_TRUE(ch >= 0x20 || ch == '\n') << "raw control byte " << int(ch);
    }
}

// The input was memory-mapped: a file cut short while it was read killed the
// process with SIGBUS. Now it just ends sooner.
TEST(SortInputTest, AFileShortenedWhileReadIsNoCrash) {
    std::string text;
    for (int i = 0; i < 400000; ++i) text += "123456\n";  // 2.8 MB, beyond the first read
    TempFile file(text);
    bool cut = false;
    // The reader calls this back while it reads. Only the first call cuts the file, to 70 bytes,
    // which is ten whole lines of seven bytes.
    InputReader reader('\n', [&] {
        if (!cut) EXPECT_EQ(truncate(file.path.c_str(), 7 * 10), 0);
        cut = true;
    });
    reader.ReadFile(file.path);
    reader.Split();
    // The exact count depends on how much had been read before the cut. The first ten lines
    // survive in either case, and fewer than 400000 proves that the cut came in time to matter.
    EXPECT_GE(reader.Lines(), 10u);
    EXPECT_LT(reader.Lines(), 400000u);

    const Ran r = RunCli({"sort", file.path});  // what is left of it
    EXPECT_EQ(r.status, 0);
    // The file now holds ten equal lines, so sorting must give back exactly the first 70 bytes of
    // the text.
    EXPECT_EQ(r.out, text.substr(0, 70));
}

}  // namespace
}  // namespace tessik::cli
