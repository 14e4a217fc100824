#include "cli/Cli.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <utility>

#include <tessik/RandomGenerator.h>
#include <tessik/IntegerClassComparator.h>
#include <tessik/LinkedListTessikSort.h>

namespace tessik::cli {

namespace {

constexpr const char* kMainUsage =
    "Usage: tessik <command> [options]\n"
    "\n"
    "Runs the Tessik sort, a natural run-merge sort of a doubly linked list of\n"
    "boxed integers, without the window.\n"
    "\n"
    "Commands:\n"
    "  sort    sort integers from a file or standard input\n"
    "  bench   time the sort against std::list::sort and std::sort\n"
    "\n"
    "Run 'tessik <command> --help' for the options of a command.\n";

constexpr const char* kSortUsage =
    "Usage: tessik sort [--descending] [--stats] [FILE]\n"
    "\n"
    "Reads 32-bit signed integers separated by white space from FILE (or standard\n"
    "input when FILE is missing or '-'), sorts them with the Tessik sort and writes\n"
    "them one per line to standard output.\n"
    "\n"
    "  --descending  greatest first (default: smallest first)\n"
    "  --stats       write comparisons, moves, data count and the sort time in\n"
    "                milliseconds to standard error\n"
    "  --help        show this text\n"
    "\n"
    "Bad input (a token that is not a 32-bit integer, an unreadable file) is\n"
    "reported on one line with the file, line and token; exit status 2.\n";

constexpr const char* kBenchUsage =
    "Usage: tessik bench [--count N] [--range R] [--seed S] [--repeat K] [--descending]\n"
    "\n"
    "Draws N values in 0 .. R-1 with the program's generator and sorts the same\n"
    "values with the Tessik sort, std::list<int32_t>::sort and std::sort on a\n"
    "std::vector, K times each. Prints the engine's comparisons, moves and data\n"
    "count, the median times and their ratios to std::list::sort.\n"
    "\n"
    "  --count N      number of values (default 1000000)\n"
    "  --range R      values are drawn from 0 .. R-1 (default 10000000)\n"
    "  --seed S       generator seed (default 20240601)\n"
    "  --repeat K     runs of each sort (default 5)\n"
    "  --descending   greatest first\n"
    "  --engine-only  generate and sort with the engine only, straight from the\n"
    "                 generator into the list (for measuring its memory)\n"
    "  --help         show this text\n";

bool isSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= 4; }

// Keeps error messages one short line even for a runaway token.
std::string shownToken(std::string_view token) {
    constexpr size_t kMax = 40;
    if (token.size() <= kMax) return std::string(token);
    return std::string(token.substr(0, kMax)) + "...";
}

// Splits "--name=value" and "--name value" alike; `i` advances past a
// separate value.
struct OptionReader {
    const std::vector<std::string_view>& args;
    std::string_view command;
    size_t i = 0;

    std::string_view valueOf(std::string_view name, std::string_view arg) {
        if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
        if (i + 1 >= args.size())
            throw CliError("tessik " + std::string(command) + ": option " + std::string(name) +
                           " needs a value");
        return args[++i];
    }

    static bool is(std::string_view arg, std::string_view name) {
        return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                               arg[name.size()] == '=');
    }

    template <class Int>
    Int number(std::string_view name, std::string_view arg, Int min, Int max) {
        const std::string_view text = valueOf(name, arg);
        Int v{};
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || v < min ||
            v > max)
            throw CliError("tessik " + std::string(command) + ": invalid value for " +
                           std::string(name) + ": '" + shownToken(text) + "' (expected " +
                           std::to_string(min) + " to " + std::to_string(max) + ")");
        return v;
    }

    [[noreturn]] void unknown(std::string_view arg) {
        throw CliError("tessik " + std::string(command) + ": unknown option '" +
                       shownToken(arg) + "' (see 'tessik " + std::string(command) + " --help')");
    }
};

// The values of one run. Each node owns its value, so that emptying the list
// frees both in one walk (the list's destructor, or extractFirst and delete):
// after a sort that walk hops all over memory, and a second one for the
// values would cost as much again.
class IntegerList {
public:
    IntegerList() = default;
    IntegerList(const IntegerList&) = delete;
    IntegerList& operator=(const IntegerList&) = delete;

    void add(int32_t v) {
        list.add(new TInteger(v));
        list.Last()->setOwnsData(true);
    }
    TLinkedList<TInteger> list;
};

struct SortResult {
    int64_t comparisons = 0;
    int64_t moves = 0;
    int32_t dataCount = 0;
    double milliseconds = 0;
};

template <class F>
double timeMs(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

SortResult sortWithEngine(TLinkedList<TInteger>& list, bool descending) {
    TIntegerClassComparator comparator(!descending);
    comparator.count = 0;
    TLinkedListTessikSort<TInteger> engine;
    SortResult r;
    r.milliseconds = timeMs([&] { engine.sort(&list, &comparator); });
    r.comparisons = comparator.count;
    r.moves = engine.movesCount;
    r.dataCount = engine.getDataCount();
    return r;
}

// Calls f with each integer of text, in order.
template <class F>
void forEachInteger(std::string_view text, std::string_view source, F&& f) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        while (p != end && isSpace(*p)) ++p;
        if (p == end) return;
        const char* const tok = p;
        while (p != end && !isSpace(*p)) ++p;
        // from_chars takes no '+'; a sign must still be followed by a digit.
        const char* first = tok;
        if (*first == '+' && p - first > 1 && first[1] >= '0' && first[1] <= '9') ++first;
        int32_t v;
        const auto [ptr, ec] = std::from_chars(first, p, v);
        if (ec == std::errc() && ptr == p) {
            f(v);
            continue;
        }
        // Lines are only counted on the way out, keeping the good path lean.
        const auto line = 1 + std::count(text.data(), tok, '\n');
        const bool range = ec == std::errc::result_out_of_range && ptr == p;
        throw CliError("tessik: " + std::string(source) + ":" + std::to_string(line) + ": " +
                       (range ? "value outside the 32-bit range: '"
                              : "not a 32-bit integer: '") +
                       shownToken(std::string_view(tok, static_cast<size_t>(p - tok))) + "'");
    }
}

// Buffered writer for a large output: a few big fwrite calls.
class Writer {
public:
    explicit Writer(std::FILE* f) : fFile(f) { fBuf.resize(kSize); }
    void put(std::string_view s) {
        if (fUsed + s.size() > kSize) flush();
        if (s.size() > kSize) {
            write(s.data(), s.size());
            return;
        }
        std::memcpy(fBuf.data() + fUsed, s.data(), s.size());
        fUsed += s.size();
    }
    void putLine(int64_t v) {
        if (fUsed + 24 > kSize) flush();
        char* p = std::to_chars(fBuf.data() + fUsed, fBuf.data() + kSize, v).ptr;
        *p++ = '\n';
        fUsed = static_cast<size_t>(p - fBuf.data());
    }
    // True when everything reached the stream.
    bool finish() {
        flush();
        if (std::fflush(fFile) != 0) fOk = false;
        return fOk;
    }

private:
    static constexpr size_t kSize = 1 << 20;
    void flush() {
        write(fBuf.data(), fUsed);
        fUsed = 0;
    }
    void write(const char* p, size_t n) {
        if (n && fOk && std::fwrite(p, 1, n, fFile) != n) fOk = false;
    }
    std::FILE* fFile;
    std::vector<char> fBuf;
    size_t fUsed = 0;
    bool fOk = true;
};

std::string fixed(double v, int decimals) {
    char tmp[64];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    return std::string(tmp, r.ptr);
}

int runSort(const std::vector<std::string_view>& args, const Io& io) {
    const SortOptions opt = parseSortOptions(args);
    if (opt.help) {
        std::fputs(kSortUsage, io.out);
        return 0;
    }
    const bool fromStdin = opt.file.empty() || opt.file == "-";
    const std::string source = fromStdin ? "<stdin>" : opt.file;
    IntegerList owned;
    {
        const InputText input =
            fromStdin ? InputText::fromStream(io.in, source) : InputText::fromFile(opt.file);
        forEachInteger(input.text(), source, [&](int32_t v) { owned.add(v); });
    }
    const SortResult r = sortWithEngine(owned.list, opt.descending);

    // Written and freed in the same walk: a sorted list is a random walk
    // through memory, and each extra walk of ten million nodes costs seconds.
    Writer out(io.out);
    while (TLinkedListItem<TInteger>* p = owned.list.extractFirst()) {
        out.putLine(p->Data()->Value());
        delete p;  // and its value, which it owns
    }
    const bool written = out.finish();

    if (opt.stats) {
        Writer err(io.err);
        err.put("comparisons: ");
        err.putLine(r.comparisons);
        err.put("moves: ");
        err.putLine(r.moves);
        err.put("data count: ");
        err.putLine(r.dataCount);
        err.put("milliseconds: ");
        err.put(fixed(r.milliseconds, 3));
        err.put("\n");
        err.finish();
    }
    if (!written) {
        std::fprintf(io.err, "tessik sort: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// Every run starts from the same heap: a freed list whose nodes went back in
// sorted order would otherwise make the next list of the same node size a
// random walk through memory, and each run would measure a different layout.
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Empties the sorted list, checking on the way that it was in order and
// complete: the counts are only worth printing then. One walk does both.
bool drainInOrder(TLinkedList<TInteger>& list, bool descending, int32_t expectedCount) {
    int32_t n = 0;
    bool ordered = true;
    while (TLinkedListItem<TInteger>* p = list.extractFirst()) {
        if (const auto* q = list.First())
            if (descending ? p->Data()->Value() < q->Data()->Value()
                           : p->Data()->Value() > q->Data()->Value())
                ordered = false;
        delete p;  // and its value
        ++n;
    }
    return ordered && n == expectedCount;
}

int runBench(const std::vector<std::string_view>& args, const Io& io) {
    const BenchOptions opt = parseBenchOptions(args);
    if (opt.help) {
        std::fputs(kBenchUsage, io.out);
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    auto elapsedS = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    std::vector<int32_t> values;
    if (!opt.engineOnly) {
        values.resize(static_cast<size_t>(opt.count));
        TRandomGenerator gen(opt.seed);
        for (int32_t& v : values) v = gen.draw(opt.range);
    }

    std::vector<double> engineMs, listMs, vectorMs;
    SortResult first;
    IntegerList owned;
    for (int32_t k = 0; k < opt.repeat; ++k) {
        // Values are boxed straight into the list, as the window does.
        if (opt.engineOnly) {
            TRandomGenerator gen(opt.seed);
            for (int32_t i = 0; i < opt.count; ++i) owned.add(gen.draw(opt.range));
        } else {
            for (int32_t v : values) owned.add(v);
        }
        const SortResult r = sortWithEngine(owned.list, opt.descending);
        if (!drainInOrder(owned.list, opt.descending, opt.count)) {
            std::fputs("tessik bench: internal error: the engine's result is not in order\n",
                       io.err);
            return 1;
        }
        if (k == 0) first = r;
        engineMs.push_back(r.milliseconds);
        releaseFreedMemory();

        if (!opt.engineOnly) {
            std::list<int32_t> l(values.begin(), values.end());
            listMs.push_back(timeMs([&] {
                if (opt.descending) l.sort(std::greater<int32_t>());
                else l.sort();
            }));
            std::vector<int32_t> v = values;
            vectorMs.push_back(timeMs([&] {
                if (opt.descending) std::sort(v.begin(), v.end(), std::greater<int32_t>());
                else std::sort(v.begin(), v.end());
            }));
            l.clear();
            releaseFreedMemory();
        }
        if (elapsedS() > 1.0) {
            std::string line = "tessik bench: run " + std::to_string(k + 1) + "/" +
                               std::to_string(opt.repeat) + ": engine " +
                               fixed(engineMs.back(), 3) + " ms";
            if (!opt.engineOnly)
                line += ", std::list::sort " + fixed(listMs.back(), 3) + " ms, std::sort " +
                        fixed(vectorMs.back(), 3) + " ms";
            std::fprintf(io.err, "%s\n", line.c_str());
            std::fflush(io.err);
        }
    }

    std::string s;
    s += "values: " + std::to_string(opt.count) + " (range " + std::to_string(opt.range) +
         ", seed " + std::to_string(opt.seed) + ", " +
         (opt.descending ? "descending" : "ascending") + ", " + std::to_string(opt.repeat) +
         (opt.repeat == 1 ? " run" : " runs") + ")\n";
    s += "comparisons: " + std::to_string(first.comparisons) + "\n";
    s += "moves: " + std::to_string(first.moves) + "\n";
    s += "data count: " + std::to_string(first.dataCount) + "\n";
    const double engine = median(engineMs);
    if (opt.engineOnly) {
        s += "median milliseconds, Tessik sort: " + fixed(engine, 3) + "\n";
    } else {
        const double list = median(listMs), vec = median(vectorMs);
        auto ratio = [&](double t) { return list > 0 ? fixed(t / list, 3) : std::string("n/a"); };
        s += "median milliseconds, Tessik sort:      " + fixed(engine, 3) +
             "  (ratio to std::list::sort " + ratio(engine) + ")\n";
        s += "median milliseconds, std::list::sort:  " + fixed(list, 3) + "  (ratio 1.000)\n";
        s += "median milliseconds, std::sort vector: " + fixed(vec, 3) +
             "  (ratio to std::list::sort " + ratio(vec) + ")\n";
    }
    std::fputs(s.c_str(), io.out);
    return std::fflush(io.out) == 0 ? 0 : 1;
}

}  // namespace

SortOptions parseSortOptions(const std::vector<std::string_view>& args) {
    SortOptions opt;
    OptionReader r{args, "sort"};
    bool onlyFiles = false;
    for (; r.i < args.size(); ++r.i) {
        const std::string_view a = args[r.i];
        if (!onlyFiles && a.size() > 1 && a[0] == '-') {
            if (a == "--") onlyFiles = true;
            else if (a == "--help" || a == "-h") opt.help = true;
            else if (a == "--descending") opt.descending = true;
            else if (a == "--stats") opt.stats = true;
            else r.unknown(a);
            continue;
        }
        if (!opt.file.empty())
            throw CliError("tessik sort: more than one input file ('" + opt.file + "', '" +
                           shownToken(a) + "')");
        opt.file = std::string(a);
    }
    return opt;
}

BenchOptions parseBenchOptions(const std::vector<std::string_view>& args) {
    BenchOptions opt;
    OptionReader r{args, "bench"};
    for (; r.i < args.size(); ++r.i) {
        const std::string_view a = args[r.i];
        if (a == "--help" || a == "-h") opt.help = true;
        else if (a == "--descending") opt.descending = true;
        else if (a == "--engine-only") opt.engineOnly = true;
        else if (r.is(a, "--count")) opt.count = r.number<int32_t>("--count", a, 0, INT32_MAX);
        else if (r.is(a, "--range")) opt.range = r.number<uint32_t>("--range", a, 0, UINT32_MAX);
        else if (r.is(a, "--seed")) opt.seed = r.number<uint32_t>("--seed", a, 0, UINT32_MAX);
        else if (r.is(a, "--repeat")) opt.repeat = r.number<int32_t>("--repeat", a, 1, 1000);
        else if (!a.empty() && a[0] == '-') r.unknown(a);
        else throw CliError("tessik bench: unexpected argument '" + shownToken(a) + "'");
    }
    return opt;
}

namespace {

[[noreturn]] void cannotRead(std::string_view source, int err) {
    throw CliError("tessik: cannot read '" + std::string(source) + "': " + std::strerror(err));
}

}  // namespace

InputText::InputText(InputText&& o) noexcept
    : fData(std::exchange(o.fData, nullptr)),
      fSize(std::exchange(o.fSize, 0)),
      fMapped(o.fMapped) {}

InputText::~InputText() {
    if (fMapped) munmap(fData, fSize);
    else std::free(fData);
}

InputText InputText::fromFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) cannotRead(path, errno);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int e = errno;
        close(fd);
        cannotRead(path, e);
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        cannotRead(path, EISDIR);
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // Mapped with the pages read in up front: no copy and few faults.
        void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ,
                       MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            close(fd);
            InputText in;
            in.fData = static_cast<char*>(p);
            in.fSize = static_cast<size_t>(st.st_size);
            in.fMapped = true;
            return in;
        }
    }
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int e = errno;
        close(fd);
        cannotRead(path, e);
    }
    try {
        InputText in = fromStream(f, path);
        std::fclose(f);
        return in;
    } catch (...) {
        std::fclose(f);
        throw;
    }
}

InputText InputText::fromStream(std::FILE* f, std::string_view source) {
    // Grown with realloc, which moves large blocks by remapping, and never
    // zero-filled.
    InputText in;
    size_t capacity = 0;
    for (;;) {
        if (in.fSize == capacity) {
            capacity = capacity ? capacity * 2 : size_t{1} << 20;
            char* grown = static_cast<char*>(std::realloc(in.fData, capacity));
            if (!grown) throw std::bad_alloc();
            in.fData = grown;
        }
        const size_t n = std::fread(in.fData + in.fSize, 1, capacity - in.fSize, f);
        in.fSize += n;
        if (n == 0) {
            if (std::ferror(f)) cannotRead(source, errno);
            return in;
        }
    }
}

int run(const std::vector<std::string_view>& args, const Io& io) {
    try {
        if (args.empty()) {
            std::fputs(kMainUsage, io.err);
            return 2;
        }
        const std::string_view cmd = args[0];
        const std::vector<std::string_view> rest(args.begin() + 1, args.end());
        if (cmd == "--help" || cmd == "-h" || cmd == "help") {
            std::fputs(kMainUsage, io.out);
            return 0;
        }
        if (cmd == "sort") return runSort(rest, io);
        if (cmd == "bench") return runBench(rest, io);
        throw CliError("tessik: unknown command '" + shownToken(cmd) + "' (see 'tessik --help')");
    } catch (const CliError& e) {
        std::fprintf(io.err, "%s\n", e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fputs("tessik: out of memory\n", io.err);
        return 1;
    }
}

}  // namespace tessik::cli
