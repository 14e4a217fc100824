#pragma once

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>


namespace tessik::cli {

// Anything the user got wrong: an unknown option, a bad option value, input
// that cannot be read or is not a list of 32-bit integers. Exit status 2.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Io {
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;
};

// Exit statuses.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;  // writing failed, or an internal check
inline constexpr int kBadUse = 2;   // usage or input error

// The whole command line; args excludes the program name. Returns the exit
// status.
int Run(const std::vector<std::string_view>& args, const Io& io);

}  // namespace tessik::cli
