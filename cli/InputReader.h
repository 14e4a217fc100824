#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessik::cli {

// Reads the inputs of tessik sort, one after another, into one buffer and
// splits it into lines: a line is where it lies in that buffer, never a
// copy. Plain reads in large chunks (a file cut short while it is read just
// ends sooner; a mapping would fault instead). Each input's last line gets
// its delimiter if it lacks one, so lines never run from one input into the
// next.
class InputReader {
public:
    struct Input {
        std::string name;       // as messages show it: the path, or "-"
        size_t firstLine = 0;   // its lines are [firstLine, next input's firstLine)
        size_t begin = 0;       // its bytes in the buffer
    };

    // `afterChunk`, if given, runs after each chunk read (tests shorten a
    // file there).
    explicit InputReader(char delimiter, std::function<void()> afterChunk = {});
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // Reads f to its end; `name` names it in messages. Raises a CliError
    // for a failed read.
    void Read(std::FILE* f, std::string_view name);
    // Opens and reads the file at path.
    void ReadFile(const std::string& path);
    // Splits what was read into lines; call once, after the last Read.
    void Split();

    size_t Lines() const { return fLines; }
    // Line i without its delimiter.
    std::string_view Line(size_t i) const {
        const std::string_view l = LineWithEnd(i);
        return {l.data(), l.size() - 1};
    }
    // With its delimiter.
    std::string_view LineWithEnd(size_t i) const {
        const uint64_t from = fNarrow.empty() ? fStarts[i] : fNarrow[i];
        const uint64_t to = fNarrow.empty() ? fStarts[i + 1] : fNarrow[i + 1];
        return {fData + from, static_cast<size_t>(to - from)};
    }
    const std::vector<Input>& Inputs() const { return fInputs; }
    size_t Bytes() const { return fSize; }

private:
    void Reserve(size_t bytes);
    template <class Offset>
    void SplitInto(std::vector<Offset>& starts, size_t lines);

    char fDelimiter;
    std::function<void()> fAfterChunk;
    char* fData = nullptr;
    size_t fSize = 0, fCapacity = 0;
    std::vector<Input> fInputs;
    // Where each line starts, and one past the last: 32-bit offsets while
    // the buffer is under 4 GiB, half the memory of 64-bit ones.
    std::vector<uint32_t> fNarrow;
    std::vector<uint64_t> fStarts;
    size_t fLines = 0;
};

}  // namespace tessik::cli
