/*
 * Passes the arguments after the program name and the standard streams to Run, and returns its
 * result as exit status.
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return tessik::cli::Run(args, {stdin, stdout, stderr});
}
