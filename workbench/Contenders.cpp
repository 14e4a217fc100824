#include "workbench/Contenders.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/RandomGenerator.h"
#include <tessik/tessik_sort.h>

#include "memory/AvailableMemory.h"

namespace tessik::bench {

namespace {

constexpr std::array<ContenderInfo, 7> kContenders{{
    {Contender::Engine, "engine", "Tessik sort", true},
    {Contender::Tessik, "tessik", "tessik_sort", true},
    {Contender::TessikStable, "tessik-stable", "stable_tessik_sort", true},
    {Contender::Power, "power", "power_sort", true},
    {Contender::StdList, "std-list", "std::list::sort", false},
    {Contender::StdSort, "std-sort", "std::sort vector", false},
    {Contender::StdStableSort, "std-stable-sort", "std::stable_sort vector", false},
}};

// The engine's list. Each node owns its value, so that emptying the list
// frees both in one walk: after a sort that walk hops all over memory, and a
// second one for the values would cost as much again.
class EngineSort final : public PreparedSort {
public:
    explicit EngineSort(bool descending) : fDescending(descending) {}

    void Add(int32_t v) {
        fList.add(new TInteger(v));
        fList.Last()->setOwnsData(true);
    }
    void Sort() override { fCounts = RunEngine(fList, !fDescending); }
    bool InOrder() const override {
        const TLinkedListItem<TInteger>* p = fList.First();
        if (!p) return true;
        for (const TLinkedListItem<TInteger>* q = p->Next(); q; p = q, q = q->Next()) {
            const int32_t a = p->Data()->Value(), b = q->Data()->Value();
            if (fDescending ? a < b : a > b) return false;
        }
        return true;
    }
    std::optional<OperationCounts> OwnCounts() const override {
        return OperationCounts{static_cast<uint64_t>(fCounts.comparisons),
                               static_cast<uint64_t>(fCounts.moves), fCounts.dataCount};
    }

private:
    TLinkedList<TInteger> fList;
    EngineCounts fCounts;
    bool fDescending;
};

// A comparator that counts its calls, for the untimed run.
template <class Compare>
struct Counting {
    Compare comp;
    uint64_t* calls;
    bool operator()(int32_t a, int32_t b) const {
        ++*calls;
        return comp(a, b);
    }
};

template <class Container, class Compare, class SortFn>
class ContainerSort final : public PreparedSort {
public:
    ContainerSort(std::span<const int32_t> values, Compare comp, bool descending, SortFn sortFn,
                  sort_stats* stats)
        : fValues(values.begin(), values.end()), fCompare(comp), fDescending(descending),
          fSort(sortFn), fStats(stats) {}
    void Sort() override { fSort(fValues, fCompare, fStats); }
    // Not through fCompare, which may be counting.
    bool InOrder() const override {
        return fDescending ? std::is_sorted(fValues.begin(), fValues.end(), std::greater<>())
                           : std::is_sorted(fValues.begin(), fValues.end());
    }

private:
    Container fValues;
    Compare fCompare;
    bool fDescending;
    SortFn fSort;
    sort_stats* fStats;  // where the library's sorts count their moves; null when timed
};

// The contender's container and sort, with the comparator of the direction,
// so that each direction gets its own inlined comparison. With `stats`, the
// library's sorts fill it (the counting run); without, they count nothing.
template <class Compare>
std::unique_ptr<PreparedSort> PrepareWith(Contender contender, std::span<const int32_t> values,
                                          Compare comp, bool descending,
                                          sort_stats* stats = nullptr) {
    using List = std::list<int32_t>;
    using Vector = std::vector<int32_t>;
    const auto make = [&](auto container, auto sortFn) -> std::unique_ptr<PreparedSort> {
        return std::make_unique<ContainerSort<decltype(container), Compare, decltype(sortFn)>>(
            values, comp, descending, sortFn, stats);
    };
    switch (contender) {
    case Contender::Tessik:
        return make(List(), [](List& l, Compare c, sort_stats* s) {
            if (s) tessik_sort(l, c, *s);
            else tessik_sort(l, c);
        });
    case Contender::TessikStable:
        return make(List(), [](List& l, Compare c, sort_stats* s) {
            if (s) stable_tessik_sort(l, c, *s);
            else stable_tessik_sort(l, c);
        });
    case Contender::Power:
        return make(List(), [](List& l, Compare c, sort_stats* s) {
            if (s) power_sort(l, c, *s);
            else power_sort(l, c);
        });
    case Contender::StdList:
        return make(List(), [](List& l, Compare c, sort_stats*) { l.sort(c); });
    case Contender::StdSort:
        return make(Vector(), [](Vector& v, Compare c, sort_stats*) {
            std::sort(v.begin(), v.end(), c);
        });
    case Contender::StdStableSort:
        return make(Vector(), [](Vector& v, Compare c, sort_stats*) {
            std::stable_sort(v.begin(), v.end(), c);
        });
    case Contender::Engine:
        break;
    }
    throw std::logic_error("no such contender");
}

}  // namespace

std::span<const ContenderInfo> AllContenders() { return kContenders; }

const ContenderInfo& InfoOf(Contender contender) {
    for (const ContenderInfo& c : kContenders)
        if (c.contender == contender) return c;
    throw std::logic_error("no such contender");
}

std::optional<Contender> ContenderNamed(std::string_view name) {
    for (const ContenderInfo& c : kContenders)
        if (c.name == name) return c.contender;
    return std::nullopt;
}

std::unique_ptr<PreparedSort> Prepare(Contender contender, std::span<const int32_t> values,
                                      bool descending) {
    if (contender == Contender::Engine) {
        auto engine = std::make_unique<EngineSort>(descending);
        for (int32_t v : values) engine->Add(v);
        return engine;
    }
    if (descending) return PrepareWith(contender, values, std::greater<int32_t>(), true);
    return PrepareWith(contender, values, std::less<int32_t>(), false);
}

std::unique_ptr<PreparedSort> PrepareEngineFromGenerator(int32_t n, uint32_t seed,
                                                         uint32_t range, bool descending) {
    auto engine = std::make_unique<EngineSort>(descending);
    TRandomGenerator gen(seed);
    for (int32_t i = 0; i < n; ++i) engine->Add(gen.draw(range));
    return engine;
}

OperationCounts CountOperations(Contender contender, std::span<const int32_t> values,
                                bool descending) {
    OperationCounts counts;
    sort_stats stats;
    std::unique_ptr<PreparedSort> run;
    if (contender == Contender::Engine) {
        run = Prepare(contender, values, descending);
    } else if (descending) {
        run = PrepareWith(contender, values,
                          Counting<std::greater<int32_t>>{{}, &counts.comparisons}, true, &stats);
    } else {
        run = PrepareWith(contender, values,
                          Counting<std::less<int32_t>>{{}, &counts.comparisons}, false, &stats);
    }
    run->Sort();
    if (!run->InOrder())
        throw std::logic_error(std::string(InfoOf(contender).name) + " left the values out of order");
    if (std::optional<OperationCounts> own = run->OwnCounts()) return *own;
    if (InfoOf(contender).hasMoves) counts.moves = stats.moves;
    return counts;
}

std::size_t BytesPerValue(Contender contender) {
    switch (contender) {
    case Contender::Engine:
        return BytesPerListValue();
    case Contender::Tessik:
    case Contender::TessikStable:
    case Contender::Power:
    case Contender::StdList:
        return MallocChunkBytes(2 * sizeof(void*) + sizeof(int32_t));  // links and value
    case Contender::StdSort:
        return sizeof(int32_t);
    case Contender::StdStableSort:
        return 2 * sizeof(int32_t);  // and its buffer
    }
    return 0;
}

void ReleaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace tessik::bench
