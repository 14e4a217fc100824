// tessik trace: what one sort does to a list, event by event, as JSON
// (docs/trace-format.md), for other programs to draw or check.

#include <string>

#include "cli/Commands.h"
#include "cli/OutputWriter.h"
#include "shapes/Shapes.h"
#include "trace/Trace.h"
#include "trace/TraceJson.h"

namespace tessik::cli {

namespace {

// Handed to WriteText for the help as well as for the JSON, so both outputs go out under the same
// command name.
constexpr std::string_view kCommand = "tessik trace";
// Values of the random shapes are drawn from 0 .. kRange-1, as in the window.
constexpr std::uint32_t kRange = 1000;

// The initialisers are what a run without options uses. The help texts in TraceOptionTable repeat
// these defaults by hand, so change both together.
struct TraceOptions {
    bool help = false;
    Shape shape = Shape::Random;
    std::int32_t n = 64;
    TraceSort sort = TraceSort::Tessik;
    std::uint32_t seed = 1;
    bool descending = false;
};

// Built on the first call and kept until exit, so the returned reference stays valid. Only the
// error for an unknown sort reads it here.
const program::NameTable<TraceSortInfo, &TraceSortInfo::sort>& SortNames() {
    static const program::NameTable<TraceSortInfo, &TraceSortInfo::sort> names{AllTraceSorts()};
    return names;
}

// Each entry pairs a declaration, which the help is made from, with the handler that stores the
// parsed value in TraceOptions. The table is static because callers keep a reference to it.
const std::vector<Option<TraceOptions>>& TraceOptionTable() {
    using O = TraceOptions;
    static const std::vector<Option<O>> table = {
        {{0, {"shape"}, "SHAPE", "the order of the input: one of " + ShapeNames().Names() + " (default: random)"},
         [](O& o, const OptionArg& a) {
             const std::optional<Shape> s = ShapeNamed(a.Value());
             // Invalid must not return: the next line dereferences s, which is empty for an
             // unknown name.
             if (!s) a.Invalid(a.Value(), "expected one of " + ShapeNames().Names());
             o.shape = *s;
         }},
        {{'n', {"count"}, "N",
          "how many values, 1 to 1,000,000 (default: 64); the JSON takes about 1.5 KB a value "
          "on random input (1.5 GB for a million)"},
         [](O& o, const OptionArg& a) { o.n = a.Number<std::int32_t>(1, 1000000); }},
        {{0, {"sort"}, "SORT",
          program::SortsHelp(program::kUsedByTrace, " or ") + "; default: " +
              std::string(TraceSortName(TraceSort::Tessik))},
         [](O& o, const OptionArg& a) {
             const std::optional<TraceSort> s = TraceSortNamed(a.Value());
             if (!s) a.Invalid(a.Value(), "expected " + SortNames().Names(" or "));
             o.sort = *s;
         }},
        {{0, {"seed"}, "S", "the seed of the random draws, 0 to 4294967295 (default: 1)"},
         [](O& o, const OptionArg& a) { o.seed = a.Number<std::uint32_t>(0, UINT32_MAX); }},
        {{'r', {"reverse", "descending"}, {}, "greatest first (default: smallest first)"},
         [](O& o, const OptionArg&) { o.descending = true; }},
        {{'h', {"help"}, {}, "show this help and exit"}, [](O& o, const OptionArg&) { o.help = true; }},
    };
    return table;
}

// The "0 to 999" in the text is kRange - 1 written out, so a new kRange needs a new text here.
std::string Usage() {
    return std::string("Usage: tessik trace [OPTION]...\n"
                       "\n"
                       "Sorts a list of values of the given shape (random ones drawn from 0 to 999)\n"
                       "with one of the library's sorts and writes everything it did, in order, as\n"
                       "JSON to standard output: the runs found, every comparison, every block\n"
                       "move, each merge with the run stack, and for power the boundary powers;\n"
                       "for fast, its phases: the fill of its array, the entry sort's runs,\n"
                       "merges and parts, and the relink. The format is described in\n"
                       "docs/trace-format.md.\n"
                       "\n") +
           OptionsHelp(TraceOptionDecls(), 18);
}

}  // namespace

std::vector<const OptionDecl*> TraceOptionDecls() { return DeclsOf(TraceOptionTable()); }

// Parses into opt, records the whole trace in memory, then writes it in one go; the result of
// WriteText is the command's result.
int RunTrace(const std::vector<std::string_view>& args, const Io& io) {
    TraceOptions opt;
    ParseArgs("trace", TraceOptionTable(), args, false, opt);
    // Checked once parsing is done, so help given beside other options prints the usage and sorts
    // nothing.
    if (opt.help) return WriteText(io.out, Usage(), io, kCommand);
    Trace trace = RecordTrace(MakeValues(opt.shape, opt.n, opt.seed, kRange), opt.sort, opt.descending);
    // RecordTrace gets only the values, the sort and the direction, so the shape and seed are
    // filled in here, before TraceToJson reads the trace.
    trace.shape = std::string(ShapeName(opt.shape));
    trace.seed = opt.seed;
    return WriteText(io.out, TraceToJson(trace), io, kCommand);
}

}  // namespace tessik::cli
