/*
 * Offers the engine and the library's sorts behind one table of names and functions. Calling an
 * entry's function reads all input into that sort's own list, sorts it within the constructor and
 * returns a SortedValues ready to be written. Only the sort is timed, not the reading or writing.
 * WriteTo empties the list as it goes, so it can write the values just once, while Counts uses
 * separate members and works before or after.
 */
#include "cli/SortAlgorithms.h"

#include <chrono>
#include <list>

#include <tessik/tessik_sort.h>

#include "engine/Engine.h"

namespace tessik::cli {

namespace {

double MillisecondsOf(const auto& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Writes what next() yields until it yields nothing.
template <class Next>
void WriteAll(OutputWriter& out, bool unique, Next next) {
    // last starts at 0, a possible value, so any is needed: without it a leading 0 would be
    // dropped under unique.
    int32_t v = 0, last = 0;
    bool any = false;
    while (next(v)) {
        if (unique && any && v == last) continue;
        out.PutLine(v);
        last = v;
        any = true;
    }
}

// The program's engine on its own list type. Each node owns its value, so
// that emptying the list frees both in one walk.
class EngineValues final : public SortedValues {
public:
    EngineValues(const ReadAll& read, bool descending) {
        read([&](int32_t v) {
            fList.add(new TInteger(v));
            fList.Last()->setOwnsData(true);
        });
        // RunEngine is passed the ascending direction, hence the negation.
        milliseconds = MillisecondsOf([&] { fCounts = RunEngine(fList, !descending); });
    }
    void WriteTo(OutputWriter& out, bool unique) override {
        WriteAll(out, unique, [&](int32_t& v) {
            // The node is out of the list once extracted, so this code must delete it, after
            // copying the value out.
            TLinkedListItem<TInteger>* p = fList.extractFirst();
            if (!p) return false;
            v = p->Data()->Value();
            delete p;  // and its value, which it owns
            return true;
        });
    }
    std::vector<std::pair<std::string_view, int64_t>> Counts() const override {
        return {{"comparisons", fCounts.comparisons},
                {"moves", fCounts.moves},
                {"data count", fCounts.dataCount}};
    }

private:
    TLinkedList<TInteger> fList;
    EngineCounts fCounts{};
};

// One of the library's sorts on a std::list.
class LibraryValues final : public SortedValues {
public:
    // countsSteps: the sort fills sort_stats' moves and runs, not only the
    // comparisons.
    template <class Sort>
    LibraryValues(const ReadAll& read, bool descending, Sort sort, bool countsSteps = true)
        : fCountsSteps(countsSteps) {
        read([&](int32_t v) { fList.push_back(v); });
        // std::greater and std::less are different types, so the choice is a branch and sort must
        // accept either comparator, as the generic lambdas in the table do.
        milliseconds = MillisecondsOf([&] {
            if (descending) sort(fList, std::greater<>{}, fStats);
            else sort(fList, std::less<>{}, fStats);
        });
    }
    void WriteTo(OutputWriter& out, bool unique) override {
        WriteAll(out, unique, [&](int32_t& v) {
            if (fList.empty()) return false;
            v = fList.front();
            fList.pop_front();
            return true;
        });
    }
    std::vector<std::pair<std::string_view, int64_t>> Counts() const override {
        // Leaves out moves and runs for a sort that does not fill them, so they are not shown as
        // if measured.
        if (!fCountsSteps) return {{"comparisons", static_cast<int64_t>(fStats.comparisons)}};
        return {{"comparisons", static_cast<int64_t>(fStats.comparisons)},
                {"moves", static_cast<int64_t>(fStats.moves)},
                {"runs", static_cast<int64_t>(fStats.runs)}};
    }

private:
    std::list<int32_t> fList;
    sort_stats fStats;
    bool fCountsSteps;
};

template <class Sort>
std::unique_ptr<SortedValues> WithLibrary(const ReadAll& read, bool descending, Sort sort,
                                          bool countsSteps = true) {
    // Returns the base type, so the table's lambdas that call it match the function pointer
    // without naming a return type.
    return std::make_unique<LibraryValues>(read, descending, sort, countsSteps);
}

}  // namespace

const std::vector<SortAlgorithm>& SortAlgorithms() {
    // Built on the first call and kept until the program ends, so pointers into it stay valid. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    static const std::vector<SortAlgorithm> algorithms = {
        {"engine", "the program's engine, the default; --stats shows its data count",
         [](const ReadAll& read, bool descending) -> std::unique_ptr<SortedValues> {
             // make_unique gives a pointer to EngineValues, so this lambda has to name the base
             // type as its return type.
             return std::make_unique<EngineValues>(read, descending);
         }},
        {"tessik", "the library's Tessik sort",
         [](const ReadAll& read, bool descending) {
             return WithLibrary(read, descending, [](auto& l, auto c, sort_stats& s) {
                 tessik::tessik_sort(l, c, s);
             });
         }},
        {"stable", "the library's stable Tessik sort",
         [](const ReadAll& read, bool descending) {
             return WithLibrary(read, descending, [](auto& l, auto c, sort_stats& s) {
                 tessik::stable_tessik_sort(l, c, s);
             });
         }},
        {"power", "the library's powersort, which has no bad case",
         [](const ReadAll& read, bool descending) {
             return WithLibrary(read, descending, [](auto& l, auto c, sort_stats& s) {
                 tessik::power_sort(l, c, s);
             });
         }},
        {"fast", "the library's fastest sort, tessik::sort, stable, with a pointer per value of memory",
         [](const ReadAll& read, bool descending) {
             // It keeps no statistics: its comparisons are counted on the way.
             return WithLibrary(
                 read, descending,
                 [](auto& l, auto c, sort_stats& s) {
                     // The wrapper adds one to the caller's statistics per comparison and passes
                     // on the answer of c, so the order is unchanged; the counting falls within
                     // the measured time.
                     tessik::sort(l, [&](int32_t a, int32_t b) {
                         ++s.comparisons;
                         return c(a, b);
                     });
                 },
                 false);
         }},
    };
    return algorithms;
}

const SortAlgorithm* SortAlgorithmNamed(std::string_view name) {
    for (const SortAlgorithm& a : SortAlgorithms())
        if (a.name == name) return &a;
    // An unknown name gives null, which the caller must test for.
    return nullptr;
}

}  // namespace tessik::cli
