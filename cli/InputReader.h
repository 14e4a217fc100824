#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessik::cli {

// Reads 32-bit signed integers separated by white space, one source after
// another, through one bounded buffer: plain reads (a file cut short while it
// is read just ends sooner), and each token is checked as it arrives, so a
// bad one stops the run at once and the text is never held whole. Line ends
// are LF, CR LF or a lone CR.
class InputReader {
public:
    using Sink = std::function<void(int32_t)>;

    explicit InputReader(Sink sink);

    // Reads f to its end; `source` names it in messages. Raises a CliError
    // for a bad token ("tessik: SOURCE:LINE: ...") or a failed read.
    void Read(std::FILE* f, std::string_view source);
    // Opens and reads the file at path.
    void ReadFile(const std::string& path);

    // While the sink runs: where its value came from.
    std::string_view Source() const { return fSource; }
    int64_t TokenLine() const { return fTokenLine; }

private:
    void Feed(const char* p, const char* end);
    void EndToken();
    [[noreturn]] void Fail();

    Sink fSink;
    std::vector<char> fBuffer;
    std::string_view fSource;
    int64_t fLine = 1;
    bool fAfterCr = false;

    // The token being read.
    bool fInToken = false;
    int64_t fTokenLine = 1;
    size_t fTokenBytes = 0;
    std::string fShown;  // its first bytes, as many as a message shows and one more
    bool fNegative = false;
    bool fDigits = false;
    bool fBad = false;  // not an integer, whatever follows
    uint64_t fMagnitude = 0;
};

}  // namespace tessik::cli
