/*
 * Collects output in a fixed buffer and hands it to a stdio stream in large pieces, with helpers
 * that write a whole text, report a failure and format doubles. Once a write fails, later ones are
 * dropped silently, so callers learn of it from Finish, which must come last to push out the rest.
 */
#include "cli/OutputWriter.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "cli/FaultPoints.h"

namespace tessik::cli {

OutputWriter::OutputWriter(std::FILE* f) : fFile(f) {
    AtFaultPoint(FaultPoint::OutputBuffer);
    fBuf.resize(kSize);
}

void OutputWriter::Put(std::string_view s) {
    if (fUsed + s.size() > kSize) Flush();
    // The buffer was flushed just above, so writing a large piece directly keeps the order.
    if (s.size() > kSize) {
        Write(s.data(), s.size());
        return;
    }
    std::memcpy(fBuf.data() + fUsed, s.data(), s.size());
    fUsed += s.size();
}

void OutputWriter::PutLine(int64_t v) {
    // The longest int64_t takes 20 characters with its sign; the line end makes 21, so 24 free
    // bytes are enough.
    if (fUsed + 24 > kSize) Flush();
    char* p = std::to_chars(fBuf.data() + fUsed, fBuf.data() + kSize, v).ptr;
    *p++ = '\n';
    fUsed = static_cast<size_t>(p - fBuf.data());
}

bool OutputWriter::Finish() {
    Flush();
    // Cleared so that an old errno is not reported; EIO stands in when the call sets none.
    errno = 0;
    if (std::fflush(fFile) != 0 && !fError) fError = errno ? errno : EIO;
    return fError == 0;
}

void OutputWriter::Flush() {
    Write(fBuf.data(), fUsed);
    fUsed = 0;
}

void OutputWriter::Write(const char* p, size_t n) {
    if (!n || fError) return;
    errno = 0;
    if (std::fwrite(p, 1, n, fFile) != n) fError = errno ? errno : EIO;
}

int WriteText(std::FILE* f, std::string_view text, const Io& io, std::string_view command,
              std::string_view what) {
    OutputWriter w(f);
    w.Put(text);
    return w.Finish() ? kSuccess : WriteFailed(io, command, what, w.Error());
}

int WriteFailed(const Io& io, std::string_view command, std::string_view what, int error) {
    std::fprintf(io.err, "%.*s: cannot write %.*s: %s\n", static_cast<int>(command.size()),
                 command.data(), static_cast<int>(what.size()), what.data(), std::strerror(error));
    std::fflush(io.err);
    return kFailure;
}

std::string Fixed(double v, int decimals) {
    char tmp[512];  // any double, fixed, with a few decimals
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return std::to_string(v);
    return std::string(tmp, r.ptr);
}

}  // namespace tessik::cli
