#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return tessik::cli::run(args, {stdin, stdout, stderr});
}
