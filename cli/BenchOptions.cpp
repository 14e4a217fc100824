/*
 * Turns the arguments of the bench command into a checked plan. One table pairs each option's
 * spelling and help with a small handler that writes the value into a BenchArgs, and
 * ParseBenchOptions has ParseArgs work through it. A handler checks only its own value; rules that
 * join several options wait until everything is read, so they hold whatever the order on the
 * command line. Last, the default contenders are filled in if none were chosen, and repeated items
 * are dropped.
 */
#include "cli/BenchOptions.h"

#include <algorithm>
#include <array>

#include "catalogue/NameTable.h"
#include "catalogue/Sorts.h"
#include "cli/Text.h"

namespace tessik::cli {

namespace {

// A list option whose value is "all", or names that `names` turns into
// values, in the order "all" stands for.
template <class Table>
auto AllOrNamed(const OptionArg& a, std::string_view what, const Table& names) {
    using Value = typename Table::Value;
    // The word "all" counts only as the whole value; as one item of a longer list it is looked up
    // like any other name.
    if (a.Value() != "all")
        return a.List<Value>([&](std::string_view s) {
            if (auto value = names.Named(s)) return *value;
            // Fail has to leave by an exception, since the lambda has no value to return after it.
            a.Fail("unknown " + std::string(what) + " '" + ShownToken(s) + "' (expected all or " +
                   names.Names() + ")");
        });
    std::vector<Value> all;
    // Each record is looked up by its own name because this template does not know which member
    // holds the value; the table does. The dereference relies on a table finding each of its own
    // names.
    for (const auto& record : names.Records()) all.push_back(*names.Named(record.name));
    return all;
}

// Each item once, where it first appears: a list that names one twice runs
// and reports it once.
template <class T>
void KeepFirst(std::vector<T>& items) {
    // For 5,3,5,1 this keeps 5,3,1. Sorting first would be quicker on long lists but would lose
    // the order the user gave, which is also the order of the plan.
    std::vector<T> kept;
    for (const T& item : items)
        if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(item);
    items = std::move(kept);
}

// One of a few words, each standing for a value.
template <class Table>
typename Table::Value OneOf(const OptionArg& a, const Table& words) {
    if (auto value = words.Named(a.Value())) return *value;
    // As with Fail above, Invalid must not return, because the function has nothing to return
    // after it.
    a.Invalid(a.Value(), "expected " + words.Names(" or "));
}

// Gives a plain word the shape of a catalogue record, a value beside a name, so that NameTable can
// serve small fixed choices as it serves the sorts.
template <class T>
struct Word {
    T value;
    std::string_view name;
};

// Two flags and not an enum, because the plan holds the directions separately and both can be set.
// No word below stands for neither, so --direction cannot leave a plan without a direction.
struct Directions {
    bool ascending, descending;
    friend bool operator==(const Directions&, const Directions&) = default;
};
constexpr std::array<Word<Directions>, 3> kDirections{{
    {{true, false}, "ascending"},
    {{false, true}, "descending"},
    {{true, true}, "both"},
}};
constexpr program::NameTable<Word<Directions>, &Word<Directions>::value> kDirectionWords{kDirections};

// The layouts' names, and both.
enum class Layouts { Ordered, Scattered, Both };
constexpr std::array<Word<Layouts>, 3> kLayouts{{
    {Layouts::Ordered, "ordered"},
    {Layouts::Scattered, "scattered"},
    {Layouts::Both, "both"},
}};
constexpr program::NameTable<Word<Layouts>, &Word<Layouts>::value> kLayoutWords{kLayouts};

constexpr std::array<Word<ReportFormat>, 3> kFormats{{
    {ReportFormat::Table, "table"},
    {ReportFormat::Csv, "csv"},
    {ReportFormat::Json, "json"},
}};
constexpr program::NameTable<Word<ReportFormat>, &Word<ReportFormat>::value> kFormatWords{kFormats};

std::string ContendersHelp() {
    std::string defaults;
    // The separator goes in front of each name but the first, so the list neither starts nor ends
    // with a comma.
    for (bench::Contender c : bench::DefaultContenders())
        defaults.append(defaults.empty() ? "" : ", ").append(bench::InfoOf(c).name);
    return program::SortsHelp(program::kUsedByBench) + ", or all. Default: " + defaults;
}

}  // namespace

const std::vector<Option<BenchArgs>>& BenchOptionTable() {
    using A = BenchArgs;
    // Built on the first call, since parts of the help are put together at run time, and then kept
    // for the rest of the program, so references to its entries stay valid.
    static const std::vector<Option<A>> table = {
        {{0, {"shape"}, "SHAPE,...", ShapeNames().Help() + ", or all (default: random)"},
         [](A& p, const OptionArg& a) { p.options.shapes = AllOrNamed(a, "shape", ShapeNames()); }},
        {{0, {"sizes"}, "N,...", "numbers of values, each at least 1 (default 1000000)"},
         [](A& p, const OptionArg& a) {
             p.options.sizes = a.List<int32_t>(
                 [&](std::string_view s) { return a.Number<int32_t>(s, 1, INT32_MAX); });
             // Both --sizes and --count write the sizes, so the list alone cannot tell which was
             // given; the two flags let ParseBenchOptions refuse the pair.
             p.sizesGiven = true;
         }},
        {{0, {"count"}, "N", "the same as --sizes N"},
         [](A& p, const OptionArg& a) {
             p.options.count = a.Number<int32_t>(1, INT32_MAX);
             // Replaces the whole list, default included: --count 500 leaves the single size 500.
             p.options.sizes = {p.options.count};
             p.countGiven = true;
         }},
        {{0, {"direction"}, "D", "ascending (default), descending or both"},
         [](A& p, const OptionArg& a) {
             const Directions d = OneOf(a, kDirectionWords);
             // Both flags are overwritten, so nothing remains of the default or of an earlier
             // --descending.
             p.options.ascending = d.ascending;
             p.options.descending = d.descending;
         }},
        {{0, {"descending"}, {}, "the same as --direction descending"},
         [](A& p, const OptionArg&) {
             // Ascending is on by default and has to be cleared, or the run would cover both
             // directions.
             p.options.ascending = false;
             p.options.descending = true;
         }},
        {{0, {"layout"}, "L",
          "ordered (default: the nodes allocated in list order), scattered (the same values, "
          "the nodes' addresses in random order, as after a first sort) or both"},
         [](A& p, const OptionArg& a) {
             using bench::Layout;
             switch (OneOf(a, kLayoutWords)) {
             case Layouts::Ordered: p.options.layouts = {Layout::Ordered}; break;
             case Layouts::Scattered: p.options.layouts = {Layout::Scattered}; break;
             case Layouts::Both: p.options.layouts = {Layout::Ordered, Layout::Scattered}; break;
             }
         }},
        {{0, {"element"}, "E,...",
          "int32 (default), record64 (a 64-byte record keyed by an int64 member), string16 (a "
          "16-letter std::string), or all; the engine sorts int32 only"},
         [](A& p, const OptionArg& a) {
             p.options.elements = AllOrNamed(a, "element", bench::ElementNames());
         }},
        {{0, {"contenders"}, "NAME,...", ContendersHelp()},
         [](A& p, const OptionArg& a) {
             // Records that the user chose the contenders, even if the choice equals the default;
             // two checks in ParseBenchOptions depend on it.
             p.contendersGiven = true;
             p.options.contenders = AllOrNamed(a, "contender", bench::ContenderNames());
         }},
        {{0, {"format"}, "F", "table (default), csv or json",
          "Times are shown in the unit that suits each (ns, µs, ms, s), and each block of the "
          "table ends with its fastest contender against std::list::sort. CSV has a header "
          "line; JSON holds the version, the seed, the machine (processor, cores, caches, "
          "load), the compiler, the build type, the date and one record a run."},
         [](A& p, const OptionArg& a) {
             p.options.format = OneOf(a, kFormatWords);
         }},
        {{'o', {"output"}, "FILE", "write the report to FILE instead of standard output"},
         [](A& p, const OptionArg& a) {
             // Refused here as a mistake in the option, before the plan is checked or any file
             // opened.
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
         [](A& p, const OptionArg&) { p.options.fillFromGenerator = true; }},
        {{'h', {"help"}, {}, "show this help and exit"},
         [](A& p, const OptionArg&) { p.options.help = true; }},
    };
    return table;
}

BenchOptions ParseBenchOptions(const std::vector<std::string_view>& args) {
    BenchArgs parsed;
    ParseArgs("bench", BenchOptionTable(), args, false, parsed);
    BenchOptions& opt = parsed.options;
    // Carries no option's name or value, for mistakes that lie in a combination and not in one
    // option.
    const OptionArg whole("bench", {}, {});
    if (parsed.countGiven && parsed.sizesGiven)
        whole.Fail("--count and --sizes do not go together");
    if (opt.fillFromGenerator && parsed.contendersGiven)
        whole.Fail("--engine-only and --contenders do not go together");
    // Compares values and does not ask what was given: --layout ordered passes with --engine-only,
    // while --layout both makes a list of two and fails.
    if (opt.fillFromGenerator && (opt.layouts != std::vector{bench::Layout::Ordered} ||
                           opt.elements != std::vector{bench::Element::Int32}))
        whole.Fail("--engine-only fills the window's list: ordered int32 values only");
    // Setting the contender here also keeps the default contenders from being filled in further
    // down.
    if (opt.fillFromGenerator) {
        opt.contenders = {bench::Contender::Engine};
        opt.baseline.reset();  // no ratios
    }
    // Otherwise the run would print headers and nothing, and exit 0.
    const auto onlyEngine = [&] {
        // This is true of an empty list as well, which is why the check below first asks whether
        // contenders were given.
        return std::all_of(opt.contenders.begin(), opt.contenders.end(),
                           [](bench::Contender c) { return c == bench::Contender::Engine; });
    };
    // Fails for the engine alone with record64, but passes when int32 is among the elements or
    // another contender is listed, as something is then left to run.
    if (parsed.contendersGiven && onlyEngine() &&
        std::find(opt.elements.begin(), opt.elements.end(), bench::Element::Int32) == opt.elements.end())
        whole.Fail("the engine sorts int32 only: add --element int32, or other contenders");
    // Has to come after the checks, which look at what the user chose and not at the defaults.
    if (opt.contenders.empty()) opt.contenders = bench::DefaultContenders();
    // The layouts need no such pass: --layout takes one word, and none of the three lists a layout
    // twice.
    KeepFirst(opt.sizes);
    KeepFirst(opt.shapes);
    KeepFirst(opt.contenders);
    KeepFirst(opt.elements);
    return opt;
}

}  // namespace tessik::cli
