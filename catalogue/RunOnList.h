#pragma once

// How the catalogue's sorts run on a std::list and a std::vector. Each
// compares elements as order(key(a), key(b)): the command line sorts plain
// integers (key: std::identity), the workbench records and strings by a
// member. The engine runs on its own list, through RunEngine (engine/).

#include <algorithm>
#include <functional>
#include <list>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <tessik/tessik_sort.h>

#include "catalogue/Sorts.h"

namespace tessik::program {

// The comparator on elements, from one on keys.
template <class Order, class Key>
struct ByKey {
    Order order;
    Key key;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return order(key(a), key(b));
    }
};

// One walk copying the iterators, a sort on the elements, then every node
// spliced to the back in the sorted order.
template <class List, class Compare>
void VectorRelink(List& list, Compare comp, bool stable) {
    std::vector<typename List::iterator> its;
    its.reserve(list.size());
    for (auto it = list.begin(); it != list.end(); ++it) its.push_back(it);
    const auto byElement = [&comp](const auto& a, const auto& b) { return comp(*a, *b); };
    if (stable) std::stable_sort(its.begin(), its.end(), byElement);
    else std::sort(its.begin(), its.end(), byElement);
    for (auto it : its) list.splice(list.end(), list, it);
}

// The same with each key beside its iterator, so that the sort compares
// keys in the vector rather than reaching into the nodes.
template <class List, class Order, class Key>
void VectorKeyRelink(List& list, Order order, Key key, bool stable) {
    using K = std::decay_t<std::invoke_result_t<Key&, const typename List::value_type&>>;
    std::vector<std::pair<K, typename List::iterator>> pairs;
    pairs.reserve(list.size());
    for (auto it = list.begin(); it != list.end(); ++it) pairs.emplace_back(key(*it), it);
    const auto byKey = [&order](const auto& a, const auto& b) { return order(a.first, b.first); };
    if (stable) std::stable_sort(pairs.begin(), pairs.end(), byKey);
    else std::sort(pairs.begin(), pairs.end(), byKey);
    for (const auto& p : pairs) list.splice(list.end(), list, p.second);
}

// Sorts the list by the sort `id` (one whose container is StdList). With
// `stats`, the library's sorts count into it; the others count nothing.
template <class T, class Order, class Key = std::identity>
void SortList(SortId id, std::list<T>& l, Order order, Key key = {}, sort_stats* stats = nullptr) {
    const ByKey<Order, Key> comp{order, key};
    switch (id) {
    case SortId::Tessik:
        if (stats) tessik_sort(l, comp, *stats);
        else tessik_sort(l, comp);
        return;
    case SortId::TessikStable:
        if (stats) stable_tessik_sort(l, comp, *stats);
        else stable_tessik_sort(l, comp);
        return;
    case SortId::Power:
        if (stats) power_sort(l, comp, *stats);
        else power_sort(l, comp);
        return;
    case SortId::StdList: l.sort(comp); return;
    case SortId::VectorRelink: VectorRelink(l, comp, false); return;
    case SortId::VectorRelinkStable: VectorRelink(l, comp, true); return;
    case SortId::VectorKeyRelink: VectorKeyRelink(l, order, key, false); return;
    case SortId::VectorKeyRelinkStable: VectorKeyRelink(l, order, key, true); return;
    case SortId::Fast:
        // Plain values are sorted by the order itself (std::less<> or
        // std::greater<>), which tessik::sort recognises.
        if constexpr (std::is_same_v<Key, std::identity>) tessik::sort(l, order);
        else tessik::sort(l, comp);
        return;
    case SortId::FastKey:
        tessik::sort(l, order, [key](const T& e) { return key(e); });
        return;
    case SortId::Engine:
    case SortId::StdSort:
    case SortId::StdStableSort: break;
    }
    throw std::logic_error("not a sort of a std::list");
}

// The library's sorts that report to an observer (kUsedByTrace), each
// counting into `stats`.
template <class List, class Compare, class Observer>
void SortListObserved(SortId id, List& l, Compare comp, sort_stats& stats, Observer& observer) {
    switch (id) {
    case SortId::Tessik: tessik_sort(l, comp, stats, observer); return;
    case SortId::TessikStable: stable_tessik_sort(l, comp, stats, observer); return;
    case SortId::Power: power_sort(l, comp, stats, observer); return;
    default: break;
    }
    throw std::logic_error("not a sort that reports to an observer");
}

// Sorts the vector by the sort `id` (one whose container is StdVector).
template <class T, class Order, class Key = std::identity>
void SortVector(SortId id, std::vector<T>& v, Order order, Key key = {}) {
    const ByKey<Order, Key> comp{order, key};
    if (id == SortId::StdSort) return std::sort(v.begin(), v.end(), comp);
    if (id == SortId::StdStableSort) return std::stable_sort(v.begin(), v.end(), comp);
    throw std::logic_error("not a sort of a std::vector");
}

}  // namespace tessik::program
