#pragma once

#include <string_view>
#include <vector>

#include "cli/Cli.h"

namespace tessik::cli {

// One command of the tool: its name, a line for the main usage text, and
// what runs it (args exclude the command's name; returns the exit status).
struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string_view>& args, const Io& io);
};

int RunSort(const std::vector<std::string_view>& args, const Io& io);
int RunBench(const std::vector<std::string_view>& args, const Io& io);

}  // namespace tessik::cli
