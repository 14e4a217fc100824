#include "cli/InputReader.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cli/Cli.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

// Large enough that reading costs a few system calls per megabyte.
constexpr size_t kChunkBytes = size_t{1} << 20;

[[noreturn]] void CannotRead(std::string_view source, int err) {
    throw CliError("tessik: cannot read '" + Escaped(source) + "': " + std::strerror(err));
}

}  // namespace

InputReader::InputReader(char delimiter, std::function<void()> afterChunk)
    : fDelimiter(delimiter), fAfterChunk(std::move(afterChunk)) {}

InputReader::~InputReader() { std::free(fData); }

void InputReader::Reserve(size_t bytes) {
    if (fSize + bytes <= fCapacity) return;
    size_t capacity = fCapacity ? fCapacity : kChunkBytes;
    while (capacity < fSize + bytes) capacity *= 2;
    // realloc moves a large block by remapping its pages, not by copying.
    char* data = static_cast<char*>(std::realloc(fData, capacity));
    if (!data) throw std::bad_alloc();
    fData = data;
    fCapacity = capacity;
#ifdef MADV_HUGEPAGE
    // Huge pages where they fit: lines are read all over the buffer once sorted.
    constexpr uintptr_t kHuge = uintptr_t{1} << 21;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(fData) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(fData) + fCapacity) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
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

void InputReader::Read(std::FILE* f, std::string_view name) {
    fInputs.push_back({std::string(name), 0, fSize});
    struct stat st {};
    // A regular file's size is a hint (it may change while it is read).
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        Reserve(static_cast<size_t>(st.st_size) + 1);
    const size_t begin = fSize;
    for (;;) {
        if (fCapacity == fSize) Reserve(kChunkBytes);
        const size_t want = std::min(fCapacity - fSize, kChunkBytes);
        const size_t n = std::fread(fData + fSize, 1, want, f);
        fSize += n;
        if (n == 0) {
            if (std::ferror(f)) CannotRead(name, errno ? errno : EIO);
            break;
        }
        if (fAfterChunk) fAfterChunk();
        if (n < want && std::feof(f)) break;
    }
    if (fSize > begin && fData[fSize - 1] != fDelimiter) {
        Reserve(1);
        fData[fSize++] = fDelimiter;
    }
}

void InputReader::Split() {
    // Counted first, so that the array is made once at its size.
    size_t lines = 0;
    for (const char* p = fData; p && p < fData + fSize; ++lines) {
        p = static_cast<const char*>(std::memchr(p, fDelimiter, static_cast<size_t>(fData + fSize - p)));
        ++p;
    }
    fLines = lines;
    if (fSize < (uint64_t{1} << 32)) SplitInto(fNarrow, lines);
    else SplitInto(fStarts, lines);
}

template <class Offset>
void InputReader::SplitInto(std::vector<Offset>& starts, size_t lines) {
    starts.clear();
    starts.reserve(lines + 1);
    size_t input = 0;
    const char* p = fData;
    const char* const end = fData + fSize;
    starts.push_back(0);
    while (p && p < end) {
        // Inputs that end before this line (empty inputs) start here.
        const size_t at = static_cast<size_t>(p - fData);
        while (input < fInputs.size() && fInputs[input].begin <= at) fInputs[input++].firstLine = starts.size() - 1;
        p = static_cast<const char*>(std::memchr(p, fDelimiter, static_cast<size_t>(end - p))) + 1;
        starts.push_back(static_cast<Offset>(p - fData));
    }
    while (input < fInputs.size()) fInputs[input++].firstLine = starts.size() - 1;
}

}  // namespace tessik::cli
