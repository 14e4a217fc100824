#include "cli/SortOptions.h"

#include "cli/SortAlgorithms.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

// The help of -a, from the table of sorts, so that a sort added there is
// named here too.
std::string AlgorithmHelp() {
    std::string s = "the sort to use: ";
    for (const SortAlgorithm& a : SortAlgorithms()) {
        s.append(a.name).append(" (").append(a.about);
        if (&a == &SortAlgorithms().front()) s.append(", the default; --stats shows its data count");
        s.append("), ");
    }
    s.resize(s.size() - 2);
    s.append(
        ". On input from others use power (at most about n log2 n comparisons) or fast: the "
        "Tessik rule (engine, tessik, stable) has a bad case, ascending runs of lengths "
        "k, k-1, ..., 2, each below the one before, which take about k^3/6 comparisons (some 470 "
        "million for a million values)");
    return s;
}

}  // namespace

const std::vector<Option<SortOptions>>& SortOptionTable() {
    using O = SortOptions;
    static const std::vector<Option<O>> table = {
        {{'r', {"reverse", "descending"}, {}, "greatest first (default: smallest first)"},
         [](O& o, const OptionArg&) { o.descending = true; }},
        {{'n', {"numeric-sort"}, {}, "compare as numbers: always so, since only integers are read"},
         [](O&, const OptionArg&) {}},
        {{'u', {"unique"}, {}, "write each value once (with -c or -C: check that none repeats)"},
         [](O& o, const OptionArg&) { o.unique = true; }},
        {{'s', {"stable"}, {},
          "accepted as sort takes it; equal values are the same integer, so the output is the "
          "same with every sort (-a stable names the library's stable sort)"},
         [](O&, const OptionArg&) {}},
        {{'a', {"algorithm"}, "NAME", AlgorithmHelp()},
         [](O& o, const OptionArg& a) {
             o.algorithm = SortAlgorithmNamed(a.Value());
             if (!o.algorithm) a.Invalid(a.Value(), "expected " + SortAlgorithmNames());
         }},
        {{'c', {"check"}, {},
          "check that the one input is sorted, writing nothing: the first value out of order "
          "is named on standard error ('tessik: FILE:LINE: disorder: VALUE') and the exit "
          "status is 1"},
         [](O& o, const OptionArg&) { o.check = O::Check::Report; }},
        {{'C', {}, {}, "the same as -c, but silent: only the exit status tells"},
         [](O& o, const OptionArg&) { o.check = O::Check::Quiet; }},
        {{'m', {"merge"}, {},
          "merge inputs that are each sorted already, in one pass, without sorting; an input "
          "out of order is refused as bad input (exit status 2, nothing written)"},
         [](O& o, const OptionArg&) { o.merge = true; }},
        {{'o', {"output"}, "FILE",
          "write to FILE instead, once the whole input is read and sorted (so FILE may be one "
          "of the inputs)",
          "Nothing that can fail (reading, sorting, the output's buffer) is left for after "
          "FILE is opened, and when FILE is one of the inputs the values go to a new file "
          "beside it that replaces it, with its permissions, only once it is whole: a failure "
          "leaves the input as it was."},
         [](O& o, const OptionArg& a) {
             if (a.Value().empty())
                 a.Fail("option " + std::string(a.Spelled()) + ": an empty file name");
             if (o.output) a.Fail("more than one output file");
             o.output = std::string(a.Value());
         }},
        {{0, {"stats"}, {},
          "write comparisons, moves, data count and the sort time in milliseconds to standard "
          "error",
          "One per line: comparisons: N, moves: N, data count: N (the engine's run records), "
          "milliseconds: X. The library's sorts (-a) show runs: N (the natural runs found) "
          "in place of the data count."},
         [](O& o, const OptionArg&) { o.stats = true; }},
        {{0, {"version"}, {}, "show the version and exit"},
         [](O& o, const OptionArg&) { o.version = true; }},
        {{'h', {"help"}, {}, "show this help and exit"}, [](O& o, const OptionArg&) { o.help = true; }},
    };
    return table;
}

SortOptions ParseSortOptions(const std::vector<std::string_view>& args) {
    SortOptions opt;
    const OptionArg whole("sort", {}, {});
    for (std::string_view file : ParseArgs("sort", SortOptionTable(), args, true, opt)) {
        if (file.empty()) whole.Fail("an empty file name");
        opt.files.emplace_back(file);
    }
    if (!opt.algorithm) opt.algorithm = &SortAlgorithms().front();
    if (opt.help || opt.version) return opt;
    const std::string check = opt.check == SortOptions::Check::Quiet ? "-C" : "-c";
    if (opt.check != SortOptions::Check::None) {
        if (opt.output) whole.Fail(check + " and -o do not go together");
        if (opt.stats) whole.Fail(check + " and --stats do not go together");
        if (opt.files.size() > 1)
            whole.Fail("extra operand '" + ShownToken(opt.files[1]) + "' not allowed with " + check);
    }
    if (opt.merge && opt.stats) whole.Fail("-m and --stats do not go together");
    return opt;
}

}  // namespace tessik::cli
