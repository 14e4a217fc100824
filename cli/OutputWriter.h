#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Cli.h"

namespace tessik::cli {

// Buffered writer for a large output: a few big fwrite calls. Remembers the
// first failure and its reason. The buffer is allocated on construction, so
// that a caller can make it before it opens (and truncates) a file.
class OutputWriter {
public:
    explicit OutputWriter(std::FILE* f = nullptr);
    void SetFile(std::FILE* f) { fFile = f; }
    void Put(std::string_view s);
    void PutLine(int64_t v);  // the number and a line end
    // Flushes everything; true when all of it reached the stream.
    bool Finish();
    // The reason of the first failure (an errno value).
    int Error() const { return fError; }

private:
    static constexpr size_t kSize = 1 << 20;
    void Flush();
    void Write(const char* p, size_t n);
    std::FILE* fFile;
    std::vector<char> fBuf;
    size_t fUsed = 0;
    int fError = 0;
};

// Writes text and flushes; on failure says so on io.err, once, naming
// `command` ("tessik sort") and what could not be written, and returns
// kFailure. kSuccess otherwise.
int WriteText(std::FILE* f, std::string_view text, const Io& io, std::string_view command,
              std::string_view what = "the output");

// The one message for a failed write; returns kFailure.
int WriteFailed(const Io& io, std::string_view command, std::string_view what, int error);

// Fixed notation with the given decimals, independent of the C locale.
std::string Fixed(double v, int decimals);

}  // namespace tessik::cli
