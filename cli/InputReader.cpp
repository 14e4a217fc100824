/*
 * Turns a byte stream into 32-bit integers, handing each to the sink as soon as its token ends.
 * Read fills the buffer and passes it to Feed, a state machine whose state lives in the fields, so
 * a token or a CR LF may straddle two fills. A bad token ends the read with an exception, after
 * earlier values have already reached the sink.
 */
#include "cli/InputReader.h"

#include <cerrno>
#include <cstring>

#include "cli/Cli.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

constexpr size_t kBufferBytes = 1 << 17;

// Beyond any 32-bit magnitude; digits stop adding once it is passed.
constexpr uint64_t kSaturated = uint64_t{1} << 33;

// Tab to CR are the codes 9 to 13; codes below 9 wrap to large values in the cast and fail the
// test.
bool IsSpace(unsigned char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= 4; }

[[noreturn]] void CannotRead(std::string_view source, int err) {
    throw CliError("tessik: cannot read '" + Escaped(source) + "': " + std::strerror(err));
}

}  // namespace

InputReader::InputReader(Sink sink) : fSink(std::move(sink)), fBuffer(kBufferBytes) {
    fShown.reserve(kShownTokenBytes + 1);
}

void InputReader::ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) CannotRead(path, errno);
    try {
        Read(f, path);
    } catch (...) {
        // A bad token, a failed read or the sink may throw; the file must be closed before the
        // exception goes on.
        std::fclose(f);
        throw;
    }
    std::fclose(f);
}

void InputReader::Read(std::FILE* f, std::string_view source) {
    fSource = source;
    fLine = 1;
    fAfterCr = false;
    fInToken = false;
    for (;;) {
        const size_t n = std::fread(fBuffer.data(), 1, fBuffer.size(), f);
        if (n == 0) {
            if (std::ferror(f)) CannotRead(source, errno ? errno : EIO);
            break;
        }
        Feed(fBuffer.data(), fBuffer.data() + n);
    }
    // A last token with no white space after it is still pending here.
    if (fInToken) EndToken();
}

void InputReader::Feed(const char* p, const char* const end) {
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsSpace(c)) {
            if (fInToken) EndToken();
            // CR LF is one line end; a lone CR is one too.
            if (c == '\r' || (c == '\n' && !fAfterCr)) ++fLine;
            fAfterCr = c == '\r';
            continue;
        }
        fAfterCr = false;
        if (!fInToken) {
            fInToken = true;
            fTokenLine = fLine;
            fTokenBytes = 0;
            fShown.clear();
            fNegative = fDigits = fBad = false;
            fMagnitude = 0;
        }
        if (fShown.size() <= kShownTokenBytes) fShown += static_cast<char>(c);
        ++fTokenBytes;
        const unsigned digit = c - '0';
        if (digit <= 9) {
            fDigits = true;
            // Growth stops once 2^33 is reached, so the value stays below 2^37 however many digits
            // follow and cannot wrap back into range.
            if (fMagnitude < kSaturated) fMagnitude = fMagnitude * 10 + digit;
        } else if (fTokenBytes == 1 && (c == '-' || c == '+')) {
            fNegative = c == '-';
        } else {
            fBad = true;
        }
        // Known bad and as much seen as the message shows: stop reading.
        if (fBad && fTokenBytes > kShownTokenBytes) Fail();
    }
}

void InputReader::EndToken() {
    fInToken = false;
    if (fBad || !fDigits) Fail();
    // The negative side reaches one further: -2147483648 passes, 2147483648 fails.
    const uint64_t limit = fNegative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (fMagnitude > limit) Fail();
    // Negates in 64 bits, since 2147483648 does not fit an int32_t.
    fSink(fNegative ? static_cast<int32_t>(-static_cast<int64_t>(fMagnitude))
                    : static_cast<int32_t>(fMagnitude));
}

void InputReader::Fail() {
    const bool range = !fBad && fDigits;
    throw CliError("tessik: " + Escaped(fSource) + ":" + std::to_string(fTokenLine) + ": " +
                   (range ? "value outside the 32-bit range: '" : "not a 32-bit integer: '") +
                   ShownToken(fShown) + "'");
}

}  // namespace tessik::cli
