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
#include "workbench/Floor.h"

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

constexpr std::array<std::string_view, 3> kFloorPhases{"fill", "key sort", "relink"};

constexpr std::array<LayoutInfo, 2> kLayouts{{
    {Layout::Ordered, "ordered"},
    {Layout::Scattered, "scattered"},
}};

constexpr std::array<ElementInfo, 7> kElements{{
    {Element::Int32, "int32"},
    {Element::Record64, "record64"},
    {Element::String16, "string16"},
    {Element::Int64, "int64"},
    {Element::Double, "double"},
    {Element::Pair, "pair"},
    {Element::String48, "string48"},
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

template <>
int64_t MakeElement<int64_t>(int32_t v) {
    // v * 2^31 plus v's low 31 bits: the same order, with the low bits used.
    return static_cast<int64_t>(v) * (int64_t{1} << 31) + (static_cast<int64_t>(v) & 0x7fffffff);
}

template <>
double MakeElement<double>(int32_t v) {
    return static_cast<double>(v) / 3.0;
}

using Pair = std::pair<int32_t, int32_t>;

template <>
Pair MakeElement<Pair>(int32_t v) {
    return {v >> 8, v & 0xff};
}

// The maker of each element: E from a value, by MakeElement<E> unless the
// element shares its type with another.
template <class E>
struct Made {
    E operator()(int32_t v) const { return MakeElement<E>(v); }
};

// A shared prefix of 24 letters, then String16's 16 letters, then 8 more that
// depend on the value only.
struct MadeString48 {
    std::string operator()(int32_t v) const {
        std::string s;
        s.reserve(48);
        s.append("/srv/archive/2027/items/").append(MakeElement<std::string>(v));
        for (uint32_t h = static_cast<uint32_t>(v) * 40503u; s.size() < 48; h = h * 69069u + 1u)
            s += static_cast<char>('a' + (h >> 20) % 26);
        return s;
    }
};

int32_t KeyOf(int32_t v) { return v; }
int64_t KeyOf(int64_t v) { return v; }
double KeyOf(double v) { return v; }
Pair KeyOf(const Pair& p) { return p; }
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

template <class E, class Make = Made<E>>
std::list<E> MakeList(std::span<const int32_t> values, Layout layout, Make make = {}) {
    std::list<E> list;
    if (layout == Layout::Ordered) {
        for (int32_t v : values) list.push_back(make(v));
        return list;
    }
    // The k-th node allocated holds position perm[k]; relinked by position.
    const std::vector<uint32_t> perm = ScatterOrder(values.size());
    std::list<E> made;
    std::vector<typename std::list<E>::iterator> at(values.size());
    for (uint32_t pos : perm) at[pos] = made.insert(made.end(), make(values[pos]));
    for (auto it : at) list.splice(list.end(), made, it);
    return list;
}

template <class E, class Make = Made<E>>
std::vector<E> MakeVector(std::span<const int32_t> values, Layout, Make make = {}) {
    std::vector<E> v;
    v.reserve(values.size());
    for (int32_t x : values) v.push_back(make(x));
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

// The floor (Floor.h) on a list of E: fill, key sort, relink, each a phase.
// Keys with an unsigned image are radix sorted and never compared; the others
// (text) are ordered by std::sort through `order`.
template <class E, class Order>
class FloorSort final : public PreparedSort {
public:
    FloorSort(std::list<E> list, Order order, bool descending)
        : fList(std::move(list)), fOrder(order), fDescending(descending) {}
    int Phases() const override { return 3; }
    void RunPhase(int phase) override {
        if (phase == 0) {
            fEntries = floor::FillFromBothEnds(fList, [](const E& e) { return Image(KeyOf(e)); });
        } else if (phase == 1) {
            if constexpr (std::is_same_v<Key, uint64_t>) {
                floor::RadixSort(fEntries, fDescending);
            } else {
                Order order = fOrder;
                std::sort(fEntries.begin(), fEntries.end(),
                          [&order](const auto& a, const auto& b) { return order(a.key, b.key); });
            }
        } else {
            floor::Relink(fList, fEntries);
            fEntries = {};
        }
    }
    void Sort() override {
        for (int p = 0; p < Phases(); ++p) RunPhase(p);
    }
    bool InOrder() const override {
        return fDescending ? std::is_sorted(fList.begin(), fList.end(), OnKeys<std::greater<>>{})
                           : std::is_sorted(fList.begin(), fList.end(), OnKeys<std::less<>>{});
    }

private:
    template <class K>
    static auto Image(const K& k) {
        if constexpr (floor::HasBits<K>) return floor::Bits(k);
        else return k;
    }
    using Key = decltype(Image(KeyOf(std::declval<const E&>())));

    std::list<E> fList;
    Order fOrder;
    bool fDescending;
    std::vector<floor::Entry<std::list<E>, Key>> fEntries;
};

// The contender's container of E and its sort, with `order` the comparator on
// keys of the direction, so that each direction gets its own inlined
// comparison. With `stats`, the library's sorts fill it (the counting run);
// without, they count nothing.
// `natural`: E is ordered by the order itself (its key is the element), so
// that tessik::sort is called as a user would call it, with std::less<> or
// std::greater<> on the elements.
template <class E, bool natural, class Order, class Make = Made<E>>
std::unique_ptr<PreparedSort> PrepareWith(Contender contender, std::span<const int32_t> values,
                                          Layout layout, Order order, bool descending,
                                          sort_stats* stats = nullptr, Make make = {}) {
    using List = std::list<E>;
    using Vector = std::vector<E>;
    const auto prepared = [&](auto container, auto sortFn) -> std::unique_ptr<PreparedSort> {
        return std::make_unique<ContainerSort<decltype(container), Order, decltype(sortFn)>>(
            std::move(container), order, descending, sortFn, stats);
    };
    if (contender == Contender::Floor)
        return std::make_unique<FloorSort<E, Order>>(MakeList<E>(values, layout, make), order, descending);
    // Elements ordered by the order itself are their own key, so that
    // tessik::sort is called as a user would call it, with std::less<> or
    // std::greater<> on the elements. The sorts that keep keys beside the
    // iterators keep the workbench's key (a string_view of a string), not a
    // copy of the element.
    using Key = std::conditional_t<natural, std::identity, Project>;
    const bool keyed = contender == Contender::VectorKeyRelink ||
                       contender == Contender::VectorKeyRelinkStable || contender == Contender::FastKey;
    const program::SortInfo& sort = program::SortInfoOf(contender);
    if (sort.container == program::Container::StdList)
        return prepared(MakeList<E>(values, layout, make), [contender, keyed](List& l, Order o, sort_stats* s) {
            if (keyed) program::SortList(contender, l, o, Project{}, s);
            else program::SortList(contender, l, o, Key{}, s);
        });
    if (sort.container == program::Container::StdVector)
        return prepared(MakeVector<E>(values, layout, make), [contender](Vector& v, Order o, sort_stats*) {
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
        return PrepareWith<int32_t, true>(contender, values, setup.layout, order, descending, stats);
    case Element::Record64:
        return PrepareWith<Record64, false>(contender, values, setup.layout, order, descending, stats);
    case Element::String16:
        return PrepareWith<std::string, false>(contender, values, setup.layout, order, descending,
                                               stats);
    case Element::Int64:
        return PrepareWith<int64_t, true>(contender, values, setup.layout, order, descending, stats);
    case Element::Double:
        return PrepareWith<double, true>(contender, values, setup.layout, order, descending, stats);
    case Element::Pair:
        return PrepareWith<Pair, true>(contender, values, setup.layout, order, descending, stats);
    case Element::String48:
        return PrepareWith<std::string, true>(contender, values, setup.layout, order, descending,
                                              stats, MadeString48{});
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

std::span<const std::string_view> PhaseNames(Contender contender) {
    if (contender == Contender::Floor) return kFloorPhases;
    return {};
}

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
    const bool text = element == Element::String16 || element == Element::String48;
    if (element == Element::Record64) size = sizeof(Record64), key = sizeof(int64_t);
    if (element == Element::Int64 || element == Element::Double || element == Element::Pair)
        size = 8, key = 8;
    if (element == Element::String16)
        size = sizeof(std::string), key = sizeof(std::string_view), heap = MallocChunkBytes(17);
    if (element == Element::String48)
        size = sizeof(std::string), key = sizeof(std::string_view), heap = MallocChunkBytes(49);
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
    case Contender::FastLambda:
        return node + sizeof(void*);  // its one entry per element
    case Contender::FastKey:
        // A key of 4 bytes shares the entry; a text key has its first 8 bytes beside it.
        if (text) return node + pair + sizeof(uint64_t);
        return node + (key <= 4 ? sizeof(void*) : pair);
    case Contender::Floor:
        // Text entries and their sort in place; 16-byte radix entries and their buffer.
        return node + (text ? pair : 2 * (sizeof(uint64_t) + sizeof(void*)));
    case Contender::Engine:
    case Contender::TopDown:  // not a contender: the watch window's only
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
