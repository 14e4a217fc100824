#pragma once

// The elements and every contender's sort of them, for the files that
// instantiate them (one an element): see ElementSorts.h.

#include <algorithm>
#include <array>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <tessik/tessik_sort.h>

#include "catalogue/RunOnList.h"
#include "workbench/ElementSorts.h"
#include "workbench/Floor.h"

namespace tessik::bench::sorts {

// ---- Elements, each ordered by its key as the shape's value is ----

struct Record64 {
    int64_t key;
    std::array<char, 56> payload;  // copied with the key, as a real record's fields are
};
static_assert(sizeof(Record64) == 64);  // as BytesPerValue counts it

template <class E>
E MakeElement(int32_t v);

template <>
inline int32_t MakeElement<int32_t>(int32_t v) {
    return v;
}

template <>
inline Record64 MakeElement<Record64>(int32_t v) {
    Record64 r{v, {}};
    r.payload.fill(static_cast<char>(v));
    return r;
}

// Seven base-26 letters of the value (offset so that the letters' order is
// the values' order), then nine that depend on the value only, so that equal
// values give equal strings.
template <>
inline std::string MakeElement<std::string>(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
    std::string s(16, 'a');
    for (int i = 6; i >= 0; --i, u /= 26) s[static_cast<size_t>(i)] = static_cast<char>('a' + u % 26);
    uint32_t h = static_cast<uint32_t>(v) * 2654435761u;
    for (size_t i = 7; i < 16; ++i, h = h * 1103515245u + 12345u)
        s[i] = static_cast<char>('a' + (h >> 16) % 26);
    return s;
}

template <>
inline int64_t MakeElement<int64_t>(int32_t v) {
    // v * 2^31 plus v's low 31 bits: the same order, with the low bits used.
    return static_cast<int64_t>(v) * (int64_t{1} << 31) + (static_cast<int64_t>(v) & 0x7fffffff);
}

template <>
inline double MakeElement<double>(int32_t v) {
    return static_cast<double>(v) / 3.0;
}

using Pair = std::pair<int32_t, int32_t>;

template <>
inline Pair MakeElement<Pair>(int32_t v) {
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

inline int32_t KeyOf(int32_t v) { return v; }
inline int64_t KeyOf(int64_t v) { return v; }
inline double KeyOf(double v) { return v; }
inline Pair KeyOf(const Pair& p) { return p; }
inline int64_t KeyOf(const Record64& r) { return r.key; }
inline std::string_view KeyOf(const std::string& s) { return s; }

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


// Each element's type, whether it is ordered by the order itself, and its maker.
template <class E, bool isNatural, class Make = Made<E>>
struct Traits {
    using type = E;
    static constexpr bool natural = isNatural;
    using make = Make;
};
template <Element element>
struct ElementTraits;
template <> struct ElementTraits<Element::Int32> : Traits<int32_t, true> {};
template <> struct ElementTraits<Element::Record64> : Traits<Record64, false> {};
template <> struct ElementTraits<Element::String16> : Traits<std::string, false> {};
template <> struct ElementTraits<Element::Int64> : Traits<int64_t, true> {};
template <> struct ElementTraits<Element::Double> : Traits<double, true> {};
template <> struct ElementTraits<Element::Pair> : Traits<Pair, true> {};
template <> struct ElementTraits<Element::String48> : Traits<std::string, true, MadeString48> {};

template <Element element, class Order>
std::unique_ptr<PreparedSort> PrepareAs(Contender contender, std::span<const int32_t> values,
                                        Layout layout, Order order, bool descending,
                                        sort_stats* stats) {
    using T = ElementTraits<element>;
    return PrepareWith<typename T::type, T::natural>(contender, values, layout, order, descending,
                                                     stats, typename T::make{});
}

// The four orders a run uses, for the element's file.
#define TESSIK_BENCH_ELEMENT_SORTS(element)                                                      \
    template std::unique_ptr<PreparedSort> PrepareAs<element, std::less<>>(                      \
        Contender, std::span<const int32_t>, Layout, std::less<>, bool, sort_stats*);            \
    template std::unique_ptr<PreparedSort> PrepareAs<element, std::greater<>>(                   \
        Contender, std::span<const int32_t>, Layout, std::greater<>, bool, sort_stats*);         \
    template std::unique_ptr<PreparedSort> PrepareAs<element, Counting<std::less<>>>(            \
        Contender, std::span<const int32_t>, Layout, Counting<std::less<>>, bool, sort_stats*);  \
    template std::unique_ptr<PreparedSort> PrepareAs<element, Counting<std::greater<>>>(         \
        Contender, std::span<const int32_t>, Layout, Counting<std::greater<>>, bool, sort_stats*)

}  // namespace tessik::bench::sorts
