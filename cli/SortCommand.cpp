// tessik sort: the lines of files or standard input, sorted (or merged, or
// checked) and written back byte for byte. The design: docs/cli-sort.md.

#include <algorithm>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/InputReader.h"
#include "cli/OutputWriter.h"
#include "cli/SortAlgorithms.h"
#include "cli/SortOptions.h"
#include "cli/SortOutput.h"
#include "cli/SortRecords.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

std::string Usage() {
    return std::string(
               "Usage: tessik sort [OPTION]... [FILE]...\n"
               "\n"
               "Writes the lines of the FILEs (standard input when there is none, or for '-'),\n"
               "all together, sorted, byte for byte. Lines compare by their keys (-k; the\n"
               "whole line when there is none) and, where those tie, by their bytes (not\n"
               "with -s or -u). Text compares byte by byte, as in the C locale, whatever\n"
               "the locale: no other locale's collation is applied.\n"
               "\n") +
           OptionsHelp(SortOptionDecls(), 18) +
           "\n"
           "Exit status: 0; 1 when -c or -C finds a line out of order, or a write fails;\n"
           "2 for a mistake in the options, an unreadable file, an output that cannot be\n"
           "opened, or an input out of order for -m.\n";
}

constexpr std::string_view kCommand = "tessik sort";

void ReadInputs(const SortOptions& opt, const Io& io, InputReader& reader) {
    const auto one = [&](const std::string& file) {
        if (file == "-") reader.Read(io.in, "-");
        else reader.ReadFile(file);
    };
    if (opt.files.empty()) one("-");
    for (const std::string& file : opt.files) one(file);
    reader.Split();
}

// The first line of input `k` that is out of order, or npos.
size_t FirstDisorder(const InputReader& reader, const LineOrder& order, size_t k, bool strict) {
    const auto& inputs = reader.Inputs();
    const size_t begin = inputs[k].firstLine;
    const size_t end = k + 1 < inputs.size() ? inputs[k + 1].firstLine : reader.Lines();
    for (size_t i = begin + 1; i < end; ++i) {
        const int d = order.Compare(reader.Line(i - 1), reader.Line(i));
        if (d > 0 || (strict && d == 0)) return i;
    }
    return std::string::npos;
}

std::string DisorderAt(const InputReader& reader, size_t k, size_t line) {
    const InputReader::Input& input = reader.Inputs()[k];
    return Escaped(input.name) + ":" + std::to_string(line - input.firstLine + 1) + ": disorder: " +
           Escaped(reader.Line(line));
}

// -c and -C: whether the one input is in order (with -u: strictly).
int Check(const SortOptions& opt, const Io& io) {
    InputReader reader(opt.order.delimiter);
    ReadInputs(opt, io, reader);
    const size_t at = FirstDisorder(reader, opt.order, 0, opt.unique);
    if (at == std::string::npos) return kSuccess;
    if (opt.check == SortOptions::Check::Report) {
        std::fprintf(io.err, "tessik: %s\n", DisorderAt(reader, 0, at).c_str());
        std::fflush(io.err);
    }
    return kFailure;
}

// -m: the inputs, each in order already (checked before anything is
// written), merged; equal lines come in the order of their inputs.
std::vector<uint32_t> Merged(const InputReader& reader, const LineOrder& order) {
    const auto& inputs = reader.Inputs();
    struct Head {
        size_t at, end;
        size_t input;
    };
    std::vector<Head> heap;
    for (size_t k = 0; k < inputs.size(); ++k) {
        if (const size_t bad = FirstDisorder(reader, order, k, false); bad != std::string::npos)
            throw CliError("tessik: " + DisorderAt(reader, k, bad) + " (-m merges inputs sorted already)");
        const size_t end = k + 1 < inputs.size() ? inputs[k + 1].firstLine : reader.Lines();
        if (inputs[k].firstLine < end) heap.push_back({inputs[k].firstLine, end, k});
    }
    const auto after = [&](const Head& a, const Head& b) {
        const int d = order.Compare(reader.Line(a.at), reader.Line(b.at));
        return d > 0 || (d == 0 && a.input > b.input);
    };
    std::make_heap(heap.begin(), heap.end(), after);
    std::vector<uint32_t> merged;
    merged.reserve(reader.Lines());
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), after);
        Head& h = heap.back();
        merged.push_back(static_cast<uint32_t>(h.at));
        if (++h.at < h.end) std::push_heap(heap.begin(), heap.end(), after);
        else heap.pop_back();
    }
    return merged;
}

// Calls f(line) for each line of order, asking for the text of the lines a
// few steps ahead: in sorted order they lie all over the input.
template <class F>
void ForEachAhead(const InputReader& reader, const std::vector<uint32_t>& order, F&& f) {
    constexpr size_t kAhead = 16;
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(reader.Line(order[i + kAhead]).data());
        f(order[i]);
    }
}

// Writes the lines in the order forEach gives them; with -u the first of
// each run that ties by the keys only.
template <class ForEach>
void WriteLines(const InputReader& reader, const SortOptions& opt, OutputWriter& out, ForEach forEach) {
    if (!opt.unique) {
        forEach([&](size_t i) { out.Put(reader.LineWithEnd(i)); });
        return;
    }
    bool any = false;
    size_t last = 0;
    forEach([&](size_t i) {
        if (any && opt.order.CompareKeys(reader.Line(last), reader.Line(i)) == 0) return;
        out.Put(reader.LineWithEnd(i));
        last = i;
        any = true;
    });
}

// Returns kSuccess, or says on io.err that the statistics could not be
// written (which may fail too, when standard error is what is full).
// `forced`, when -S left fast's array no room: says which sort ran, and
// why, before the counts that are then power's.
int WriteStats(const SortedLines& sorted, const Io& io, const std::string& forced) {
    OutputWriter err(io.err);
    if (!forced.empty()) {
        err.Put(forced);
        err.Put("\n");
    }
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

    InputReader reader(opt.order.delimiter);
    ReadInputs(opt, io, reader);
    if (opt.merge) {
        const std::vector<uint32_t> merged = Merged(reader, opt.order);
        return WriteSortOutput(opt, io, [&](OutputWriter& out) {
            WriteLines(reader, opt, out, [&](const auto& f) { ForEachAhead(reader, merged, f); });
        });
    }

    // fast, unless -S leaves too little room for its array: then power,
    // which sorts in place.
    program::SortId kind = opt.algorithm->id;
    std::string forced;
    const uint64_t fastBytes = FastSortBytes(reader.Lines(), opt.order);
    if (kind == program::SortId::Fast && !opt.algorithmGiven && opt.bufferBytes && fastBytes > *opt.bufferBytes) {
        kind = program::SortId::Power;
        forced = "sort: power, in place (fast's array needs " + std::to_string(fastBytes) +
                 " bytes, more than -S gives: " + std::to_string(*opt.bufferBytes) + ")";
    }
    const SortedLines sorted(reader, opt.order, kind, opt.stats);
    const int status = WriteSortOutput(opt, io, [&](OutputWriter& out) {
        WriteLines(reader, opt, out, [&](const auto& f) { ForEachAhead(reader, sorted.Order(), f); });
    });
    const int stats = opt.stats ? WriteStats(sorted, io, forced) : kSuccess;
    return status != kSuccess ? status : stats;
}

}  // namespace tessik::cli
