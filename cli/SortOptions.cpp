#include "cli/SortOptions.h"

namespace tessik::cli {

const std::vector<Option<SortOptions>>& SortOptionTable() {
    using O = SortOptions;
    static const std::vector<Option<O>> table = {
        {{'r', {"reverse", "descending"}, {}, "greatest first (default: smallest first)"},
         [](O& o, const OptionArg&) { o.descending = true; }},
        {{'o', {"output"}, "FILE",
          "write to FILE instead, once the whole input is read and sorted (so FILE may be one "
          "of the inputs)"},
         [](O& o, const OptionArg& a) {
             if (a.Value().empty())
                 a.Fail("option " + std::string(a.Spelled()) + ": an empty file name");
             if (o.output) a.Fail("more than one output file");
             o.output = std::string(a.Value());
         }},
        {{0, {"stats"}, {},
          "write comparisons, moves, data count and the sort time in milliseconds to standard "
          "error",
          "One per line: comparisons: N, moves: N, data count: N (the sort's run records), "
          "milliseconds: X."},
         [](O& o, const OptionArg&) { o.stats = true; }},
        {{'h', {"help"}, {}, "show this help and exit"}, [](O& o, const OptionArg&) { o.help = true; }},
    };
    return table;
}

SortOptions ParseSortOptions(const std::vector<std::string_view>& args) {
    SortOptions opt;
    for (std::string_view file : ParseArgs("sort", SortOptionTable(), args, true, opt)) {
        if (file.empty()) OptionArg("sort", {}, {}).Fail("an empty file name");
        opt.files.emplace_back(file);
    }
    return opt;
}

}  // namespace tessik::cli
