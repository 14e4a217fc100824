#pragma once

#include <string_view>
#include <vector>

#include "cli/Cli.h"
#include "cli/OptionTable.h"

namespace tessik::cli {

// One command of the tool: its name, a line for the main usage text, what
// runs it (args exclude the command's name; returns the exit status), and
// its options, for the man page.
struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string_view>& args, const Io& io);
    std::vector<const OptionDecl*> (*options)();
};

// Every command, in the order the usage text and the man page list them.
const std::vector<Command>& Commands();

// The options of tessik itself, before any command.
std::vector<const OptionDecl*> MainOptions();

int RunSort(const std::vector<std::string_view>& args, const Io& io);
int RunBench(const std::vector<std::string_view>& args, const Io& io);
int RunTrace(const std::vector<std::string_view>& args, const Io& io);
std::vector<const OptionDecl*> SortOptionDecls();
std::vector<const OptionDecl*> BenchOptionDecls();
std::vector<const OptionDecl*> TraceOptionDecls();

}  // namespace tessik::cli
