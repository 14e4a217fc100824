#pragma once

// Runs the tessik command line in-process, with temporary files for its
// standard streams, and makes temporary input files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Cli.h"

namespace tessik::cli::test {

struct Ran {
    int status;
    std::string out, err;
};

inline std::string ReadBack(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// `out` or `err` may name a file to write to instead (say /dev/full); what
// went there is not read back.
inline Ran RunCli(const std::vector<std::string>& args, const std::string& input = "",
                  const char* outPath = nullptr, const char* errPath = nullptr) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = outPath ? std::fopen(outPath, "w") : std::tmpfile();
    std::FILE* err = errPath ? std::fopen(errPath, "w") : std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    const std::vector<std::string_view> views(args.begin(), args.end());
    const int status = Run(views, {in, out, err});
    Ran r{status, outPath ? "" : ReadBack(out), errPath ? "" : ReadBack(err)};
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return r;
}

class TempFile {
public:
    explicit TempFile(const std::string& content) {
        char name[] = "/tmp/tessik_cli_test_XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        close(fd);
        path = name;
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string Content() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string path;
};

}  // namespace tessik::cli::test
