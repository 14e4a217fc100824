/*
 * Builds the table of sorts that -a chooses from, one entry for each catalogue sort marked
 * kUsedBySort. An entry's function reads the input into a linked list and sorts it at once, in the
 * constructor of the SortedValues it returns, so the caller gets values already in order. WriteTo
 * then empties that list as it prints and can give the output only once, while the counts and the
 * time are kept apart from the list and outlast it.
 */
#include "cli/SortAlgorithms.h"

#include <chrono>
#include <list>

#include <tessik/tessik_sort.h>

#include "catalogue/RunOnList.h"
#include "engine/Engine.h"

namespace tessik::cli {

namespace {

using program::EngineCounts;
using program::RunEngine;
using program::TInteger;
using program::TLinkedList;
using program::TLinkedListItem;

double MillisecondsOf(const auto& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Writes what next() yields until it yields nothing.
template <class Next>
void WriteAll(OutputWriter& out, bool unique, Next next) {
    int32_t v = 0, last = 0;
    // Tells whether a line has been written yet; last starts at 0, so without this flag a leading
    // 0 would pass for a repeat under unique. With it, 0 0 3 gives 0 and 3.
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
        // Reading is finished by now, so the time covers the sort alone. RunEngine's flag asks for
        // ascending order, hence the negation.
        milliseconds = MillisecondsOf([&] { fCounts = RunEngine(fList, !descending); });
    }
    void WriteTo(OutputWriter& out, bool unique) override {
        WriteAll(out, unique, [&](int32_t& v) {
            TLinkedListItem<TInteger>* p = fList.extractFirst();
            if (!p) return false;
            // The value is copied out before the delete, which frees the TInteger it is read from.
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
    LibraryValues(program::SortId id, const ReadAll& read, bool descending)
        : fCountsSteps(program::SortInfoOf(id).counts & program::kCountsMoves) {
        read([&](int32_t v) { fList.push_back(v); });
        milliseconds = MillisecondsOf([&] {
            // The two orders are different types, so each branch instantiates its own Sort; a
            // descending list comes from the reversed comparison, not from a second pass.
            if (descending) Sort(id, std::greater<>{});
            else Sort(id, std::less<>{});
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
        // Moves and runs are left out for a sort that does not fill them, so that their zeros are
        // not read as measurements.
        if (!fCountsSteps) return {{"comparisons", static_cast<int64_t>(fStats.comparisons)}};
        return {{"comparisons", static_cast<int64_t>(fStats.comparisons)},
                {"moves", static_cast<int64_t>(fStats.moves)},
                {"runs", static_cast<int64_t>(fStats.runs)}};
    }

private:
    template <class Order>
    void Sort(program::SortId id, Order order) {
        if (program::SortInfoOf(id).counts & program::kCountsComparisons) {
            program::SortList(id, fList, order, std::identity{}, &fStats);
            return;
        }
        // A sort that keeps no statistics: its comparisons are counted on the way.
        program::SortList(id, fList, [&](int32_t a, int32_t b) {
            // Reached through a captured this, so copies the sort may make of the comparator all
            // add to the one counter.
            ++fStats.comparisons;
            return order(a, b);
        });
    }

    std::list<int32_t> fList;
    sort_stats fStats;
    bool fCountsSteps;  // the sort fills sort_stats' moves and runs, not only the comparisons
};

std::unique_ptr<SortedValues> SortedBy(program::SortId id, const ReadAll& read, bool descending) {
    // The container the catalogue names decides the class; EngineValues needs no id, since it has
    // a single engine to run.
    if (program::SortInfoOf(id).container == program::Container::EngineList)
        return std::make_unique<EngineValues>(read, descending);
    return std::make_unique<LibraryValues>(id, read, descending);
}

std::vector<SortAlgorithm> MakeAlgorithms() {
    std::vector<SortAlgorithm> algorithms;
    for (const program::SortInfo& s : program::SortsFor(program::kUsedBySort))
        algorithms.push_back({s.id, s.name, s.alias, s.about,
                              [id = s.id](const ReadAll& read, bool descending) {
                                  // id is captured by value: the function outlives the loop, and s
                                  // with it.
                                  return SortedBy(id, read, descending);
                              }});
    return algorithms;
}

const program::NameTable<SortAlgorithm, &SortAlgorithm::id>& AlgorithmNames() {
    // Built on the first call, from a table that SortAlgorithms() completes beforehand, so it does
    // not depend on the order in which globals are initialised.
    static const program::NameTable<SortAlgorithm, &SortAlgorithm::id> names{SortAlgorithms()};
    return names;
}

}  // namespace

const std::vector<SortAlgorithm>& SortAlgorithms() {
    static const std::vector<SortAlgorithm> algorithms = MakeAlgorithms();
    return algorithms;
}

const SortAlgorithm* SortAlgorithmNamed(std::string_view name) { return AlgorithmNames().Find(name); }

std::string SortAlgorithmNames() { return AlgorithmNames().Names(); }

}  // namespace tessik::cli
