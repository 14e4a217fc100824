#include "workbench/Contenders.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <functional>
#include <list>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/RandomGenerator.h"
#include <tessik/tessik_sort.h>

#include "catalogue/RunOnList.h"
#include "memory/AvailableMemory.h"

namespace tessik::bench {

namespace {

using program::EngineCounts;
using program::RunEngine;
using program::TInteger;
using program::TLinkedList;
using program::TLinkedListItem;
using program::RandomGenerator;

// The catalogue's sorts that the bench runs, as the workbench describes them.
std::vector<ContenderInfo> MakeContenders() {
    std::vector<ContenderInfo> contenders;
    for (const program::SortInfo& s : program::SortsFor(program::kUsedByBench))
        contenders.push_back({s.id, s.name, s.alias, s.label,
                              (s.counts & program::kCountsMoves) != 0, s.int32Only});
    return contenders;
}

const std::vector<ContenderInfo>& Contenders() {
    static const std::vector<ContenderInfo> contenders = MakeContenders();
    return contenders;
}

constexpr std::array<LayoutInfo, 2> kLayouts{{
    {Layout::Ordered, "ordered"},
    {Layout::Scattered, "scattered"},
}};

constexpr std::array<ElementInfo, 3> kElements{{
    {Element::Int32, "int32"},
    {Element::Record64, "record64"},
    {Element::String16, "string16"},
}};

constexpr program::NameTable<LayoutInfo, &LayoutInfo::layout> kLayoutNames{kLayouts};
constexpr program::NameTable<ElementInfo, &ElementInfo::element> kElementNames{kElements};

// The scattered layout's own stream, so that it is the same in every run.
constexpr uint32_t kScatterSeed = 0x2545f491u;

// ---- Elements, each ordered by its key as the shape's value is ----

struct Record64 {
    int64_t key;
    std::array<char, 56> payload;  // copied with the key, as a real record's fields are
};
static_assert(sizeof(Record64) == 64);

template <class E>
E MakeElement(int32_t v);

template <>
int32_t MakeElement<int32_t>(int32_t v) {
    return v;
}

template <>
Record64 MakeElement<Record64>(int32_t v) {
    Record64 r{v, {}};
    r.payload.fill(static_cast<char>(v));
    return r;
}

// Seven base-26 letters of the value (offset so that the letters' order is
// the values' order), then nine that depend on the value only, so that equal
// values give equal strings.
template <>
std::string MakeElement<std::string>(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
    std::string s(16, 'a');
    for (int i = 6; i >= 0; --i, u /= 26) s[static_cast<size_t>(i)] = static_cast<char>('a' + u % 26);
    uint32_t h = static_cast<uint32_t>(v) * 2654435761u;
    for (size_t i = 7; i < 16; ++i, h = h * 1103515245u + 12345u)
        s[i] = static_cast<char>('a' + (h >> 16) % 26);
    return s;
}

int32_t KeyOf(int32_t v) { return v; }
int64_t KeyOf(const Record64& r) { return r.key; }
std::string_view KeyOf(const std::string& s) { return s; }

struct Project {
    template <class E>
    auto operator()(const E& e) const {
        return KeyOf(e);
    }
};

// The comparator on elements, from one on keys (std::less<> or
// std::greater<>, perhaps counting): every contender compares the same keys.
template <class Order>
using OnKeys = program::ByKey<Order, Project>;

// A comparator that counts its calls, for the untimed run.
template <class Order>
struct Counting {
    Order order;
    uint64_t* calls;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        ++*calls;
        return order(a, b);
    }
};

// A random order of 0 .. n-1 from the scatter stream.
std::vector<uint32_t> ScatterOrder(size_t n) {
    std::vector<uint32_t> perm(n);
    std::iota(perm.begin(), perm.end(), 0u);
    RandomGenerator gen(kScatterSeed);
    for (size_t i = n; i > 1; --i)
        std::swap(perm[i - 1], perm[static_cast<size_t>(gen.draw(static_cast<uint32_t>(i)))]);
    return perm;
}

// ---- The containers ----

template <class E>
std::list<E> MakeList(std::span<const int32_t> values, Layout layout) {
    std::list<E> list;
    if (layout == Layout::Ordered) {
        for (int32_t v : values) list.push_back(MakeElement<E>(v));
        return list;
    }
    // The k-th node allocated holds position perm[k]; relinked by position.
    const std::vector<uint32_t> perm = ScatterOrder(values.size());
    std::list<E> made;
    std::vector<typename std::list<E>::iterator> at(values.size());
    for (uint32_t pos : perm) at[pos] = made.insert(made.end(), MakeElement<E>(values[pos]));
    for (auto it : at) list.splice(list.end(), made, it);
    return list;
}

template <class E>
std::vector<E> MakeVector(std::span<const int32_t> values, Layout) {
    std::vector<E> v;
    v.reserve(values.size());
    for (int32_t x : values) v.push_back(MakeElement<E>(x));
    return v;
}

// ---- Prepared sorts ----

// The engine's list. Each node owns its value, so that emptying the list
// frees both in one walk: after a sort that walk hops all over memory, and a
// second one for the values would cost as much again.
class EngineSort final : public PreparedSort {
public:
    explicit EngineSort(bool descending) : fDescending(descending) {}

    void Add(int32_t v) { Add(fList, v); }
    void Fill(std::span<const int32_t> values, Layout layout) {
        if (layout == Layout::Ordered) {
            for (int32_t v : values) Add(v);
            return;
        }
        const std::vector<uint32_t> perm = ScatterOrder(values.size());
        TLinkedList<TInteger> made;
        std::vector<TLinkedListItem<TInteger>*> at(values.size());
        for (uint32_t pos : perm) {
            Add(made, values[pos]);
            at[pos] = made.Last();
        }
        while (made.extractFirst()) {}
        for (auto* item : at) fList.add(item);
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
    static void Add(TLinkedList<TInteger>& list, int32_t v) {
        list.add(new TInteger(v));
        list.Last()->setOwnsData(true);
    }

    TLinkedList<TInteger> fList;
    EngineCounts fCounts;
    bool fDescending;
};

template <class Container, class Order, class SortFn>
class ContainerSort final : public PreparedSort {
public:
    ContainerSort(Container values, Order order, bool descending, SortFn sortFn,
                  sort_stats* stats)
        : fValues(std::move(values)), fOrder(order), fDescending(descending), fSort(sortFn),
          fStats(stats) {}
    void Sort() override { fSort(fValues, fOrder, fStats); }
    // Not through fOrder, which may be counting.
    bool InOrder() const override {
        return fDescending
                   ? std::is_sorted(fValues.begin(), fValues.end(), OnKeys<std::greater<>>{})
                   : std::is_sorted(fValues.begin(), fValues.end(), OnKeys<std::less<>>{});
    }

private:
    Container fValues;
    Order fOrder;
    bool fDescending;
    SortFn fSort;
    sort_stats* fStats;  // where the library's sorts count their moves; null when timed
};

// The contender's container of E and its sort, with `order` the comparator on
// keys of the direction, so that each direction gets its own inlined
// comparison. With `stats`, the library's sorts fill it (the counting run);
// without, they count nothing.
template <class E, class Order>
std::unique_ptr<PreparedSort> PrepareWith(Contender contender, std::span<const int32_t> values,
                                          Layout layout, Order order, bool descending,
                                          sort_stats* stats = nullptr) {
    using List = std::list<E>;
    using Vector = std::vector<E>;
    const auto make = [&](auto container, auto sortFn) -> std::unique_ptr<PreparedSort> {
        return std::make_unique<ContainerSort<decltype(container), Order, decltype(sortFn)>>(
            std::move(container), order, descending, sortFn, stats);
    };
    // Plain integers are their own key, so that tessik::sort sees the order itself.
    using Key = std::conditional_t<std::is_same_v<E, int32_t>, std::identity, Project>;
    const program::SortInfo& sort = program::SortInfoOf(contender);
    if (sort.container == program::Container::StdList)
        return make(MakeList<E>(values, layout), [contender](List& l, Order o, sort_stats* s) {
            program::SortList(contender, l, o, Key{}, s);
        });
    if (sort.container == program::Container::StdVector)
        return make(MakeVector<E>(values, layout), [contender](Vector& v, Order o, sort_stats*) {
            program::SortVector(contender, v, o, Key{});
        });
    throw std::logic_error("no such contender");
}

// PrepareWith for the setup's element type.
template <class Order>
std::unique_ptr<PreparedSort> PrepareElement(Contender contender, std::span<const int32_t> values,
                                             Setup setup, Order order, bool descending,
                                             sort_stats* stats = nullptr) {
    switch (setup.element) {
    case Element::Int32:
        return PrepareWith<int32_t>(contender, values, setup.layout, order, descending, stats);
    case Element::Record64:
        return PrepareWith<Record64>(contender, values, setup.layout, order, descending, stats);
    case Element::String16:
        return PrepareWith<std::string>(contender, values, setup.layout, order, descending, stats);
    }
    throw std::logic_error("no such element");
}

std::unique_ptr<EngineSort> PrepareEngine(std::span<const int32_t> values, bool descending,
                                          Setup setup) {
    if (setup.element != Element::Int32)
        throw std::invalid_argument("the engine sorts 32-bit integers only");
    auto engine = std::make_unique<EngineSort>(descending);
    engine->Fill(values, setup.layout);
    return engine;
}

}  // namespace

std::span<const ContenderInfo> AllContenders() { return Contenders(); }

const program::NameTable<ContenderInfo, &ContenderInfo::contender>& ContenderNames() {
    static const program::NameTable<ContenderInfo, &ContenderInfo::contender> names{Contenders()};
    return names;
}
const program::NameTable<LayoutInfo, &LayoutInfo::layout>& LayoutNames() { return kLayoutNames; }
const program::NameTable<ElementInfo, &ElementInfo::element>& ElementNames() { return kElementNames; }

std::vector<Contender> DefaultContenders() {
    return {Contender::Engine,  Contender::Power,        Contender::Fast,
            Contender::StdList, Contender::VectorRelink, Contender::VectorRelinkStable};
}

const ContenderInfo& InfoOf(Contender contender) {
    if (const ContenderInfo* c = ContenderNames().Of(contender)) return *c;
    throw std::logic_error("no such contender");
}

std::optional<Contender> ContenderNamed(std::string_view name) {
    return ContenderNames().Named(name);
}

std::span<const LayoutInfo> AllLayouts() { return kLayouts; }
std::string_view LayoutName(Layout layout) { return kLayoutNames.NameOf(layout); }
std::optional<Layout> LayoutNamed(std::string_view name) { return kLayoutNames.Named(name); }

std::span<const ElementInfo> AllElements() { return kElements; }
std::string_view ElementName(Element element) { return kElementNames.NameOf(element); }
std::optional<Element> ElementNamed(std::string_view name) { return kElementNames.Named(name); }

bool Runs(Contender contender, Element element) {
    return element == Element::Int32 || !InfoOf(contender).int32Only;
}

std::unique_ptr<PreparedSort> Prepare(Contender contender, std::span<const int32_t> values,
                                      bool descending, Setup setup) {
    if (contender == Contender::Engine) return PrepareEngine(values, descending, setup);
    if (descending) return PrepareElement(contender, values, setup, std::greater<>(), true);
    return PrepareElement(contender, values, setup, std::less<>(), false);
}

std::unique_ptr<PreparedSort> PrepareEngineFromGenerator(int32_t n, uint32_t seed,
                                                         uint32_t range, bool descending) {
    auto engine = std::make_unique<EngineSort>(descending);
    RandomGenerator gen(seed);
    for (int32_t i = 0; i < n; ++i) engine->Add(gen.draw(range));
    return engine;
}

OperationCounts CountOperations(Contender contender, std::span<const int32_t> values,
                                bool descending, Setup setup) {
    OperationCounts counts;
    sort_stats stats;
    std::unique_ptr<PreparedSort> run;
    if (contender == Contender::Engine) {
        run = PrepareEngine(values, descending, setup);
    } else if (descending) {
        run = PrepareElement(contender, values, setup,
                             Counting<std::greater<>>{{}, &counts.comparisons}, true, &stats);
    } else {
        run = PrepareElement(contender, values, setup,
                             Counting<std::less<>>{{}, &counts.comparisons}, false, &stats);
    }
    run->Sort();
    if (!run->InOrder())
        throw std::logic_error(std::string(InfoOf(contender).name) + " left the values out of order");
    if (std::optional<OperationCounts> own = run->OwnCounts()) return *own;
    if (InfoOf(contender).hasMoves) counts.moves = stats.moves;
    return counts;
}

std::size_t BytesPerValue(Contender contender, Element element) {
    if (contender == Contender::Engine) return BytesPerListValue();
    constexpr size_t kLinks = 2 * sizeof(void*);
    size_t size = sizeof(int32_t), key = sizeof(int32_t), heap = 0;
    if (element == Element::Record64) size = sizeof(Record64), key = sizeof(int64_t);
    if (element == Element::String16)
        size = sizeof(std::string), key = sizeof(std::string_view), heap = MallocChunkBytes(17);
    const size_t node = MallocChunkBytes(kLinks + size) + heap;
    const size_t pair = ((key + sizeof(void*) + 7) / 8) * 8;
    switch (contender) {
    case Contender::Tessik:
    case Contender::TessikStable:
    case Contender::Power:
    case Contender::StdList:
        return node;
    case Contender::StdSort:
        return size + heap;
    case Contender::StdStableSort:
        return 2 * size + heap;  // and its buffer
    case Contender::VectorRelink:
        return node + sizeof(void*);
    case Contender::VectorRelinkStable:
        return node + 2 * sizeof(void*);
    case Contender::VectorKeyRelink:
        return node + pair;
    case Contender::VectorKeyRelinkStable:
        return node + 2 * pair;
    case Contender::Fast:
        return node + sizeof(void*);  // its one entry per element
    case Contender::FastKey:
        // A key of 4 bytes shares the entry; a text key has its first 8 bytes beside it.
        if (element == Element::String16) return node + pair + sizeof(uint64_t);
        return node + (key <= 4 ? sizeof(void*) : pair);
    case Contender::Engine:
        break;
    }
    return 0;
}

void ReleaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace tessik::bench
