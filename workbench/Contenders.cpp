/*
 * Fills a container for each contender, hands it out as a PreparedSort and answers name, layout,
 * element and memory questions about contenders. Prepare sends Contender::Engine to the engine's
 * own list and the others through PrepareElement to the element's PrepareAs, so that container,
 * comparator and sort are fixed before Sort() is called. CountOperations takes the same two ways
 * with a counting comparator, sorts, checks the order and only then reads the counts. The
 * contender table is built once from the catalogue, while layouts and elements are constants here.
 */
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
#include "workbench/ElementSorts.h"

namespace tessik::bench {

using sorts::Counting;
using sorts::PrepareAs;
using sorts::ScatterOrder;

namespace {

using program::EngineCounts;
using program::RunEngine;
using program::TInteger;
using program::TLinkedList;
using program::TLinkedListItem;
using program::RandomGenerator;

// The catalogue's sorts that the bench runs, as the workbench describes them.
std::vector<ContenderInfo> MakeContenders() {
    // ContenderInfo holds string_views, so the catalogue's text must live as long as this table.
    std::vector<ContenderInfo> contenders;
    for (const program::SortInfo& s : program::SortsFor(program::kUsedByBench))
        contenders.push_back({s.id, s.name, s.alias, s.label,
                              (s.counts & program::kCountsMoves) != 0, s.int32Only});
    return contenders;
}

const std::vector<ContenderInfo>& Contenders() {
    // Built at the first call and kept to the program's end, so that spans and references into it
    // stay valid.
    static const std::vector<ContenderInfo> contenders = MakeContenders();
    return contenders;
}

// In the order of FloorSort::RunPhase: phase 0 fills, 1 sorts the keys, 2 relinks.
constexpr std::array<std::string_view, 3> kFloorPhases{"fill", "key sort", "relink"};

constexpr std::array<LayoutInfo, 2> kLayouts{{
    {Layout::Ordered, "ordered"},
    {Layout::Scattered, "scattered"},
}};

// A new element needs a row here, a case in PrepareElement and its sizes in BytesPerValue.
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
        // Nodes are allocated in perm's order but linked in the values' order. With values 7, 8, 9
        // and perm 2, 0, 1, the nodes are made for 9, 7, 8; at[] then holds them by position, and
        // fList again reads 7, 8, 9.
        const std::vector<uint32_t> perm = ScatterOrder(values.size());
        TLinkedList<TInteger> made;
        std::vector<TLinkedListItem<TInteger>*> at(values.size());
        for (uint32_t pos : perm) {
            Add(made, values[pos]);
            at[pos] = made.Last();
        }
        // The nodes must leave `made` before they join fList; between the two loops only at[]
        // leads to them.
        while (made.extractFirst()) {}
        for (auto* item : at) fList.add(item);
    }
    // RunEngine is given the ascending flag, hence the negation. Each run replaces the counts of
    // the one before.
    void Sort() override { fCounts = RunEngine(fList, !fDescending); }
    // Compares neighbours only, and strictly, so that equal values pass: descending 5, 5, 3 is in
    // order. An empty list and a single value are too.
    bool InOrder() const override {
        const TLinkedListItem<TInteger>* p = fList.First();
        if (!p) return true;
        for (const TLinkedListItem<TInteger>* q = p->Next(); q; p = q, q = q->Next()) {
            const int32_t a = p->Data()->Value(), b = q->Data()->Value();
            if (fDescending ? a < b : a > b) return false;
        }
        return true;
    }
    // Meaningful only after Sort(). Since this returns a value, CountOperations takes these counts
    // and not its own.
    std::optional<OperationCounts> OwnCounts() const override {
        return OperationCounts{static_cast<uint64_t>(fCounts.comparisons),
                               static_cast<uint64_t>(fCounts.moves), fCounts.dataCount};
    }

private:
    static void Add(TLinkedList<TInteger>& list, int32_t v) {
        list.add(new TInteger(v));
        // The flag belongs to the node and is set while the new node is still the last; Fill
        // relinks whole nodes, so it goes with them.
        list.Last()->setOwnsData(true);
    }

    TLinkedList<TInteger> fList;
    EngineCounts fCounts;
    bool fDescending;
};


// PrepareAs for the setup's element type.
template <class Order>
std::unique_ptr<PreparedSort> PrepareElement(Contender contender, std::span<const int32_t> values,
                                             Setup setup, Order order, bool descending,
                                             sort_stats* stats = nullptr) {
    // Turns the run-time element into a template argument. Order must be one of the four that
    // TESSIK_BENCH_ELEMENT_SORTS instantiates, or the program does not link.
    switch (setup.element) {
    case Element::Int32:
        return PrepareAs<Element::Int32>(contender, values, setup.layout, order, descending, stats);
    case Element::Record64:
        return PrepareAs<Element::Record64>(contender, values, setup.layout, order, descending, stats);
    case Element::String16:
        return PrepareAs<Element::String16>(contender, values, setup.layout, order, descending, stats);
    case Element::Int64:
        return PrepareAs<Element::Int64>(contender, values, setup.layout, order, descending, stats);
    case Element::Double:
        return PrepareAs<Element::Double>(contender, values, setup.layout, order, descending, stats);
    case Element::Pair:
        return PrepareAs<Element::Pair>(contender, values, setup.layout, order, descending, stats);
    case Element::String48:
        return PrepareAs<Element::String48>(contender, values, setup.layout, order, descending, stats);
    }
    throw std::logic_error("no such element");
}


std::unique_ptr<EngineSort> PrepareEngine(std::span<const int32_t> values, bool descending,
                                          Setup setup) {
    // Checked before anything is allocated; Runs() lets a caller ask beforehand.
    if (setup.element != Element::Int32)
        throw std::invalid_argument("the engine sorts 32-bit integers only");
    auto engine = std::make_unique<EngineSort>(descending);
    engine->Fill(values, setup.layout);
    return engine;
}

}  // namespace

std::span<const ContenderInfo> AllContenders() { return Contenders(); }

const program::NameTable<ContenderInfo, &ContenderInfo::contender>& ContenderNames() {
    // Made at the first call, because the contender table, unlike the constexpr layouts and
    // elements, exists only at run time.
    static const program::NameTable<ContenderInfo, &ContenderInfo::contender> names{Contenders()};
    return names;
}
const program::NameTable<LayoutInfo, &LayoutInfo::layout>& LayoutNames() { return kLayoutNames; }
const program::NameTable<ElementInfo, &ElementInfo::element>& ElementNames() { return kElementNames; }

std::span<const std::string_view> PhaseNames(Contender contender) {
    // Other contenders get an empty span: they have no named phases.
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
    // Int32 is answered without a lookup; for other elements InfoOf throws if the contender has no
    // row.
    return element == Element::Int32 || !InfoOf(contender).int32Only;
}

std::unique_ptr<PreparedSort> Prepare(Contender contender, std::span<const int32_t> values,
                                      bool descending, Setup setup) {
    if (contender == Contender::Engine) return PrepareEngine(values, descending, setup);
    // Comparator and flag must agree: the comparator directs the sort, while InOrder() and the
    // floor's radix sort go by the flag.
    if (descending) return PrepareElement(contender, values, setup, std::greater<>(), true);
    return PrepareElement(contender, values, setup, std::less<>(), false);
}

std::unique_ptr<PreparedSort> PrepareEngineFromGenerator(int32_t n, uint32_t seed,
                                                         uint32_t range, bool descending) {
    auto engine = std::make_unique<EngineSort>(descending);
    RandomGenerator gen(seed);
    // Values are added in the order drawn, which gives the ordered layout; n of zero or less
    // leaves the list empty.
    for (int32_t i = 0; i < n; ++i) engine->Add(gen.draw(range));
    return engine;
}

OperationCounts CountOperations(Contender contender, std::span<const int32_t> values,
                                bool descending, Setup setup) {
    // Declared before `run`, which keeps pointers to both, so that they outlive it. Copies of the
    // comparator made inside a sort still share the one counter.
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
    // Without hasMoves, moves stays empty, which tells "not counted" from a count of zero.
    if (InfoOf(contender).hasMoves) counts.moves = stats.moves;
    return counts;
}

std::size_t BytesPerValue(Contender contender, Element element) {
    if (contender == Contender::Engine) return BytesPerListValue();
    // The two links of a std::list node. On a 64-bit platform an Int32 node thus asks for 16 + 4 =
    // 20 bytes, before MallocChunkBytes turns that into a chunk's size.
    constexpr size_t kLinks = 2 * sizeof(void*);
    size_t size = sizeof(int32_t), key = sizeof(int32_t), heap = 0;
    const bool text = element == Element::String16 || element == Element::String48;
    if (element == Element::Record64) size = 64, key = sizeof(int64_t);  // sorts::Record64
    if (element == Element::Int64 || element == Element::Double || element == Element::Pair)
        size = 8, key = 8;
    // 16 letters and the terminating null make 17; String48 below has 49 likewise.
    if (element == Element::String16)
        size = sizeof(std::string), key = sizeof(std::string_view), heap = MallocChunkBytes(17);
    if (element == Element::String48)
        size = sizeof(std::string), key = sizeof(std::string_view), heap = MallocChunkBytes(49);
    const size_t node = MallocChunkBytes(kLinks + size) + heap;
    // A key and a pointer, rounded up to a multiple of 8. With 8-byte pointers a 4-byte key gives
    // 12, hence 16, and a 16-byte string_view gives 24.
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
        // The heap text counts once, since a moved string hands its text over and the buffer needs
        // only the string objects.
        return 2 * size + heap;  // and its buffer
    case Contender::VectorRelink:
        return node + sizeof(void*);
    case Contender::VectorRelinkStable:
        // Twice the entries of the unstable sort, as with StdStableSort.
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
        // With 8-byte pointers, Int32 adds 8 bytes to the node, while the 8-byte keys of Int64 or
        // Record64 add 16.
        return node + (key <= 4 ? sizeof(void*) : pair);
    case Contender::Floor:
        // Text entries and their sort in place; 16-byte radix entries and their buffer.
        return node + (text ? pair : 2 * (sizeof(uint64_t) + sizeof(void*)));
    // Engine has returned at the top, so only TopDown comes to the 0 below.
    case Contender::Engine:
    case Contender::TopDown:  // not a contender: the watch window's only
        break;
    }
    return 0;
}

void ReleaseFreedMemory() {
#ifdef __GLIBC__
    // Zero asks glibc to keep no spare room at the top of the heap. Only memory already freed can
    // go back, so the previous container must be destroyed first; without glibc the function does
    // nothing.
    malloc_trim(0);
#endif
}

}  // namespace tessik::bench
