// One name per sort in every command: each command's --help lists the
// catalogue's sorts it takes under their names, accepts each of them and its
// older spelling, and refuses the sorts it does not run.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "catalogue/Sorts.h"

namespace tessik::program {
namespace {

using cli::test::Ran;
using cli::test::RunCli;

// The help text on one line, with single blanks, so that a name wrapped onto
// the next line still reads "name (".
std::string Flat(const std::string& text) {
    std::string flat;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (blank && (flat.empty() || flat.back() == ' ')) continue;
        flat += blank ? ' ' : c;
    }
    return flat;
}

struct Command {
    SortUses use;
    std::vector<std::string> help;
    // Runs the sort by that name on a few values.
    std::vector<std::string> (*run)(const std::string& name);
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {kUsedBySort, {"sort", "--help"},
         [](const std::string& name) { return std::vector<std::string>{"sort", "-a", name}; }},
        {kUsedByBench, {"bench", "--help"},
         [](const std::string& name) {
             return std::vector<std::string>{"bench", "--count", "40", "--repeat", "1",
                                             "--format", "csv", "--contenders", name};
         }},
        {kUsedByTrace, {"trace", "--help"},
         [](const std::string& name) {
             return std::vector<std::string>{"trace", "-n", "5", "--sort", name};
         }},
    };
    return commands;
}

TEST(SortNamesTest, NamesAndAliasesAreEachOneSorts) {
    std::set<std::string_view> seen;
    for (const SortInfo& s : AllSorts()) {
        EXPECT_TRUE(seen.insert(s.name).second) << s.name;
        EXPECT_EQ(SortNamed(s.name), &s);
        if (!s.alias.empty()) {
            EXPECT_TRUE(seen.insert(s.alias).second) << s.alias;
            EXPECT_EQ(SortNamed(s.alias), &s);
        }
        EXPECT_EQ(&SortInfoOf(s.id), &s);
    }
    EXPECT_EQ(SortNamed(""), nullptr);
    EXPECT_EQ(SortNamed("Stable"), nullptr);
}

TEST(SortNamesTest, EveryCommandListsAndTakesItsSortsByTheOneName) {
    for (const Command& command : Commands()) {
        const Ran help = RunCli(command.help);
        ASSERT_EQ(help.status, 0);
        const std::string listed = Flat(help.out);
        for (const SortInfo& s : AllSorts()) {
            SCOPED_TRACE(command.help.front() + " " + std::string(s.name));
            const bool takes = (s.uses & command.use) != 0;
            const bool shown = listed.find(" " + std::string(s.name) + " (") != std::string::npos;
            EXPECT_EQ(shown, takes);
            if (!s.alias.empty()) {
                EXPECT_EQ(listed.find(" " + std::string(s.alias) + " ("), std::string::npos)
                    << "an alias is accepted, not shown";
            }
            for (std::string_view spelling : {s.name, s.alias}) {
                if (spelling.empty()) continue;
                const Ran r = RunCli(command.run(std::string(spelling)), "3\n1\n2\n");
                if (!takes) {
                    EXPECT_EQ(r.status, 2) << spelling;
                    EXPECT_NE(r.err.find(std::string(spelling)), std::string::npos) << r.err;
                    continue;
                }
                ASSERT_EQ(r.status, 0) << spelling << ": " << r.err;
                // What the command writes names the sort by its one name.
                const std::string name(s.name);
                if (command.use == kUsedBySort) {
                    EXPECT_EQ(r.out, "1\n2\n3\n");
                } else if (command.use == kUsedByBench) {
                    EXPECT_NE(r.out.find(",ascending," + name + ","), std::string::npos) << r.out;
                } else {
                    EXPECT_NE(r.out.find("\"sort\":\"" + name + "\""), std::string::npos)
                        << r.out.substr(0, 200);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tessik::program
