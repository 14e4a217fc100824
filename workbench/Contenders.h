#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/Sorts.h"

namespace tessik::bench {

// The sorts measured side by side, each on the same values: the catalogue's
// (catalogue/Sorts.h) under their names there.
using Contender = program::SortId;

// How the list's nodes lie in memory. Ordered: allocated one after another in
// list order, as a list just built is. Scattered: the same values in the same
// list order, with the nodes' addresses in random order, as after a first
// sort or in a long-lived program. The vectors are contiguous either way.
enum class Layout { Ordered, Scattered };

// What a list holds. Each is made from the shape's int32 value and ordered as
// that value is: Int32 the value itself; Record64 a 64-byte record keyed by an
// int64 member; String16 a 16-letter std::string (on the heap: longer than
// the short-string buffer).
enum class Element { Int32, Record64, String16 };

struct Setup {
    Layout layout = Layout::Ordered;
    Element element = Element::Int32;
};

// A contender as the workbench sees its catalogue entry.
struct ContenderInfo {
    Contender contender;
    std::string_view name;   // the catalogue's
    std::string_view alias;  // an older spelling, still accepted
    std::string_view label;  // what it runs, for people
    bool hasMoves;           // whether it counts the nodes it moves
    bool int32Only;          // the engine boxes 32-bit integers and nothing else
};

struct LayoutInfo {
    Layout layout;
    std::string_view name;
};

struct ElementInfo {
    Element element;
    std::string_view name;
};

// Every contender, layout and element, in the order of the lists above.
std::span<const ContenderInfo> AllContenders();
const program::NameTable<ContenderInfo, &ContenderInfo::contender>& ContenderNames();
const program::NameTable<LayoutInfo, &LayoutInfo::layout>& LayoutNames();
const program::NameTable<ElementInfo, &ElementInfo::element>& ElementNames();
// What a run measures unless told otherwise: the program's engine (whose
// counts tessik_sort shares), the library's in-place and fastest sorts, the
// baseline and the strongest peers; at a million values that takes seconds,
// where every contender takes a minute and more.
std::vector<Contender> DefaultContenders();
const ContenderInfo& InfoOf(Contender contender);
std::optional<Contender> ContenderNamed(std::string_view name);
std::span<const LayoutInfo> AllLayouts();
std::string_view LayoutName(Layout layout);
std::optional<Layout> LayoutNamed(std::string_view name);
std::span<const ElementInfo> AllElements();
std::string_view ElementName(Element element);
std::optional<Element> ElementNamed(std::string_view name);

// Whether the contender runs on lists of that element.
bool Runs(Contender contender, Element element);

struct OperationCounts {
    uint64_t comparisons = 0;
    std::optional<uint64_t> moves;  // only where the contender counts them
    int32_t dataCount = 0;          // the engine's run records; 0 for the others
};

// One sort made ready: the container is filled when it is made, Sort() is the
// part worth timing, and destroying it frees the container.
class PreparedSort {
public:
    virtual ~PreparedSort() = default;
    virtual void Sort() = 0;
    // After Sort(): whether the container holds the values in order.
    virtual bool InOrder() const = 0;
    // The counts the sort keeps by itself (the engine's comparator always
    // counts); nothing for the others.
    virtual std::optional<OperationCounts> OwnCounts() const { return std::nullopt; }
};

// Throws std::invalid_argument when the contender does not run on the element.
std::unique_ptr<PreparedSort> Prepare(Contender contender, std::span<const int32_t> values,
                                      bool descending, Setup setup = {});

// The engine's list filled straight from the generator, as the window does,
// with no vector of values beside it (for measuring the engine's memory).
std::unique_ptr<PreparedSort> PrepareEngineFromGenerator(int32_t n, uint32_t seed,
                                                         uint32_t range, bool descending);

// An untimed run that counts: the comparisons through a counting comparator,
// the moves where the contender keeps them. Throws std::logic_error when the
// result is not in order.
OperationCounts CountOperations(Contender contender, std::span<const int32_t> values,
                                bool descending, Setup setup = {});

// Heap bytes a value costs in the contender's container and working space,
// beside the shared vector of values: what a run needs on top of that vector.
std::size_t BytesPerValue(Contender contender, Element element = Element::Int32);

// Hands freed memory back, so that every run starts from the same heap: a
// list freed in sorted order would otherwise give the next list of its node
// size a scattered layout, and each run would measure a different one.
void ReleaseFreedMemory();

}  // namespace tessik::bench
