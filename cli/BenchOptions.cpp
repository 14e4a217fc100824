#include "cli/BenchOptions.h"

#include <algorithm>

#include "cli/Text.h"

namespace tessik::cli {

namespace {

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
auto AllOrNamed(const OptionArg& a, std::string_view what, const Table& table, Lookup lookup) {
    using Value = typename decltype(lookup(std::string_view{}))::value_type;
    if (a.Value() != "all")
        return a.List<Value>([&](std::string_view s) {
            if (auto value = lookup(s)) return *value;
            a.Fail("unknown " + std::string(what) + " '" + ShownToken(s) + "' (expected all or " +
                   NamesOf(table) + ")");
        });
    std::vector<Value> all;
    for (const auto& entry : table) all.push_back(*lookup(entry.name));
    return all;
}

// Each item once, where it first appears: a list that names one twice runs
// and reports it once.
template <class T>
void KeepFirst(std::vector<T>& items) {
    std::vector<T> kept;
    for (const T& item : items)
        if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(item);
    items = std::move(kept);
}

// One of a few words, each standing for a value.
template <class T>
T OneOf(const OptionArg& a, std::initializer_list<std::pair<std::string_view, T>> words) {
    std::string expected;
    size_t i = 0;
    for (const auto& [word, value] : words) {
        if (a.Value() == word) return value;
        expected += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(word);
        ++i;
    }
    a.Invalid(a.Value(), "expected " + expected);
}

}  // namespace

const std::vector<Option<BenchArgs>>& BenchOptionTable() {
    using A = BenchArgs;
    static const std::vector<Option<A>> table = {
        {{0, {"shape"}, "SHAPE,...",
          "random (default: the program's generator on 0 .. R-1), random32 (the whole 32-bit "
          "range), sorted, reversed, few-distinct (four values), organ-pipe (up, then down), "
          "sawtooth (ascending runs of 1000), nearly-sorted (sorted, then 1 % swapped), "
          "shrinking-runs (ascending runs of k, k-1, ..., 2, each below the one before), or all"},
         [](A& p, const OptionArg& a) {
             p.options.shapes = AllOrNamed(a, "shape", AllShapes(), ShapeNamed);
         }},
        {{0, {"sizes"}, "N,...", "numbers of values, each at least 1 (default 1000000)"},
         [](A& p, const OptionArg& a) {
             p.options.sizes = a.List<int32_t>(
                 [&](std::string_view s) { return a.Number<int32_t>(s, 1, INT32_MAX); });
         }},
        {{0, {"count"}, "N", "the same as --sizes N"},
         [](A& p, const OptionArg& a) {
             p.options.count = a.Number<int32_t>(1, INT32_MAX);
             p.countGiven = true;
         }},
        {{0, {"direction"}, "D", "ascending (default), descending or both"},
         [](A& p, const OptionArg& a) {
             const auto [asc, desc] = OneOf<std::pair<bool, bool>>(
                 a, {{"ascending", {true, false}},
                     {"descending", {false, true}},
                     {"both", {true, true}}});
             p.options.ascending = asc;
             p.options.descending = desc;
         }},
        {{0, {"descending"}, {}, "the same as --direction descending"},
         [](A& p, const OptionArg&) {
             p.options.ascending = false;
             p.options.descending = true;
         }},
        {{0, {"layout"}, "L",
          "ordered (default: the nodes allocated in list order), scattered (the same values, "
          "the nodes' addresses in random order, as after a first sort) or both"},
         [](A& p, const OptionArg& a) {
             using bench::Layout;
             p.options.layouts = OneOf<std::vector<Layout>>(
                 a, {{"ordered", {Layout::Ordered}},
                     {"scattered", {Layout::Scattered}},
                     {"both", {Layout::Ordered, Layout::Scattered}}});
         }},
        {{0, {"element"}, "E,...",
          "int32 (default), record64 (a 64-byte record keyed by an int64 member), string16 (a "
          "16-letter std::string), int64 (spread over 62 bits), double, pair (a "
          "std::pair<int32_t, int32_t>), string48 (a 48-letter std::string whose first 24 are "
          "shared by all), or all; the engine sorts int32 only"},
         [](A& p, const OptionArg& a) {
             p.options.elements =
                 AllOrNamed(a, "element", bench::AllElements(), bench::ElementNamed);
         }},
        {{0, {"contenders"}, "NAME,...",
          "engine (the program's engine), tessik, tessik-stable, power (the library's sorts on "
          "a std::list), std-list (std::list::sort), std-sort, std-stable-sort (on a "
          "std::vector), vector-relink, vector-relink-stable (the list's iterators copied to a "
          "vector, std::sort or std::stable_sort, the list relinked), vector-key-relink, "
          "vector-key-relink-stable (the same on (key, iterator) pairs), fast, fast-key, "
          "fast-lambda (tessik::sort, by element, by key or by a lambda comparing the keys), "
          "floor (what any relinking sort pays: the fill from both ends, a key sort, the "
          "relink, each timed apart; it adds an x floor column), or all. Default: engine, "
          "power, fast, std-list, vector-relink, vector-relink-stable. Lists shorter than "
          "32768 values are timed in batches of fresh lists"},
         [](A& p, const OptionArg& a) {
             p.contendersGiven = true;
             p.options.contenders =
                 AllOrNamed(a, "contender", bench::AllContenders(), bench::ContenderNamed);
         }},
        {{0, {"format"}, "F", "table (default), csv or json",
          "Times are shown in the unit that suits each (ns, µs, ms, s), and each block of the "
          "table ends with its fastest contender against std::list::sort. CSV has a header "
          "line; JSON holds the version, the seed, the machine (processor, cores, caches, "
          "load), the compiler, the build type, the date and one record a run."},
         [](A& p, const OptionArg& a) {
             p.options.format = OneOf<ReportFormat>(
                 a, {{"table", ReportFormat::Table}, {"csv", ReportFormat::Csv},
                     {"json", ReportFormat::Json}});
         }},
        {{'o', {"output"}, "FILE", "write the report to FILE instead of standard output"},
         [](A& p, const OptionArg& a) {
             if (a.Value().empty()) a.Fail("option " + std::string(a.Spelled()) + ": an empty file name");
             p.options.output = std::string(a.Value());
         }},
        {{0, {"range"}, "R", "random values are drawn from 0 .. R-1 (default 10000000)"},
         [](A& p, const OptionArg& a) { p.options.range = a.Number<uint32_t>(1, UINT32_MAX); }},
        {{0, {"seed"}, "S", "generator seed (default 20240601)"},
         [](A& p, const OptionArg& a) { p.options.seed = a.Number<uint32_t>(0, UINT32_MAX); }},
        {{0, {"warmup"}, "W",
          "untimed runs of each contender before the timed ones (default 0: the run that "
          "counts comes first and warms up)"},
         [](A& p, const OptionArg& a) { p.options.warmup = a.Number<int32_t>(0, 1000); }},
        {{0, {"repeat"}, "K", "timed runs of each contender (default 3)"},
         [](A& p, const OptionArg& a) { p.options.repeat = a.Number<int32_t>(1, 1000); }},
        {{0, {"engine-only"}, {},
          "the engine alone, its list filled straight from the generator (for measuring its "
          "memory); no ratios"},
         [](A& p, const OptionArg&) { p.options.engineOnly = true; }},
        {{'h', {"help"}, {}, "show this help and exit"},
         [](A& p, const OptionArg&) { p.options.help = true; }},
    };
    return table;
}

BenchOptions ParseBenchOptions(const std::vector<std::string_view>& args) {
    BenchArgs parsed;
    ParseArgs("bench", BenchOptionTable(), args, false, parsed);
    BenchOptions& opt = parsed.options;
    const OptionArg whole("bench", {}, {});
    if (parsed.countGiven && !opt.sizes.empty())
        whole.Fail("--count and --sizes do not go together");
    if (opt.engineOnly && parsed.contendersGiven)
        whole.Fail("--engine-only and --contenders do not go together");
    if (opt.engineOnly && (opt.layouts != std::vector{bench::Layout::Ordered} ||
                           opt.elements != std::vector{bench::Element::Int32}))
        whole.Fail("--engine-only fills the window's list: ordered int32 values only");
    if (opt.engineOnly) opt.contenders = {bench::Contender::Engine};
    // Otherwise the run would print headers and nothing, and exit 0.
    const auto onlyEngine = [&] {
        return std::all_of(opt.contenders.begin(), opt.contenders.end(),
                           [](bench::Contender c) { return c == bench::Contender::Engine; });
    };
    if (parsed.contendersGiven && onlyEngine() &&
        std::find(opt.elements.begin(), opt.elements.end(), bench::Element::Int32) == opt.elements.end())
        whole.Fail("the engine sorts int32 only: add --element int32, or other contenders");
    if (opt.contenders.empty()) opt.contenders = bench::DefaultContenders();
    KeepFirst(opt.sizes);
    KeepFirst(opt.shapes);
    KeepFirst(opt.contenders);
    KeepFirst(opt.elements);
    return opt;
}

}  // namespace tessik::cli
