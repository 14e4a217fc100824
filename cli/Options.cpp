/*
 * Turns the argument lists of the sort and bench commands into option structs. Each parser loops
 * over an OptionReader whose one cursor moves on with every argument taken, so a value fetched by
 * ValueOf is never looked at again as an option. Rules that tie bench options together are checked
 * after its loop, which makes them independent of the order on the command line. A mistake leaves
 * through OptionReader::Fail as a CliError, so no half-filled struct is returned.
 */
#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "cli/Cli.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

// Reads one command's arguments: "--name=value" and "--name value" alike.
class OptionReader {
public:
    OptionReader(const std::vector<std::string_view>& args, std::string_view command)
        : fArgs(args), fCommand(command) {}

    // Next does not check the end itself, so More must be true before each call; the parser loops
    // and ValueOf see to that.
    bool More() const { return fI < fArgs.size(); }
    std::string_view Next() { return fArgs[fI++]; }

    // Whether arg is the long option `name`, alone or with "=value".
    static bool Is(std::string_view arg, std::string_view name) {
        // The length test comes first so that arg[name.size()] exists. Asking for '=' there keeps
        // longer names apart: "--counts" is not "--count", while "--count=" matches with an empty
        // value.
        return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                               arg[name.size()] == '=');
    }

    // The value of option `name` given as `arg`: after '=', or the next argument.
    std::string_view ValueOf(std::string_view name, std::string_view arg) {
        // For "--count=5" the '=' is at index 7 and substr(8) gives "5". "--count=" gives an empty
        // value and does not take the next argument. A separate value is taken as it stands, even
        // with a leading dash.
        if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
        if (!More()) Fail("option " + std::string(name) + " needs a value");
        return Next();
    }

    template <class Int>
    Int Number(std::string_view name, std::string_view text, Int min, Int max) {
        Int v{};
        // from_chars stops at the first character that does not fit, so ptr must reach the end:
        // "12x" is refused, and so is a leading space or '+'. A number too large for Int sets ec,
        // and a minus sign is no match for an unsigned Int.
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || v < min ||
            v > max)
            Fail("invalid value for " + std::string(name) + ": '" + ShownToken(text) +
                 "' (expected " + std::to_string(min) + " to " + std::to_string(max) + ")");
        return v;
    }

    // A comma-separated list, each item through parse.
    template <class T, class Parse>
    std::vector<T> List(std::string_view name, std::string_view text, Parse parse) {
        std::vector<T> items;
        for (size_t start = 0;;) {
            // At the last item comma is npos, and npos - start is still larger than what is left,
            // so substr cuts it at the end: "10,20" gives substr(0, 2), then everything from 3.
            const size_t comma = text.find(',', start);
            const std::string_view item = text.substr(start, comma - start);
            // Catches an empty text, a leading or doubled comma, and a trailing one: after "10,"
            // start equals the size and the item is empty. A returned list therefore has at least
            // one item.
            if (item.empty())
                Fail("invalid value for " + std::string(name) + ": '" + ShownToken(text) +
                     "' (an empty item)");
            items.push_back(parse(item));
            if (comma == std::string_view::npos) return items;
            start = comma + 1;
        }
    }

    [[noreturn]] void Unknown(std::string_view arg) {
        Fail("unknown option '" + ShownToken(arg) + "' (see 'tessik " + std::string(fCommand) +
             " --help')");
    }

    // Always throws, which is why lambdas and branches that call it need no return value
    // afterwards.
    [[noreturn]] void Fail(const std::string& what) {
        throw CliError("tessik " + std::string(fCommand) + ": " + what);
    }

private:
    // A reference, not a copy: the argument vector must outlive the reader.
    const std::vector<std::string_view>& fArgs;
    std::string_view fCommand;
    size_t fI = 0;
};

// The names a list option accepts, for its error message.
template <class Table>
std::string NamesOf(const Table& table) {
    std::string names;
    for (const auto& entry : table) names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

// A list option whose value is "all", or names that `lookup` turns into
// values; `table` lists every name, in the order "all" stands for.
template <class Table, class Lookup>
auto AllOrNamed(OptionReader& r, std::string_view option, std::string_view what,
                std::string_view text, const Table& table, Lookup lookup) {
    using Value = typename decltype(lookup(std::string_view{}))::value_type;
    // "all" counts only as the whole text; within a list, as in "all,x", it goes to lookup like
    // other names.
    if (text != "all")
        return r.List<Value>(option, text, [&](std::string_view s) {
            if (auto value = lookup(s)) return *value;
            r.Fail("unknown " + std::string(what) + " '" + ShownToken(s) + "' (expected all or " +
                   NamesOf(table) + ")");
        });
    std::vector<Value> all;
    // The result is dereferenced untested, so lookup must know every name in table.
    for (const auto& entry : table) all.push_back(*lookup(entry.name));
    return all;
}

// Each item once, where it first appears: a list that names one twice runs
// and reports it once.
template <class T>
void KeepFirst(std::vector<T>& items) {
    // Searches the kept items for each new one, which needs only == and keeps the order: 5,3,5
    // becomes 5,3. The cost is quadratic, so this is for short lists.
    std::vector<T> kept;
    for (const T& item : items)
        if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(item);
    items = std::move(kept);
}

}  // namespace

SortOptions ParseSortOptions(const std::vector<std::string_view>& args) {
    SortOptions opt;
    OptionReader r(args, "sort");
    bool onlyFiles = false;
    auto addFile = [&](std::string_view a) {
        if (a.empty()) r.Fail("an empty file name");
        opt.files.emplace_back(a);
    };
    // --help only sets a flag and reading goes on, so a mistake after it still throws.
    while (r.More()) {
        const std::string_view a = r.Next();
        // The size test sends "-" to the files and an empty argument to addFile, which refuses it,
        // and makes a[0] and a[1] valid in the branches below. After "--" even "-r" is a file.
        if (onlyFiles || a.size() < 2 || a[0] != '-') addFile(a);
        else if (a == "--") onlyFiles = true;
        else if (a == "--help" || a == "-h") opt.help = true;
        else if (a == "--descending" || a == "--reverse" || a == "-r") opt.descending = true;
        else if (a == "--stats") opt.stats = true;
        else if (a == "-o" || OptionReader::Is(a, "--output") || a.substr(0, 2) == "-o") {
            // The second character tells the spellings apart: 'o' in "-oFILE", '-' in "--output".
            const std::string_view name = a[1] == 'o' ? "-o" : "--output";
            // A joined short value starts right after the letter, so "-oout.txt" gives "out.txt".
            // A bare "-o" and both long forms go through ValueOf.
            const std::string_view value =
                a.size() > 2 && a[1] == 'o' ? a.substr(2) : r.ValueOf(name, a);
            if (value.empty()) r.Fail("option " + std::string(name) + ": an empty file name");
            if (opt.output) r.Fail("more than one output file");
            opt.output = std::string(value);
        } else r.Unknown(a);
    }
    return opt;
}

BenchOptions ParseBenchOptions(const std::vector<std::string_view>& args) {
    BenchOptions opt;
    OptionReader r(args, "bench");
    // count has a default of its own, so its value cannot show whether --count was given. An empty
    // sizes can, because List never returns an empty list.
    bool countGiven = false, contendersGiven = false;
    while (r.More()) {
        const std::string_view a = r.Next();
        // May take the next argument off the reader, so a branch must call it just once.
        auto value = [&](std::string_view name) { return r.ValueOf(name, a); };
        if (a == "--help" || a == "-h") opt.help = true;
        else if (a == "--descending") opt.ascending = false, opt.descending = true;
        else if (a == "--engine-only") opt.engineOnly = true;
        else if (OptionReader::Is(a, "--count")) {
            opt.count = r.Number<int32_t>("--count", value("--count"), 1, INT32_MAX);
            countGiven = true;
        } else if (OptionReader::Is(a, "--sizes")) {
            // List splits and Number checks each item, so the message for "1000,2x" quotes only
            // '2x'.
            opt.sizes = r.List<int32_t>("--sizes", value("--sizes"), [&](std::string_view s) {
                return r.Number<int32_t>("--sizes", s, 1, INT32_MAX);
            });
        } else if (OptionReader::Is(a, "--range"))
            opt.range = r.Number<uint32_t>("--range", value("--range"), 0, UINT32_MAX);
        else if (OptionReader::Is(a, "--seed"))
            opt.seed = r.Number<uint32_t>("--seed", value("--seed"), 0, UINT32_MAX);
        else if (OptionReader::Is(a, "--repeat"))
            opt.repeat = r.Number<int32_t>("--repeat", value("--repeat"), 1, 1000);
        else if (OptionReader::Is(a, "--warmup"))
            opt.warmup = r.Number<int32_t>("--warmup", value("--warmup"), 0, 1000);
        else if (OptionReader::Is(a, "--layout")) {
            const std::string_view l = value("--layout");
            if (l == "both") opt.layouts = {bench::Layout::Ordered, bench::Layout::Scattered};
            else if (auto layout = bench::LayoutNamed(l)) opt.layouts = {*layout};
            else
                r.Fail("invalid value for --layout: '" + ShownToken(l) +
                       "' (expected ordered, scattered or both)");
        } else if (OptionReader::Is(a, "--element")) {
            opt.elements = AllOrNamed(r, "--element", "element", value("--element"),
                                      bench::AllElements(), bench::ElementNamed);
        } else if (a == "-o" || OptionReader::Is(a, "--output")) {
            const std::string_view name = a[1] == 'o' ? "-o" : "--output";
            const std::string_view file = r.ValueOf(name, a);
            if (file.empty()) r.Fail("option " + std::string(name) + ": an empty file name");
            opt.output = std::string(file);
        } else if (OptionReader::Is(a, "--direction")) {
            const std::string_view d = value("--direction");
            // Each choice sets both flags, so the last direction option wins whole: "--descending
            // --direction ascending" runs ascending only.
            if (d == "ascending") opt.ascending = true, opt.descending = false;
            else if (d == "descending") opt.ascending = false, opt.descending = true;
            else if (d == "both") opt.ascending = opt.descending = true;
            else
                r.Fail("invalid value for --direction: '" + ShownToken(d) +
                       "' (expected ascending, descending or both)");
        } else if (OptionReader::Is(a, "--shape")) {
            opt.shapes = AllOrNamed(r, "--shape", "shape", value("--shape"), AllShapes(),
                                    ShapeNamed);
        } else if (OptionReader::Is(a, "--contenders")) {
            contendersGiven = true;
            opt.contenders = AllOrNamed(r, "--contenders", "contender", value("--contenders"),
                                        bench::AllContenders(), bench::ContenderNamed);
        } else if (OptionReader::Is(a, "--format")) {
            const std::string_view f = value("--format");
            if (f == "table") opt.format = ReportFormat::Table;
            else if (f == "csv") opt.format = ReportFormat::Csv;
            else if (f == "json") opt.format = ReportFormat::Json;
            else
                r.Fail("invalid value for --format: '" + ShownToken(f) +
                       "' (expected table, csv or json)");
        } else if (!a.empty() && a[0] == '-') r.Unknown(a);
        else r.Fail("unexpected argument '" + ShownToken(a) + "'");
    }
    if (countGiven && !opt.sizes.empty()) r.Fail("--count and --sizes do not go together");
    if (opt.engineOnly && contendersGiven)
        r.Fail("--engine-only and --contenders do not go together");
    // layouts[0] exists because the default holds one layout and each --layout stores one or two.
    if (opt.engineOnly && (opt.layouts.size() > 1 || opt.layouts[0] != bench::Layout::Ordered ||
                           opt.elements != std::vector{bench::Element::Int32}))
        r.Fail("--engine-only fills the window's list: ordered int32 values only");
    // Must come before the fill below, which would otherwise take the empty list to mean every
    // contender.
    if (opt.engineOnly) opt.contenders = {bench::Contender::Engine};
    if (opt.contenders.empty())
        for (const bench::ContenderInfo& c : bench::AllContenders())
            opt.contenders.push_back(c.contender);
    // An empty sizes stays empty here, and Sizes() then falls back to count. Layouts need no such
    // pass, since "both" names two different ones.
    KeepFirst(opt.sizes);
    KeepFirst(opt.shapes);
    KeepFirst(opt.contenders);
    KeepFirst(opt.elements);
    return opt;
}

}  // namespace tessik::cli
