/*
 * Turns the arguments of tessik sort into one SortOptions. Each entry of a table pairs an option's
 * names and help with a small function that stores its value, so most of these functions judge
 * only their own option. ParseSortOptions runs the arguments through that table and then does what
 * needs the whole command line: it fills in the default algorithm, refuses combinations that
 * exclude each other, and completes the keys in opt.order from the global flags. That second step
 * has to wait for the last argument, since a global flag may follow the -k it applies to.
 */
#include "cli/SortOptions.h"

#include <bit>
#include <unistd.h>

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
        // Added inside the parenthesis that the entry's name opened, before the "), " below closes
        // it.
        if (a.id == program::SortId::Engine)
            s.append(", on lines that are each a 32-bit integer as tessik writes one, with -n; "
                     "--stats shows its data count");
        if (a.id == program::SortId::Fast) s.append(", the default: an array of 16 bytes a line beside the lines");
        s.append("), ");
    }
    // Drops the ", " left after the last entry, so that the sentence can end with the full stop
    // that follows.
    s.resize(s.size() - 2);
    // Where the 470 million comes from: runs of lengths 2 to k hold about k^2/2 values, so a
    // million values give k of about 1414, and 1414^3/6 is about 471 million.
    s.append(
        ". The default is fast, or power where -S leaves too little memory for fast's array. "
        "The Tessik rule (engine, tessik, stable) has a bad case, ascending runs of lengths "
        "k, k-1, ..., 2, each below the one before, which take about k^3/6 comparisons (some 470 "
        "million for a million values): on input from others use power or fast");
    return s;
}

using O = SortOptions;

// An option tessik sort knows but does not do: refused by name.
Option<O> Unsupported(char letter, std::string_view name, std::string_view value = {}) {
    // The entry stays in the table, so the option is listed in the help and recognised, but its
    // action does nothing except fail with the spelling taken from the argument.
    return {{letter, {name}, value, "not supported: refused (exit status 2)"},
            [](O&, const OptionArg& a) { a.Fail("option " + std::string(a.Spelled()) + " is not supported"); }};
}

// Shared by -c, -C and --check=WHEN. The last one given decides o.check, while checkLetters
// gathers each letter once: -c -c leaves "c", but -c --check=quiet leaves "cC", and
// ParseSortOptions refuses more than one letter.
void SetCheck(O& o, const OptionArg& a, bool quiet) {
    const char letter = quiet ? 'C' : 'c';
    if (o.checkLetters.find(letter) == std::string::npos) o.checkLetters += letter;
    o.check = quiet ? O::Check::Quiet : O::Check::Report;
    (void)a;
}

// -S: a size with an optional unit (K when none; % of the memory).
uint64_t BufferSize(const OptionArg& a) {
    const std::string_view v = a.Value();
    size_t i = 0;
    uint64_t n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        // Tested before the multiplication, so n is at most 2^50 when it is multiplied by 10 and a
        // long run of digits cannot wrap around to a small size.
        if (n > (uint64_t{1} << 50)) a.Invalid(v, "too large");
        n = n * 10 + static_cast<uint64_t>(v[i++] - '0');
    }
    // At least one digit is needed and at most one character may follow the digits, so "M" and
    // "512MB" are both refused.
    if (i == 0 || v.size() > i + 1) a.Invalid(v, "expected a size such as 512M, 2G or 50%");
    // With no unit the number counts KiB: -S 512 is 512 * 1024 = 524288 bytes.
    const char unit = i < v.size() ? v[i] : 'K';
    if (unit == '%') {
        // A percentage of the physical memory. The division comes before the multiplication, which
        // keeps the product smaller at the cost of a few bytes: 50% of 17179869184 bytes gives
        // 171798691 * 50 = 8589934550, 42 less than the exact half.
        const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) / 100 * n;
    }
    // A unit's position here is its power of 1024, so b is 0, K is 1 and G is 3. The order of the
    // letters must not change.
    static constexpr std::string_view kUnits = "bKMGTPEZY";
    // Only k, m, g and t are also taken in lower case; any other character must stand in kUnits as
    // it is written.
    size_t power = kUnits.find(unit == 'k' ? 'K' : unit == 'm' ? 'M' : unit == 'g' ? 'G' : unit == 't' ? 'T' : unit);
    if (power == std::string_view::npos) a.Invalid(v, "expected a size such as 512M, 2G or 50%");
    // Saturates instead of wrapping. Up to 2^53 the product is at most 2^63 and fits; above that n
    // becomes UINT64_MAX, which is itself above 2^53 and so stays there for the remaining steps.
    // For 2G the loop runs three times and gives 2147483648.
    for (size_t p = 0; p < power; ++p) n = n > (uint64_t{1} << 53) ? UINT64_MAX : n * 1024;
    return n;
}

}  // namespace

const std::vector<Option<SortOptions>>& SortOptionTable() {
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays valid.
    static const std::vector<Option<O>> table = {
        {{'b', {"ignore-leading-blanks"}, {}, "ignore blanks before a key (and before each -k field)"},
         [](O& o, const OptionArg&) { o.global.skipStartBlanks = o.global.skipEndBlanks = true; }},
        {{'g', {"general-numeric-sort"}, {},
          "compare as floating-point numbers (exponents, inf, nan): first what is no number, "
          "then NaN, -inf, the numbers, inf"},
         [](O& o, const OptionArg&) { ApplyKeyFlag('g', o.global, true); }},
        {{'h', {"human-numeric-sort"}, {}, "compare human sizes such as 2K or 1.5G (the unit first, then the number)"},
         [](O& o, const OptionArg&) { ApplyKeyFlag('h', o.global, true); }},
        {{'n', {"numeric-sort"}, {},
          "compare as decimal numbers: blanks, an optional '-', digits, a '.' and digits; "
          "what is not a number is 0"},
         [](O& o, const OptionArg&) { ApplyKeyFlag('n', o.global, true); }},
        {{0, {"sort"}, "WORD", "numeric, general-numeric or human-numeric: as -n, -g or -h"},
         [](O& o, const OptionArg& a) {
             const std::string_view v = a.Value();
             // Goes through the same function as the letters, so that --sort=numeric together with
             // -g is caught as a conflict just as -n -g is.
             if (v == "numeric") ApplyKeyFlag('n', o.global, true);
             else if (v == "general-numeric") ApplyKeyFlag('g', o.global, true);
             else if (v == "human-numeric") ApplyKeyFlag('h', o.global, true);
             else if (v == "month" || v == "random" || v == "version")
                 a.Fail("--sort=" + std::string(v) + " is not supported");
             else a.Invalid(v, "expected numeric, general-numeric or human-numeric");
         }},
        {{'r', {"reverse", "descending"}, {}, "greatest first (default: smallest first)"},
         [](O& o, const OptionArg&) { o.global.reverse = true; }},
        {{'k', {"key"}, "KEYDEF",
          "sort by a key: F[.C][OPTS][,F[.C][OPTS]], fields F and characters C from 1, OPTS "
          "of b, g, h, n, r; several -k compare in turn",
          "A key with no OPTS of its own takes the global -b, -g, -h, -n and -r. Without -t a "
          "field begins with the blanks before it. An end C of 0 (or none) means the end of "
          "field F; no end, the end of the line."},
         [](O& o, const OptionArg& a) {
             // Stored as given, without the global flags: they may still come later, as in -k2 -n,
             // and ParseSortOptions fills them in at the end.
             SortKey key;
             const std::string error = ParseKey(a.Value(), key);
             if (!error.empty()) a.Fail(error);
             o.keys.push_back(key);
         }},
        {{'t', {"field-separator"}, "SEP", "fields are separated by the byte SEP ('\\0' for NUL), not by blanks"},
         [](O& o, const OptionArg& a) {
             std::string_view v = a.Value();
             if (v.empty()) a.Fail("empty tab");
             // Through unsigned char, so that a byte above 127 does not turn negative: 0xE9
             // becomes 233. Negative values are kept for "no separator given".
             int sep = static_cast<unsigned char>(v[0]);
             if (v.size() != 1) {
                 // The two characters backslash and 0 stand for NUL, which cannot itself be part
                 // of a command-line argument.
                 if (v == "\\0") sep = 0;
                 else a.Fail("multi-character tab '" + ShownToken(v) + "'");
             }
             // Repeating -t with the same byte is accepted; only a different byte is a mistake.
             if (o.order.separator >= 0 && o.order.separator != sep) a.Fail("incompatible tabs");
             o.order.separator = sep;
         }},
        {{'s', {"stable"}, {}, "keep lines with equal keys in input order (no last-resort comparison of whole lines)"},
         [](O& o, const OptionArg&) { o.order.stable = true; }},
        {{'u', {"unique"}, {},
          "write the first of each run of lines with equal keys (with -c or -C: check that none repeats)"},
         [](O& o, const OptionArg&) { o.unique = true; }},
        {{'z', {"zero-terminated"}, {}, "lines end with a NUL byte, not a newline"},
         [](O& o, const OptionArg&) { o.order.delimiter = '\0'; }},
        {{'c', {"check"}, "[=WHEN]",
          "check that the one input is sorted, writing nothing: the first line out of order "
          "is named on standard error ('tessik: FILE:LINE: disorder: LINE') and the exit "
          "status is 1; --check=quiet or --check=silent is -C",
          {}, true},
         [](O& o, const OptionArg& a) {
             const std::string_view v = a.Value();
             // No WHEN at all arrives as an empty value and means the reporting check.
             if (v.empty() || v == "diagnose-first") SetCheck(o, a, false);
             else if (v == "quiet" || v == "silent") SetCheck(o, a, true);
             else a.Invalid(v, "expected quiet, silent or diagnose-first");
         }},
        {{'C', {}, {}, "the same as -c, but silent: only the exit status tells"},
         [](O& o, const OptionArg& a) { SetCheck(o, a, true); }},
        {{'m', {"merge"}, {},
          "merge inputs that are each sorted already, in one pass, without sorting; an input "
          "out of order is refused as bad input (exit status 2, nothing written)"},
         [](O& o, const OptionArg&) { o.merge = true; }},
        {{'o', {"output"}, "FILE",
          "write to FILE instead, once the whole input is read and sorted (so FILE may be one "
          "of the inputs)",
          "FILE is opened as it is, so it keeps its owner, group and mode, and a FILE that may "
          "not be written is refused (exit status 2). When FILE is one of the inputs the whole "
          "output is first written to a temporary file (beside FILE, else in the -T "
          "directory, TMPDIR or /tmp): if that fails, FILE is left as it was; if writing FILE "
          "itself then fails, the message names the temporary file that holds the whole "
          "output. A signal removes the temporary file."},
         [](O& o, const OptionArg& a) {
             if (a.Value().empty())
                 a.Fail("option " + std::string(a.Spelled()) + ": an empty file name");
             // The same name twice is accepted; two different names are not.
             if (o.output && *o.output != a.Value()) a.Fail("more than one output file");
             o.output = std::string(a.Value());
         }},
        {{'S', {"buffer-size"}, "SIZE",
          "the memory the sort may take (K when no unit; b, K, M, G, T, or % of the memory): "
          "where fast's array does not fit in it, power sorts in place"},
         [](O& o, const OptionArg& a) { o.bufferBytes = BufferSize(a); }},
        {{'T', {"temporary-directory"}, "DIR", "where -o onto an input may put its temporary file"},
         [](O& o, const OptionArg& a) {
             if (a.Value().empty()) a.Fail("option " + std::string(a.Spelled()) + ": an empty directory name");
             // Each -T adds a directory. MakeTemporary tries them in the order given, after the
             // directory of the output file itself.
             o.temporaryDirs.emplace_back(a.Value());
         }},
        {{0, {"parallel"}, "N", "accepted (N from 1): the sort runs on one thread"},
         [](O&, const OptionArg& a) { a.Number<int64_t>(1, INT64_MAX); }},
        {{0, {"batch-size"}, "NMERGE", "accepted (NMERGE from 2): -m merges all inputs at once"},
         [](O&, const OptionArg& a) { a.Number<int64_t>(2, INT64_MAX); }},
        Unsupported('d', "dictionary-order"),
        Unsupported('f', "ignore-case"),
        Unsupported('i', "ignore-nonprinting"),
        Unsupported('M', "month-sort"),
        Unsupported('R', "random-sort"),
        Unsupported(0, "random-source", "FILE"),
        Unsupported('V', "version-sort"),
        Unsupported(0, "compress-program", "PROG"),
        Unsupported(0, "debug"),
        Unsupported(0, "files0-from", "F"),
        {{'a', {"algorithm"}, "NAME", AlgorithmHelp()},
         [](O& o, const OptionArg& a) {
             o.algorithm = SortAlgorithmNamed(a.Value());
             if (!o.algorithm) a.Invalid(a.Value(), "expected " + SortAlgorithmNames());
             // Needed beside the pointer because the parser later points algorithm at the default:
             // only this tells a chosen sort from the default one, which matters for -m.
             o.algorithmGiven = true;
         }},
        {{0, {"stats"}, {},
          "write comparisons, moves, data count and the sort time in milliseconds to standard "
          "error",
          "One per line: comparisons: N, moves: N, data count: N (the engine's run records), "
          "milliseconds: X. The library's run-merge sorts show runs: N (the natural runs "
          "found) in place of the data count; fast shows its comparisons only (counting them "
          "keeps it from sorting numbers by their digits). Where -S leaves fast's array too "
          "little room and power sorts in its place, a first line says so: sort: power, in "
          "place (fast's array needs N bytes, more than -S gives: N)."},
         [](O& o, const OptionArg&) { o.stats = true; }},
        {{0, {"version"}, {}, "show the version and exit"},
         [](O& o, const OptionArg&) { o.version = true; }},
        {{0, {"help"}, {}, "show this help and exit (-h is --human-numeric-sort)"},
         [](O& o, const OptionArg&) { o.help = true; }},
    };
    return table;
}

SortOptions ParseSortOptions(const std::vector<std::string_view>& args) {
    SortOptions opt;
    // Carries the mistakes that belong to the command line as a whole and not to one option.
    const OptionArg whole("sort", {}, {});
    for (std::string_view file : ParseArgs("sort", SortOptionTable(), args, true, opt, true)) {
        if (file.empty()) whole.Fail("an empty file name");
        opt.files.emplace_back(file);
    }
    if (!opt.algorithm) opt.algorithm = SortAlgorithmNamed("fast");
    // Leaves before the checks of combinations, so --help is answered even beside options that
    // exclude each other. The keys in opt.order are not completed on this path, so such a result
    // is not fit to sort with.
    if (opt.help || opt.version) return opt;

    // Orders that exclude each other, on one key or globally.
    const auto incompatible = [&](unsigned letters, bool reverse) {
        // The bits are 1 for n, 2 for g and 4 for h; a single one is no conflict. For -n -g -r the
        // letters are 3, two bits are set, and the message names '-gnr'. The r is only added to
        // the text: it never causes the conflict.
        if (std::popcount(letters) < 2) return;
        std::string s;
        if (letters & 2) s += 'g';
        if (letters & 4) s += 'h';
        if (letters & 1) s += 'n';
        if (reverse) s += 'r';
        whole.Fail("options '-" + s + "' are incompatible");
    };
    incompatible(opt.global.orderLetters, opt.global.reverse);
    if (opt.checkLetters.size() > 1) whole.Fail("options '-cC' are incompatible");

    LineOrder& order = opt.order;
    // Works on a copy, so opt.keys keeps the keys as they were given.
    for (SortKey key : opt.keys) {
        incompatible(key.orderLetters, key.reverse);
        // All or nothing: a key with any flag of its own takes none of the global ones. With -n
        // -k2,2 -k3r the first key becomes numeric, while the second stays a text key, reversed.
        if (!key.HasOwnFlags()) {
            key.skipStartBlanks = opt.global.skipStartBlanks;
            key.skipEndBlanks = opt.global.skipEndBlanks;
            key.order = opt.global.order;
            key.orderLetters = opt.global.orderLetters;
            key.reverse = opt.global.reverse;
        }
        order.keys.push_back(key);
    }
    // Without -k the global flags, whose field positions are still the defaults, serve as one key
    // over the whole line. From here on order.keys is never empty, which the sorting code relies
    // on when it calls keys.front().
    if (order.keys.empty()) {
        SortKey line = opt.global;
        line.skipEndBlanks = false;
        order.keys.push_back(line);
    }
    // Only the global -r turns the last-resort comparison. With -k2r the key runs backwards, but
    // lines that tie on it still go in ascending byte order.
    order.reverse = opt.global.reverse;
    // With -u, lines whose keys tie must compare as equal, and the last-resort comparison would
    // tell them apart by their bytes. It must be set before the test for -a tessik below, which
    // reads order.stable.
    if (opt.unique) order.stable = true;

    const std::string check = opt.check == SortOptions::Check::Quiet ? "-C" : "-c";
    if (opt.check != SortOptions::Check::None) {
        if (opt.output) whole.Fail(check + " and -o do not go together");
        if (opt.stats) whole.Fail(check + " and --stats do not go together");
        if (opt.files.size() > 1)
            whole.Fail("extra operand '" + ShownToken(opt.files[1]) + "' not allowed with " + check);
    }
    if (opt.merge && opt.stats) whole.Fail("-m and --stats do not go together");
    // Tests algorithmGiven and not algorithm, which is never null by now.
    if (opt.merge && opt.algorithmGiven) whole.Fail("-m merges without sorting: -a does not go with it");
    // The engine orders lines by their integer value and takes only the direction from the key, so
    // the one key must be numeric and span the whole line. This looks at the completed keys, after
    // -n has been passed on to them. A check is exempt.
    if (opt.algorithm->id == program::SortId::Engine && opt.check == SortOptions::Check::None && !opt.merge) {
        const SortKey& k = order.keys.front();
        if (order.keys.size() != 1 || k.order != KeyOrder::Numeric || k.startField != 0 ||
            k.startChar != 0 || k.endField >= 0)
            whole.Fail("-a engine sorts lines that are 32-bit integers by their value: it needs -n "
                       "and no -k");
    }
    // Reached by -s directly and by -u through the assignment above.
    if (opt.algorithm->id == program::SortId::Tessik && order.stable)
        whole.Fail("-a tessik is not stable: it does not go with -s or -u");
    return opt;
}

}  // namespace tessik::cli
