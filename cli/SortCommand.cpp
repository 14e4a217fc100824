// tessik sort: integers from files or standard input, sorted by the engine.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "engine/Engine.h"

#include "cli/Commands.h"
#include "cli/InputReader.h"
#include "cli/OutputWriter.h"
#include "cli/SortOptions.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

std::string Usage() {
    return std::string("Usage: tessik sort [OPTION]... [FILE]...\n"
           "\n"
           "Reads 32-bit signed integers separated by white space from the FILEs, one\n"
           "after another (standard input when there is none, or for '-'), sorts them\n"
           "with the Tessik sort and writes them one per line to standard output.\n"
           "\n") +
           OptionsHelp(SortOptionDecls(), 18) +
           "\n"
           "Bad input (a token that is not a 32-bit integer, an unreadable file) is\n"
           "reported on one line with the file, line and token; exit status 2. A failed\n"
           "write exits with status 1.\n";
}

constexpr std::string_view kCommand = "tessik sort";

// The values read. Each node owns its value, so that emptying the list frees
// both in one walk: after a sort that walk hops all over memory, and a second
// one for the values would cost as much again.
class IntegerList {
public:
    void Add(int32_t v) {
        fList.add(new TInteger(v));
        fList.Last()->setOwnsData(true);
    }
    TLinkedList<TInteger>& List() { return fList; }

private:
    TLinkedList<TInteger> fList;
};

struct SortResult {
    int64_t comparisons = 0;
    int64_t moves = 0;
    int32_t dataCount = 0;
    double milliseconds = 0;
};

SortResult SortWithEngine(TLinkedList<TInteger>& list, bool descending) {
    const auto t0 = std::chrono::steady_clock::now();
    const EngineCounts counts = RunEngine(list, !descending);
    const auto t1 = std::chrono::steady_clock::now();
    return {counts.comparisons, counts.moves, counts.dataCount,
            std::chrono::duration<double, std::milli>(t1 - t0).count()};
}

// Returns kSuccess, or says on io.err that the statistics could not be
// written (which may fail too, when standard error is what is full).
int WriteStats(const SortResult& r, const Io& io) {
    OutputWriter err(io.err);
    err.Put("comparisons: ");
    err.PutLine(r.comparisons);
    err.Put("moves: ");
    err.PutLine(r.moves);
    err.Put("data count: ");
    err.PutLine(r.dataCount);
    err.Put("milliseconds: ");
    err.Put(Fixed(r.milliseconds, 3));
    err.Put("\n");
    return err.Finish() ? kSuccess : WriteFailed(io, kCommand, "the statistics", err.Error());
}

}  // namespace

std::vector<const OptionDecl*> SortOptionDecls() { return DeclsOf(SortOptionTable()); }

int RunSort(const std::vector<std::string_view>& args, const Io& io) {
    const SortOptions opt = ParseSortOptions(args);
    if (opt.help) return WriteText(io.out, Usage(), io, kCommand);

    IntegerList owned;
    InputReader reader([&](int32_t v) { owned.Add(v); });
    if (opt.files.empty()) reader.Read(io.in, "<stdin>");
    for (const std::string& file : opt.files) {
        if (file == "-") reader.Read(io.in, "<stdin>");
        else reader.ReadFile(file);
    }
    const SortResult r = SortWithEngine(owned.List(), opt.descending);

    // Opened only now, so that it may be one of the inputs.
    std::FILE* out = io.out;
    const std::string target = opt.output ? std::string("'").append(Escaped(*opt.output)).append("'")
                                          : std::string("the output");
    if (opt.output) {
        out = std::fopen(opt.output->c_str(), "wb");
        if (!out) return WriteFailed(io, kCommand, target, errno);
    }
    // Written and freed in the same walk: a sorted list is a random walk
    // through memory, and each extra walk of ten million nodes costs seconds.
    OutputWriter writer(out);
    while (TLinkedListItem<TInteger>* p = owned.List().extractFirst()) {
        writer.PutLine(p->Data()->Value());
        delete p;  // and its value, which it owns
    }
    bool written = writer.Finish();
    int error = writer.Error();
    if (opt.output && std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }

    const int stats = opt.stats ? WriteStats(r, io) : kSuccess;
    if (!written) return WriteFailed(io, kCommand, target, error);
    return stats;
}

}  // namespace tessik::cli
