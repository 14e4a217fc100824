// tessik sort: integers from files or standard input, sorted (or merged, or
// checked) and written one per line.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "cli/FaultPoints.h"
#include "cli/InputReader.h"
#include "cli/OutputWriter.h"
#include "cli/SortAlgorithms.h"
#include "cli/SortOptions.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

std::string Usage() {
    return std::string(
               "Usage: tessik sort [OPTION]... [FILE]...\n"
               "\n"
               "Reads 32-bit signed integers separated by white space from the FILEs, one\n"
               "after another (standard input when there is none, or for '-'), sorts them\n"
               "with the Tessik sort and writes them one per line to standard output.\n"
               "\n") +
           OptionsHelp(SortOptionDecls(), 18) +
           "\n"
           "Bad input (a token that is not a 32-bit integer, an unreadable file) is\n"
           "reported on one line with the file, line and token; exit status 2. A failed\n"
           "write, or a value out of order found by -c or -C, exits with status 1.\n";
}

constexpr std::string_view kCommand = "tessik sort";

// Each input in turn through one reader.
void ReadInputs(const SortOptions& opt, const Io& io, InputReader& reader,
                const std::function<void()>& beforeEach = {}) {
    const auto one = [&](const std::string& file) {
        if (beforeEach) beforeEach();
        if (file == "-") reader.Read(io.in, "<stdin>");
        else reader.ReadFile(file);
    };
    if (opt.files.empty()) one("-");
    for (const std::string& file : opt.files) one(file);
}

// Whether a is out of order before b (equal values too, when they must not repeat).
bool OutOfOrder(int32_t a, int32_t b, bool descending, bool strict) {
    return descending ? a < b || (strict && a == b) : a > b || (strict && a == b);
}

// -c and -C: reads until the first value out of order.
int Check(const SortOptions& opt, const Io& io) {
    struct Disorder {
        std::string where;
        int32_t value;
    };
    bool any = false;
    int32_t previous = 0;
    InputReader* self = nullptr;
    InputReader reader([&](int32_t v) {
        if (any && OutOfOrder(previous, v, opt.descending, opt.unique))
            throw Disorder{Escaped(self->Source()) + ":" + std::to_string(self->TokenLine()), v};
        previous = v;
        any = true;
    });
    self = &reader;
    try {
        ReadInputs(opt, io, reader);
    } catch (const Disorder& d) {
        if (opt.check == SortOptions::Check::Report) {
            std::fprintf(io.err, "tessik: %s: disorder: %d\n", d.where.c_str(), d.value);
            std::fflush(io.err);
        }
        return kFailure;
    }
    return kSuccess;
}

// -m: the inputs, each in order already, merged in one pass as they are
// written. Each is checked as it is read, before anything is written.
class MergedValues final : public SortedValues {
public:
    MergedValues(const SortOptions& opt, const Io& io) : fDescending(opt.descending) {
        InputReader* self = nullptr;
        InputReader reader([&](int32_t v) {
            std::vector<int32_t>& input = fInputs.back();
            if (!input.empty() && OutOfOrder(input.back(), v, fDescending, false))
                throw CliError("tessik: " + Escaped(self->Source()) + ":" +
                               std::to_string(self->TokenLine()) + ": disorder: " +
                               std::to_string(v) + " (-m merges inputs sorted already)");
            input.push_back(v);
        });
        self = &reader;
        ReadInputs(opt, io, reader, [&] { fInputs.emplace_back(); });
    }

    void WriteTo(OutputWriter& out, bool unique) override {
        // A heap of the inputs by their next value.
        struct Head {
            int32_t value;
            size_t input, at;
        };
        const auto after = [&](const Head& a, const Head& b) {
            return fDescending ? a.value < b.value : a.value > b.value;
        };
        std::vector<Head> heap;
        for (size_t i = 0; i < fInputs.size(); ++i)
            if (!fInputs[i].empty()) heap.push_back({fInputs[i][0], i, 0});
        std::make_heap(heap.begin(), heap.end(), after);
        bool any = false;
        int32_t last = 0;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), after);
            Head& h = heap.back();
            if (!(unique && any && h.value == last)) out.PutLine(h.value);
            last = h.value;
            any = true;
            std::vector<int32_t>& input = fInputs[h.input];
            if (++h.at < input.size()) {
                h.value = input[h.at];
                std::push_heap(heap.begin(), heap.end(), after);
            } else {
                heap.pop_back();
                std::vector<int32_t>().swap(input);
            }
        }
    }
    std::vector<std::pair<std::string_view, int64_t>> Counts() const override { return {}; }

private:
    bool fDescending;
    std::vector<std::vector<int32_t>> fInputs;
};

// Where the values go: standard output, FILE, or, when FILE is one of the
// inputs, a new file beside it that replaces it once it is whole, so that a
// failure while writing leaves the input as it was. (FILE and an input may
// be one file under two hard links: the output name then gets the new file
// and the other name keeps the old one.)
class Output {
public:
    Output(const SortOptions& opt, const Io& io) : fOpt(opt), fIo(io) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (fFile && fFile != fIo.out) std::fclose(fFile);
        if (!fTemporary.empty()) unlink(fTemporary.c_str());
    }

    // Opens it; 0, or why it could not be opened.
    int Open() {
        if (!fOpt.output) {
            fFile = fIo.out;
            return 0;
        }
        struct stat st {};
        if (IsAnInput(st)) {
            // Beside the file itself, not beside a link to it, so that the
            // rename replaces the file.
            char real[PATH_MAX];
            if (realpath(fOpt.output->c_str(), real)) {
                std::string target = real;
                std::string temporary =
                    target.substr(0, target.rfind('/') + 1) + ".tessik-sort-XXXXXX";
                const int fd = mkstemp(temporary.data());
                // Without a writable directory it is written in place, as
                // before: by now only a write itself can fail.
                if (fd >= 0) {
                    fTemporary = temporary;
                    fTarget = target;
                    if (fchmod(fd, st.st_mode & 07777) != 0 || !(fFile = fdopen(fd, "wb"))) {
                        const int error = errno;
                        if (!fFile) close(fd);
                        return error;
                    }
                    return 0;
                }
            }
        }
        fFile = std::fopen(fOpt.output->c_str(), "wb");
        return fFile ? 0 : errno;
    }

    std::FILE* File() const { return fFile; }

    // Closes it and puts a new file in place; 0, or why that failed.
    int Close() {
        if (fFile == fIo.out) return 0;
        std::FILE* f = std::exchange(fFile, nullptr);
        if (std::fclose(f) != 0) return errno;
        if (!fTemporary.empty()) {
            if (std::rename(fTemporary.c_str(), fTarget.c_str()) != 0) return errno;
            fTemporary.clear();
        }
        return 0;
    }

private:
    // Whether the output names a regular file that is also read.
    bool IsAnInput(struct stat& out) const {
        if (stat(fOpt.output->c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return false;
        const auto same = [&](const struct stat& in) {
            return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
        };
        struct stat in {};
        if (fOpt.files.empty() || std::find(fOpt.files.begin(), fOpt.files.end(), "-") != fOpt.files.end())
            if (fstat(fileno(fIo.in), &in) == 0 && same(in)) return true;
        for (const std::string& file : fOpt.files)
            if (file != "-" && stat(file.c_str(), &in) == 0 && same(in)) return true;
        return false;
    }

    const SortOptions& fOpt;
    const Io& fIo;
    std::FILE* fFile = nullptr;
    std::string fTemporary, fTarget;
};

// Returns kSuccess, or says on io.err that the statistics could not be
// written (which may fail too, when standard error is what is full).
int WriteStats(const SortedValues& sorted, const Io& io) {
    OutputWriter err(io.err);
    for (const auto& [label, count] : sorted.Counts()) {
        err.Put(label);
        err.Put(": ");
        err.PutLine(count);
    }
    err.Put("milliseconds: ");
    err.Put(Fixed(sorted.milliseconds, 3));
    err.Put("\n");
    return err.Finish() ? kSuccess : WriteFailed(io, kCommand, "the statistics", err.Error());
}

}  // namespace

std::vector<const OptionDecl*> SortOptionDecls() { return DeclsOf(SortOptionTable()); }

int RunSort(const std::vector<std::string_view>& args, const Io& io) {
    const SortOptions opt = ParseSortOptions(args);
    if (opt.help) return WriteText(io.out, Usage(), io, kCommand);
    if (opt.version) return WriteText(io.out, "tessik " TESSIK_VERSION "\n", io, kCommand);
    if (opt.check != SortOptions::Check::None) return Check(opt, io);

    std::unique_ptr<SortedValues> sorted;
    if (opt.merge) {
        sorted = std::make_unique<MergedValues>(opt, io);
    } else {
        sorted = opt.algorithm->sort([&](const InputReader::Sink& sink) {
            InputReader reader(sink);
            ReadInputs(opt, io, reader);
        }, opt.descending);
    }

    // All that can fail before the output is touched is done by now: the
    // input is read and sorted, and the writer's buffer is made here, before
    // a file is opened (and truncated).
    OutputWriter writer;
    Output output(opt, io);
    const std::string target = opt.output ? std::string("'").append(Escaped(*opt.output)).append("'")
                                          : std::string("the output");
    if (const int error = output.Open()) return WriteFailed(io, kCommand, target, error);
    AtFaultPoint(FaultPoint::OutputOpened);
    writer.SetFile(output.File());
    sorted->WriteTo(writer, opt.unique);
    bool written = writer.Finish();
    int error = writer.Error();
    if (const int closing = output.Close(); closing && written) {
        written = false;
        error = closing;
    }

    const int stats = opt.stats ? WriteStats(*sorted, io) : kSuccess;
    if (!written) return WriteFailed(io, kCommand, target, error);
    return stats;
}

}  // namespace tessik::cli
