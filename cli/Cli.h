#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessik::cli {

// Anything the user got wrong: an unknown option, a bad option value, input
// that cannot be read or is not a list of 32-bit integers. Exit status 2.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The generator's seed when --seed is not given, so that runs are repeatable.
inline constexpr uint32_t kDefaultSeed = 20240601u;

struct SortOptions {
    bool help = false;
    bool descending = false;
    bool stats = false;
    std::string file;  // empty or "-": standard input
};

struct BenchOptions {
    bool help = false;
    int32_t count = 1000000;
    uint32_t range = 10000000;
    uint32_t seed = kDefaultSeed;
    int32_t repeat = 5;
    bool descending = false;
    bool engineOnly = false;  // skip the two baselines (for measuring memory)
};

SortOptions parseSortOptions(const std::vector<std::string_view>& args);
BenchOptions parseBenchOptions(const std::vector<std::string_view>& args);

// The whole input in one piece: a read-only mapping of a regular file, or a
// buffer filled from a stream in large reads.
class InputText {
public:
    // `source` names the input in error messages; an unreadable input raises
    // a CliError naming it.
    static InputText fromFile(const std::string& path);
    static InputText fromStream(std::FILE* f, std::string_view source);

    InputText(InputText&& o) noexcept;
    InputText& operator=(InputText&&) = delete;
    InputText(const InputText&) = delete;
    ~InputText();

    std::string_view text() const { return {fData, fSize}; }

private:
    InputText() = default;
    char* fData = nullptr;
    size_t fSize = 0;
    bool fMapped = false;
};

struct Io {
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;
};

// The whole command line: args excludes the program name. Returns the exit
// status: 0 success, 1 failure while writing or an internal check, 2 usage or
// input error.
int run(const std::vector<std::string_view>& args, const Io& io);

}  // namespace tessik::cli
