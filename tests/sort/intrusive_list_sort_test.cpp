// The sorts on intrusive lists whose objects live in one vector, linked in
// shuffled order: Boost's intrusive list (with and without its kept size)
// and a C-style circular list_head ring through tessik::ring_list, keyed by
// a callback from the link to its object. Order and stability against
// std::stable_sort; links sound both ways afterwards; and what throwing
// and broken comparators leave behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive/list.hpp>

#include <tessik/ring_list.h>
#include <tessik/tessik_sort.h>
#include "intrusive_items.h"
#include "ring_links.h"
#include "shapes/Shapes.h"

namespace {

using tessik::Shape;
namespace bi = boost::intrusive;

using tessik::test::Item;
using tessik::test::list_head;
using tessik::test::OwnerOf;

struct Rec {
    int32_t key;
    int32_t id;
    bool operator==(const Rec&) const = default;
};
void PrintTo(const Rec& r, std::ostream* os) { *os << r.key << "#" << r.id; }

// Objects in one vector, linked in a shuffled order of their places.
struct Pool {
    std::vector<Item> items;
    std::vector<Item*> order;  // order[i] holds input value i
    explicit Pool(const std::vector<int32_t>& v) : items(v.size()) {
        for (auto& it : items) order.push_back(&it);
        std::shuffle(order.begin(), order.end(), std::mt19937(5));
        for (std::size_t i = 0; i < v.size(); ++i) {
            order[i]->key = v[i];
            order[i]->id = static_cast<int32_t>(i);
        }
    }
};

template <bool kept>
struct BoostKind {
    using List = bi::list<Item, bi::constant_time_size<kept>>;
    Pool pool;
    List list;
    explicit BoostKind(const std::vector<int32_t>& v) : pool(v) {
        for (Item* p : pool.order) list.push_back(*p);
    }
    ~BoostKind() { list.clear(); }
    std::vector<Rec> Read(std::size_t most) const {
        std::vector<Rec> r;
        for (auto it = list.begin(); it != list.end() && r.size() <= most; ++it) r.push_back({it->key, it->id});
        return r;
    }
    // The same nodes walked back, and the kept size right.
    bool Sound(std::size_t n) const {
        std::vector<const Item*> fwd, back;
        for (auto it = list.begin(); it != list.end() && fwd.size() <= n; ++it) fwd.push_back(&*it);
        for (auto it = list.end(); it != list.begin() && back.size() <= n;) back.push_back(&*--it);
        std::reverse(back.begin(), back.end());
        return fwd == back && fwd.size() == n && list.size() == n;
    }
    template <class SortFn, class Comp>
    void Sort(SortFn sort, Comp comp) {
        sort(list, comp, &Item::key);
    }
};

struct RingKind {
    Pool pool;
    list_head head{&head, &head};
    tessik::ring_list<list_head> ring{head};
    explicit RingKind(const std::vector<int32_t>& v) : pool(v) {
        for (Item* p : pool.order) tessik::test::AppendToRing(head, p->link);
    }
    std::vector<Rec> Read(std::size_t most) const {
        std::vector<Rec> r;
        for (const list_head* h = head.next; h != &head && r.size() <= most; h = h->next)
            r.push_back({OwnerOf(*h).key, OwnerOf(*h).id});
        return r;
    }
    bool Sound(std::size_t n) const {
        std::size_t k = 0;
        for (const list_head* h = &head; k <= n; h = h->next, ++k) {
            if (h->next->prev != h) return false;
            if (h->next == &head) return k == n;
        }
        return false;
    }
    template <class SortFn, class Comp>
    void Sort(SortFn sort, Comp comp) {
        sort(ring, comp, [](const list_head& h) { return OwnerOf(h).key; });
    }
};

// Each sort, called with a comparator on keys and a projection to them.
constexpr auto kRelink = [](auto& l, auto comp, auto proj) { tessik::sort(l, comp, proj); };
constexpr auto kPower = [](auto& l, auto comp, auto proj) {
    tessik::power_sort(l, [&](const auto& a, const auto& b) { return comp(std::invoke(proj, a), std::invoke(proj, b)); });
};
constexpr auto kStableTessik = [](auto& l, auto comp, auto proj) {
    tessik::stable_tessik_sort(l,
                               [&](const auto& a, const auto& b) { return comp(std::invoke(proj, a), std::invoke(proj, b)); });
};

std::vector<Rec> Expected(const std::vector<int32_t>& v) {
    std::vector<Rec> r;
    for (std::size_t i = 0; i < v.size(); ++i) r.push_back({v[i], static_cast<int32_t>(i)});
    std::stable_sort(r.begin(), r.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
    return r;
}

template <class Kind, class Sort>
void CheckOrder(const std::vector<int32_t>& v, Sort sort, const std::string& what) {
    Kind k(v);
    k.Sort(sort, std::less<>{});
    EXPECT_EQ(k.Read(v.size()), Expected(v)) << what;
    EXPECT_TRUE(k.Sound(v.size())) << what;
}

TEST(IntrusiveListSort, OrdersAsStableSortWithSoundLinks) {
    for (const auto& shape : tessik::AllShapes())
        for (std::size_t n : {0u, 1u, 2u, 3u, 17u, 1000u, 40000u}) {
            const auto v = tessik::MakeValues(shape.shape, static_cast<int32_t>(n), 23u, 1000u);
            const std::string what = std::string(shape.name) + " n=" + std::to_string(n);
            CheckOrder<BoostKind<true>>(v, kRelink, what + " boost sort");
            CheckOrder<BoostKind<false>>(v, kRelink, what + " boost without size, sort");
            CheckOrder<RingKind>(v, kRelink, what + " ring sort");
            CheckOrder<BoostKind<true>>(v, kPower, what + " boost power_sort");
            CheckOrder<RingKind>(v, kPower, what + " ring power_sort");
            CheckOrder<RingKind>(v, kStableTessik, what + " ring stable_tessik_sort");
        }
}

// A throwing comparator: every element still once, links sound.
template <class Kind, class Sort>
void CheckThrow(const std::vector<int32_t>& v, Sort sort, std::size_t at, const std::string& what) {
    Kind k(v);
    std::size_t calls = 0;
    const auto comp = [&](int32_t a, int32_t b) {
        if (++calls == at) throw std::runtime_error("comparator");
        return a < b;
    };
    try {
        k.Sort(sort, comp);
    } catch (const std::runtime_error&) {
    }
    auto got = k.Read(v.size());
    ASSERT_TRUE(k.Sound(v.size())) << what;
    std::sort(got.begin(), got.end(), [](const Rec& a, const Rec& b) { return a.id < b.id; });
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].id, static_cast<int32_t>(i)) << what;
}

TEST(IntrusiveListSort, ThrowingComparatorLeavesEveryElementOnceAndLinksSound) {
    for (Shape shape : {Shape::Random, Shape::Reversed, Shape::NearlySorted})
        for (std::size_t at : {1u, 40u, 5000u, 60000u}) {
            const auto v = tessik::MakeValues(shape, 20000, 29u, 1000u);
            const std::string what = std::string(tessik::ShapeName(shape)) + " throw at " + std::to_string(at);
            CheckThrow<BoostKind<true>>(v, kRelink, at, what + " boost sort");
            CheckThrow<RingKind>(v, kRelink, at, what + " ring sort");
            CheckThrow<BoostKind<true>>(v, kPower, at, what + " boost power_sort");
            CheckThrow<RingKind>(v, kPower, at, what + " ring power_sort");
        }
}

// Nodes in memory order, nearly sorted (10 of each key, and two entries
// out of place side by side): drop-merge on the list itself, through a
// view as a singly linked list. In the order of stable sort with sound
// links and size, with or without a kept size; and as every comparison
// comes before the first relink, a throw at any call leaves the list as it
// was. Random keys, where the pass gives up at once, still sort.
template <bool kept>
struct InOrderBoost {
    using List = bi::list<Item, bi::constant_time_size<kept>>;
    std::vector<Item> items;
    List list;
    explicit InOrderBoost(const std::vector<int32_t>& v) : items(v.size()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            items[i].key = v[i];
            items[i].id = static_cast<int32_t>(i);
            list.push_back(items[i]);
        }
    }
    ~InOrderBoost() { list.clear(); }
    std::vector<Rec> Read() const {
        std::vector<Rec> r;
        for (auto it = list.begin(); it != list.end() && r.size() <= items.size(); ++it) r.push_back({it->key, it->id});
        return r;
    }
    bool Sound() const {
        std::size_t k = 0;
        for (auto it = list.end(); it != list.begin() && k <= items.size(); --it) ++k;
        return k == items.size() && (!kept || list.size() == items.size());
    }
};

template <bool kept>
void CheckInOrderDropMerge(const std::vector<int32_t>& v, bool nearly, const std::string& what) {
    {
        InOrderBoost<kept> k(v);
        tessik::sort(k.list, std::less<>{}, &Item::key);
        EXPECT_EQ(k.Read(), Expected(v)) << what;
        EXPECT_TRUE(k.Sound()) << what;
    }
    if (!nearly) return;
    std::size_t total = 0;
    {
        InOrderBoost<kept> k(v);
        tessik::sort(k.list, [&](int32_t a, int32_t b) { return ++total, a < b; }, &Item::key);
    }
    for (std::size_t at : {std::size_t{1}, total / 3, total / 2, total}) {
        InOrderBoost<kept> k(v);
        const auto before = k.Read();
        std::size_t calls = 0;
        EXPECT_THROW(tessik::sort(
                         k.list,
                         [&](int32_t a, int32_t b) {
                             if (++calls == at) throw std::runtime_error("comparator");
                             return a < b;
                         },
                         &Item::key),
                     std::runtime_error)
            << what << " at " << at;
        EXPECT_EQ(k.Read(), before) << what << " throw at " << at << " of " << total;
        EXPECT_TRUE(k.Sound()) << what;
    }
}

TEST(IntrusiveListSort, NodesInOrderNearlySortedDropMergedOnTheList) {
    const int32_t n = 100000;
    auto nearly = tessik::MakeValues(Shape::NearlySorted, n, 31u, 10000u);
    nearly[500] = 20000;  // two out of place side by side, the one after above both
    nearly[501] = 19999;
    nearly[502] = 20001;
    const auto random = tessik::MakeValues(Shape::Random, n, 31u, 10000u);
    CheckInOrderDropMerge<true>(nearly, true, "nearly sorted, size kept");
    CheckInOrderDropMerge<false>(nearly, true, "nearly sorted, no size");
    CheckInOrderDropMerge<true>(random, false, "random");
}

}  // namespace
