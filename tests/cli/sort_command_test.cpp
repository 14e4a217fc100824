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

// Every run gets 3 on standard input, so a 3 in the output shows that - was honoured, and its
// absence that only the named files were read. b ends without a line break, so its last value, 2,
// also checks a number ended by the end of the file.
TEST(SortOptionsTest, AcceptedForms) {
    TempFile a("5 1\n"), b("4\n2");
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
        // sort's habits: -n is what it does anyway, -s changes nothing on integers.
        {{"sort", "-rn", a.path}, "5\n1\n"},
        {{"sort", "-nrs", a.path}, "5\n1\n"},
        {{"sort", "-rs", a.path}, "5\n1\n"},
        {{"sort", "--numeric-sort", "--stable", a.path}, "1\n5\n"},
        {{"sort", "-ra", "power", a.path}, "5\n1\n"},
        {{"sort", "--algorithm=stable", a.path, "-"}, "1\n3\n5\n"},
        {{"sort", "-u", a.path, a.path}, "1\n5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args[1]);
        const Ran r = RunCli(c.args, "3");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // -o in each of its spellings writes the file and nothing to standard output.
    for (const std::vector<std::string>& o : std::vector<std::vector<std::string>>{
             {"-o", ""}, {"-o"}, {"--output", ""}, {"--output="}}) {
        TempFile target("old");
        std::vector<std::string> args = {"sort"};
        // Two elements mean that the path is an argument of its own; one means that it is joined
        // to the option, as in -oPATH or --output=PATH. The second element itself is never used.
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

// The files named here need not exist, as the arguments alone are refused. With 1 in front of the
// empty name the complaint is still about the empty name, so names are checked before the first
// input is opened. A shortened long option such as --stat is unknown, not an abbreviation of
// --stats.
TEST(SortOptionsTest, RefusedFormsExit2WithOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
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
        {{"sort", "--stat"}, "tessik sort: unknown option '--stat' (see 'tessik sort --help')"},
        {{"--versio"}, "tessik: unknown command '--versio' (see 'tessik --help')"},
        {{"sort", "-a"}, "tessik sort: option -a needs a value"},
        {{"sort", "-a", "quick"},
         "tessik sort: invalid value for -a: 'quick' (expected engine, tessik, stable, power, fast)"},
        {{"sort", "--check=quiet"},
         "tessik sort: unknown option '--check=quiet' (see 'tessik sort --help')"},
        {{"sort", "-c", "-o", "x"}, "tessik sort: -c and -o do not go together"},
        {{"sort", "-C", "--stats"}, "tessik sort: -C and --stats do not go together"},
        {{"sort", "-m", "--stats"}, "tessik sort: -m and --stats do not go together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Ran r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(c.line) + "\n");
    }
}

TEST(SortOptionsTest, VersionAndHelp) {
    const Ran v = RunCli({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "tessik " TESSIK_VERSION "\n");
    // The usage text lists every command of the table and the options.
    const Ran h = RunCli({"--help"});
    for (const char* word : {"  sort ", "  bench ", "--version", "--help"})
        EXPECT_NE(h.out.find(word), std::string::npos) << word;
    // After the command, too.
    EXPECT_EQ(RunCli({"sort", "--version"}).out, v.out);
    EXPECT_EQ(RunCli({"sort", "-r", "--version", "x"}).out, v.out);
    const Ran s = RunCli({"sort", "--help"});
    for (const char* word : {"-r, --reverse, --descending", "-o, --output FILE", "--stats"})
        EXPECT_NE(s.out.find(word), std::string::npos) << word;
}

// Opening the output for truncation before the input is read to its end would empty the file and
// lose the values, so reading has to finish first.
TEST(SortOutputTest, OntoItsOwnInput) {
    TempFile file("3\n1\n2\n");
    const Ran r = RunCli({"sort", "-r", "-o", file.path, file.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file.Content(), "3\n2\n1\n");
}

// A failed write never passes for success, and says so once.
TEST(SortOutputTest, WriteToAFullDevice) {
    // Writes to /dev/full fail with ENOSPC, which gives the messages a fixed cause. Where the
    // device is missing the whole test is skipped, the case of the nonexistent directory included.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // A result this short can sit in a stream's buffer and fail only when it is flushed, so the
    // flush has to be checked as well as the writes before success is reported.
    Ran r = RunCli({"sort"}, "2 1", "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessik sort: cannot write the output: No space left on device\n");

    r = RunCli({"sort", "-o", "/dev/full"}, "2 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessik sort: cannot write '/dev/full': No space left on device\n");

    r = RunCli({"sort", "-o", "/nonexistent/out"}, "2 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessik sort: cannot write '/nonexistent/out': No such file or directory\n");

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"sort", "--help"},
                                               {"bench", "--help"}}) {
        SCOPED_TRACE(args.back());
        r = RunCli(args, "", "/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("tessik", 0), 0u);
        EXPECT_NE(r.err.find(": cannot write the output: No space left on device\n"),
                  std::string::npos) << r.err;
    }

    // Statistics onto a full standard error: no message can get out, but the
    // status tells.
    r = RunCli({"sort", "--stats"}, "2 1", nullptr, "/dev/full");
    // r.err is empty whatever happens, since RunCli does not read a named file back. The sorted
    // values must still arrive in full.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1\n2\n");
}

TEST(SortInputTest, CrOnlyLineEndsCountAsLines) {
    const char* inputs[] = {"1\r2\r\rx", "1\n2\n\nx", "1\r\n2\r\n\r\nx", "1\r2\n\r\nx"};
    for (const char* input : inputs) {
        const Ran r = RunCli({"sort"}, input);
        EXPECT_EQ(r.err, "tessik: <stdin>:4: not a 32-bit integer: 'x'\n") << input;
    }
}

// Text from the user is echoed so that it cannot drive the terminal: control characters, invalid
// UTF-8 and bidirectional controls become \xNN byte by byte, a backslash is doubled so that it
// cannot be taken for such an escape, and é passes unchanged.
TEST(SortInputTest, TokensFileNamesAndOptionsAreShownEscaped) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    };
    const std::string accent = "\xc3\xa9";  // é, two bytes
    // The 40-byte limit counts bytes of the token before escaping. With 38 letters in front, é
    // ends exactly at byte 40 and stays whole. The literal before 31m is split in two because a
    // hex escape would otherwise take in the digits 31 as well.
    const Case cases[] = {
        {{"sort"}, std::string("1 a\0b 2", 7), "tessik: <stdin>:1: not a 32-bit integer: 'a\\x00b'"},
        {{"sort"}, "7 \x1b[2J\x1b]0;owned\x07", "tessik: <stdin>:1: not a 32-bit integer: "
                                               "'\\x1b[2J\\x1b]0;owned\\x07'"},
        {{"sort"}, "\xc2\x9b" "31m", "tessik: <stdin>:1: not a 32-bit integer: '\\xc2\\x9b31m'"},
        {{"sort"}, "\xff\xfe", "tessik: <stdin>:1: not a 32-bit integer: '\\xff\\xfe'"},
        {{"sort"}, "back\\slash", "tessik: <stdin>:1: not a 32-bit integer: 'back\\\\slash'"},
        {{"sort"}, "caf" + accent, "tessik: <stdin>:1: not a 32-bit integer: 'caf" + accent + "'"},
        // Cut at 40 bytes would split the é at bytes 40-41: cut before it.
        {{"sort"}, std::string(39, 'a') + accent + "zz",
         "tessik: <stdin>:1: not a 32-bit integer: '" + std::string(39, 'a') + "...'"},
        {{"sort"}, std::string(38, 'a') + accent + "zz",
         "tessik: <stdin>:1: not a 32-bit integer: '" + std::string(38, 'a') + accent + "...'"},
        {{"sort", "/nonexistent/\x1b[31mred"}, "",
         "tessik: cannot read '/nonexistent/\\x1b[31mred': No such file or directory"},
        {{"sort", "--\x1b[2J"}, "", "tessik sort: unknown option '--\\x1b[2J' (see 'tessik sort --help')"},
        {{"bench", "--shape", "\x1b[2J"}, "", "tessik bench: unknown shape '\\x1b[2J'"},
        {{"\x07"}, "", "tessik: unknown command '\\x07' (see 'tessik --help')"},
        // U+202E would show the rest of the line backwards; U+200F, U+2066 and
        // U+061C are bidirectional controls too.
        {{"sort", "/nonexistent/\u202Egnp.exe"}, "",
         "tessik: cannot read '/nonexistent/\\xe2\\x80\\xaegnp.exe': No such file or directory"},
        {{"sort"}, "1 \u200F\u2066\u061C", "tessik: <stdin>:1: not a 32-bit integer: "
                                          "'\\xe2\\x80\\x8f\\xe2\\x81\\xa6\\xd8\\x9c'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Ran r = RunCli(c.args, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
        // The type matters: where plain char is signed, the bytes of é would be negative and fail
        // the comparison with 0x20.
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
    int64_t values = 0;
    // The reader is used directly because the cut has to come in the middle of reading. The first
    // value triggers it and leaves 70 bytes, which is ten whole lines.
    InputReader reader([&](int32_t) {
        if (values++ == 0) {
            EXPECT_EQ(truncate(file.path.c_str(), 7 * 10), 0);
        }
    });
    reader.ReadFile(file.path);
    // The ten lines left are read in either case, and what was buffered before the cut may add
    // more. Reaching 400000 would mean that the whole file was loaded before the first value was
    // handed on, so that the cut tested nothing.
    EXPECT_GE(values, 10);
    EXPECT_LT(values, 400000);

    const Ran r = RunCli({"sort", file.path});  // what is left of it
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text.substr(0, 70));
}

// Endless input: a bad token stops the run at once, after a bounded read.
TEST(SortInputTest, ABadTokenInEndlessInputStopsAtOnce) {
    const Ran r = RunCli({"sort", "/dev/zero"});
    EXPECT_EQ(r.status, 2);
    std::string nuls;
    for (int i = 0; i < 40; ++i) nuls += "\\x00";
    EXPECT_EQ(r.err, "tessik: /dev/zero:1: not a 32-bit integer: '" + nuls + "...'\n");

    // Good values, then an endless bad token: no more is read than a buffer.
    static size_t served;
    // Assigned here because a static's initialiser runs only once, even when the test is repeated
    // in one process. It is static because the read callback is a plain function pointer, so its
    // lambda cannot capture.
    served = 0;
    cookie_io_functions_t endless{};
    endless.read = [](void*, char* buf, size_t size) -> ssize_t {
        // served + i is the position in the stream: positions 0 to 5 give the three numbers with a
        // space after each, and all later ones give x.
        for (size_t i = 0; i < size; ++i) buf[i] = served + i < 6 ? "1 2 3 "[served + i] : 'x';
        served += size;
        return static_cast<ssize_t>(size);
    };
    std::FILE* f = fopencookie(nullptr, "r", endless);
    ASSERT_NE(f, nullptr);
    int values = 0;
    InputReader reader([&](int32_t) { ++values; });
    try {
        reader.Read(f, "endless");
        ADD_FAILURE() << "no error";
    } catch (const CliError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "tessik: endless:1: not a 32-bit integer: '" + std::string(40, 'x') + "...'");
    }
    std::fclose(f);
    // The good values are handed on before the error is thrown. served counts the bytes stdio
    // fetched, not those the reader used, so the 1 MiB limit covers read-ahead too.
    EXPECT_EQ(values, 3);
    EXPECT_LE(served, size_t{1} << 20);
}

}  // namespace
}  // namespace tessik::cli
