// The sorts of singly linked lists (std::forward_list, Boost's intrusive
// slist): tessik::sort, which relinks from a sorted array, and
// tessik::forward_merge_sort, in place. Order and stability against
// std::stable_sort on every shape and the sizes around their thresholds;
// the comparisons input in order costs; nodes relinked, never copied; and
// what throwing and broken comparators and a refused buffer leave behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <forward_list>
#include <functional>
#include <new>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive/slist.hpp>

#include <tessik/forward_merge_sort.h>
#include <tessik/tessik_sort.h>
#include "shapes/Shapes.h"

// Large blocks are refused on request: the relinking sort's is one, the
// nodes are not.
namespace {
std::atomic<bool> gRefuseLarge{false};
std::atomic<std::size_t> gLargeAsked{0};
std::atomic<std::size_t> gLarge{4096};
void* Take(std::size_t size) {
    if (size >= gLarge) {
        ++gLargeAsked;
        if (gRefuseLarge) return nullptr;
    }
    return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Take(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    if (size >= gLarge) {
        ++gLargeAsked;
        if (gRefuseLarge) return nullptr;
    }
    const auto a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = ::operator new(size, align, std::nothrow)) return p;
    throw std::bad_alloc();
}
// GCC takes the free() here for a mismatch with the new it sees inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using tessik::Shape;
namespace bi = boost::intrusive;

struct Rec {
    int32_t key;
    int32_t id;  // place in the input: tells equal keys apart
};

struct Item : bi::slist_base_hook<> {
    Item(int32_t k, int32_t i) : key(k), id(i) {}
    int32_t key;
    int32_t id;
};
using ItemList = bi::slist<Item>;

// A list of each kind made from values, read back as (key, id) records.
struct ForwardKind {
    std::forward_list<Rec> list;
    explicit ForwardKind(const std::vector<int32_t>& v) {
        for (std::size_t i = v.size(); i-- > 0;) list.push_front({v[i], static_cast<int32_t>(i)});
    }
};
struct SlistKind {
    std::vector<Item> pool;  // the nodes, in memory order; the list links them shuffled
    ItemList list;
    explicit SlistKind(const std::vector<int32_t>& v) {
        pool.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) pool.emplace_back(v[i], static_cast<int32_t>(i));
        std::vector<Item*> order;
        for (auto& it : pool) order.push_back(&it);
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        std::vector<Item*> byId(v.size());
        for (auto* p : order) byId[static_cast<std::size_t>(p->id)] = p;
        for (std::size_t i = v.size(); i-- > 0;) list.push_front(*byId[i]);
    }
    ~SlistKind() { list.clear(); }
};

template <class L>
std::vector<Rec> Read(const L& list, std::size_t most) {
    std::vector<Rec> out;
    for (auto it = list.begin(); it != list.end() && out.size() <= most; ++it) out.push_back({it->key, it->id});
    return out;
}

bool operator==(const Rec& a, const Rec& b) { return a.key == b.key && a.id == b.id; }
void PrintTo(const Rec& r, std::ostream* os) { *os << r.key << "#" << r.id; }

template <class Comp>
std::vector<Rec> Expected(const std::vector<int32_t>& v, Comp comp) {
    std::vector<Rec> r;
    for (std::size_t i = 0; i < v.size(); ++i) r.push_back({v[i], static_cast<int32_t>(i)});
    std::stable_sort(r.begin(), r.end(), [&](const Rec& a, const Rec& b) { return comp(a.key, b.key); });
    return r;
}

// Every element exactly once, and nothing more reachable.
void ExpectPermutation(std::vector<Rec> got, std::size_t n) {
    ASSERT_EQ(got.size(), n);
    std::vector<bool> seen(n);
    for (const Rec& r : got) {
        ASSERT_GE(r.id, 0);
        ASSERT_LT(static_cast<std::size_t>(r.id), n);
        EXPECT_FALSE(seen[static_cast<std::size_t>(r.id)]) << "id " << r.id << " twice";
        seen[static_cast<std::size_t>(r.id)] = true;
    }
}

constexpr auto kKey = &Rec::key;
const auto kItemKey = [](const Item& i) -> const int32_t& { return i.key; };

// Each sort on each list kind, with a comparator on keys.
struct Sorts {
    static constexpr const char* kNames[] = {"tessik::sort", "forward_merge_sort"};
    template <class L, class Comp, class Proj>
    static void Run(int which, L& list, Comp comp, Proj proj) {
        if (which == 0) tessik::sort(list, comp, proj);
        else tessik::forward_merge_sort(list, comp, proj);
    }
};

template <class Kind, class Proj, class Comp>
void CheckOrder(const std::vector<int32_t>& v, int which, Proj proj, Comp comp, const std::string& what) {
    Kind k(v);
    Sorts::Run(which, k.list, comp, proj);
    EXPECT_EQ(Read(k.list, v.size()), Expected(v, comp)) << what << " " << Sorts::kNames[which] << " n=" << v.size();
}

const std::vector<std::size_t> kSizes = {0, 1, 2, 3, 7, 8, 9, 17, 100, 2047, 2048, 2049, 5000, 40000};

TEST(SinglyLinkedSort, OrdersAsStableSortOnEveryShapeAndKind) {
    // less and greater take the digits where keys are integers; the lambda
    // takes the merges.
    const auto byLambda = [](int32_t a, int32_t b) { return a / 4 < b / 4; };
    for (const auto& shape : tessik::AllShapes())
        for (std::size_t n : kSizes) {
            const auto v = tessik::MakeValues(shape.shape, static_cast<int32_t>(n), 11u, 1000u);
            const std::string what(shape.name);
            for (int which = 0; which < 2; ++which) {
                CheckOrder<ForwardKind>(v, which, kKey, std::less<>{}, what + " less");
                CheckOrder<ForwardKind>(v, which, kKey, std::greater<>{}, what + " greater");
                CheckOrder<ForwardKind>(v, which, kKey, byLambda, what + " lambda");
                CheckOrder<SlistKind>(v, which, kItemKey, std::less<>{}, what + " slist less");
                CheckOrder<SlistKind>(v, which, kItemKey, byLambda, what + " slist lambda");
            }
        }
}

TEST(SinglyLinkedSort, FewDistinctKeysInPlaceStopAtAKeyOutOfSpanInStableOrder) {
    // Spliced by key in place, the walk stops at the first key too far from
    // the first one, having sorted the front: the rest must still come out
    // in the order of a stable sort, in both list kinds (Rec's ids tell).
    struct Case {
        const char* name;
        std::function<int32_t(std::size_t)> key;
    };
    const std::size_t n = 20000;
    const Case cases[] = {
        {"four values", [](std::size_t i) { return static_cast<int32_t>(i * 7 % 4); }},
        {"span 2000 from the first key up", [](std::size_t i) { return static_cast<int32_t>(i * 7919 % 2000); }},
        {"four values, a far key near the end",
         [](std::size_t i) { return i == n - 3 ? int32_t{100000} : static_cast<int32_t>(i * 7 % 4); }},
        {"four values, a far key below near the middle",
         [](std::size_t i) { return i == n / 2 ? int32_t{-100000} : static_cast<int32_t>(i * 7 % 4); }},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = c.key(i);
        ForwardKind k(v);
        SlistKind s(v);
        tessik::sort(k.list, std::less<>{}, kKey);
        tessik::sort(s.list, std::less<>{}, kItemKey);
        EXPECT_EQ(Read(k.list, n), Expected(v, std::less<>{})) << c.name;
        EXPECT_EQ(Read(s.list, n), Expected(v, std::less<>{})) << c.name << " (slist)";
    }
}

TEST(SinglyLinkedSort, ElementsWithoutAProjection) {
    for (std::size_t n : {std::size_t{5}, std::size_t{3000}}) {
        auto v = tessik::MakeValues(Shape::Random, static_cast<int32_t>(n), 3u, 1u << 30);
        std::vector<std::string> s;
        for (int32_t x : v) s.push_back(std::to_string(x));
        for (int which = 0; which < 2; ++which) {
            std::forward_list<int32_t> ints(v.begin(), v.end());
            std::forward_list<std::string> texts(s.begin(), s.end());
            Sorts::Run(which, ints, std::greater<>{}, std::identity{});
            Sorts::Run(which, texts, std::less<>{}, std::identity{});
            auto wantInts = v;
            auto wantTexts = s;
            std::sort(wantInts.begin(), wantInts.end(), std::greater<>{});
            std::sort(wantTexts.begin(), wantTexts.end());
            EXPECT_EQ(std::vector<int32_t>(ints.begin(), ints.end()), wantInts) << Sorts::kNames[which];
            EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()), wantTexts) << Sorts::kNames[which];
        }
    }
}

TEST(SinglyLinkedSort, NodesAreRelinkedNotCopied) {
    const auto v = tessik::MakeValues(Shape::Random, 5000, 5u, 100u);
    for (int which = 0; which < 2; ++which) {
        ForwardKind k(v);
        std::vector<const Rec*> at(v.size());
        for (const Rec& r : k.list) at[static_cast<std::size_t>(r.id)] = &r;
        Sorts::Run(which, k.list, std::less<>{}, kKey);
        for (const Rec& r : k.list) EXPECT_EQ(at[static_cast<std::size_t>(r.id)], &r);
    }
}

TEST(SinglyLinkedSort, InOrderCostsNMinusOneComparisonsOneWalkNoBuffer) {
    struct Case {
        Shape shape;
        int which;
        bool buffer;  // whether a large block may be asked for
    };
    const Case cases[] = {
        {Shape::Sorted, 0, false},
        {Shape::Sorted, 1, false},
        {Shape::Reversed, 0, false},  // strictly descending below: see the values
        {Shape::Reversed, 1, false},
    };
    const std::size_t n = 50000;
    for (const Case& c : cases) {
        std::vector<int32_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(c.shape == Shape::Sorted ? i / 3 : n - i);
        ForwardKind k(v);
        std::size_t calls = 0;
        gLargeAsked = 0;
        Sorts::Run(c.which, k.list, [&](int32_t a, int32_t b) { return ++calls, a < b; }, kKey);
        EXPECT_EQ(calls, n - 1) << Sorts::kNames[c.which] << " " << tessik::ShapeName(c.shape);
        EXPECT_EQ(gLargeAsked.load() > 0, c.buffer);
        EXPECT_EQ(Read(k.list, n), Expected(v, std::less<>{}));
    }
}

TEST(SinglyLinkedSort, DescentsWithTiesTurnedRoundInPlaceKeepTheirOrder) {
    // Wholly descending with ties, and descending then rising: one pair in
    // two ties, so a tie costs two comparisons, a strict pair one.
    const std::size_t n = 20000;
    std::vector<int32_t> down(n), downUp(n);
    for (std::size_t i = 0; i < n; ++i) {
        down[i] = static_cast<int32_t>((n - i) / 2);
        downUp[i] = static_cast<int32_t>(i < n / 2 ? (n - i) / 2 : i);
    }
    for (int which = 0; which < 2; ++which) {
        ForwardKind k(down);
        std::size_t calls = 0;
        gLargeAsked = 0;
        Sorts::Run(which, k.list, [&](int32_t a, int32_t b) { return ++calls, a < b; }, kKey);
        EXPECT_EQ(gLargeAsked.load(), 0u) << Sorts::kNames[which];
        EXPECT_EQ(Read(k.list, n), Expected(down, std::less<>{})) << Sorts::kNames[which];
        EXPECT_EQ(calls, (n - 1) + n / 2 - 1) << Sorts::kNames[which];
        ForwardKind m(downUp);
        Sorts::Run(which, m.list, std::less<>{}, kKey);
        EXPECT_EQ(Read(m.list, n), Expected(downUp, std::less<>{})) << Sorts::kNames[which];
    }
    // Opening with a tie (descending keys drawn from fewer values than the
    // list is long): still turned round in place by tessik::sort where the
    // order cannot throw, the opening block kept in its order, for one
    // comparison more.
    std::vector<int32_t> tiedFront(n);
    for (std::size_t i = 0; i < n; ++i) tiedFront[i] = static_cast<int32_t>((n - i + 1) / 2);
    for (std::size_t front : {std::size_t{2}, std::size_t{5}}) {
        std::vector<int32_t> v = tiedFront;
        std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(front), v[0]);
        ForwardKind k(v);
        std::size_t calls = 0;
        gLargeAsked = 0;
        tessik::sort(k.list, [&](int32_t a, int32_t b) noexcept { return ++calls, a < b; }, kKey);
        EXPECT_EQ(gLargeAsked.load(), 0u) << front;
        EXPECT_EQ(Read(k.list, n), Expected(v, std::less<>{})) << front;
        // n - 1 pairs, each later tie a second, and the check of the front.
        std::size_t ties = 0;
        for (std::size_t i = front; i + 1 < n; ++i) ties += static_cast<std::size_t>(v[i] == v[i + 1]);
        EXPECT_EQ(calls, (n - 1) + ties + 1) << front;
    }
}

TEST(SinglyLinkedSort, InPlaceSortAllocatesNothing) {
    const auto v = tessik::MakeValues(Shape::Random, 100000, 9u, 1000u);
    ForwardKind k(v);
    gRefuseLarge = true;
    gLargeAsked = 0;
    tessik::forward_merge_sort(k.list, std::less<>{}, kKey);
    gRefuseLarge = false;
    EXPECT_EQ(gLargeAsked.load(), 0u);
    EXPECT_EQ(Read(k.list, v.size()), Expected(v, std::less<>{}));
}

TEST(SinglyLinkedSort, RefusedMemorySortsInPlace) {
    // Blocks from these sizes on are refused: every block, a chunk taken
    // part way through the fill (its nodes must be put back), and the
    // array taken once the fill is done.
    for (std::size_t refused : {std::size_t{4096}, std::size_t{300} << 10, std::size_t{1500} << 10})
        for (Shape shape : {Shape::Random, Shape::NearlySorted}) {
            const std::size_t n = 100000;
            const auto v = tessik::MakeValues(shape, static_cast<int32_t>(n), 13u, 1000u);
            ForwardKind k(v);
            SlistKind s(v);
            gLarge = refused;
            gRefuseLarge = true;
            tessik::sort(k.list, std::less<>{}, kKey);
            tessik::sort(s.list, std::less<>{}, kItemKey);
            gRefuseLarge = false;
            gLarge = 4096;
            EXPECT_EQ(Read(k.list, n), Expected(v, std::less<>{})) << "refused from " << refused;
            EXPECT_EQ(Read(s.list, n), Expected(v, std::less<>{})) << "refused from " << refused;
        }
}

// Comparators that break the rules: each sort must leave every element in
// the list exactly once and the list sound (walkable to its end).
struct Broken {
    const char* name;
    std::function<bool(int32_t, int32_t)> comp;
    std::size_t throwAt;  // the call that throws, 0 for none
};

std::vector<Broken> BrokenComparators(std::size_t& calls) {
    auto rng = std::make_shared<std::mt19937>(99);
    auto counted = [&calls](std::size_t at) {
        return [&calls, at](int32_t a, int32_t b) {
            if (++calls == at) throw std::runtime_error("comparator");
            return a < b;
        };
    };
    return {
        {"always true", [](int32_t, int32_t) { return true; }, 0},
        {"always false", [](int32_t, int32_t) { return false; }, 0},
        {"coin", [rng](int32_t, int32_t) { return ((*rng)() & 1) != 0; }, 0},
        {"less or equal", [](int32_t a, int32_t b) { return a <= b; }, 0},
        {"throws at call 1", counted(1), 1},
        {"throws at call 40", counted(40), 40},
        {"throws at call 5000", counted(5000), 5000},
    };
}

template <class Kind, class Proj>
void CheckBroken(const std::vector<int32_t>& v, int which, std::size_t index, Proj proj) {
    std::size_t calls = 0;
    const Broken b = BrokenComparators(calls)[index];
    Kind k(v);
    const auto before = Read(k.list, v.size());
    bool threw = false;
    try {
        Sorts::Run(which, k.list, b.comp, proj);
    } catch (const std::runtime_error&) {
        threw = true;
    }
    EXPECT_EQ(threw, b.throwAt != 0 && calls >= b.throwAt) << b.name;
    const auto after = Read(k.list, v.size() + 1);
    ExpectPermutation(after, v.size());
    // The relinking sort compares before it relinks: a throw changes
    // nothing where the list does not start with a descent.
    if (threw && which == 0 && !(v[1] < v[0])) {
        EXPECT_EQ(after, before) << b.name;
    }
}

TEST(SinglyLinkedSort, BrokenAndThrowingComparatorsLeaveEveryElementOnce) {
    // Nearly sorted: the drop-merge on the list, which must compare before it relinks too.
    for (Shape shape : {Shape::Random, Shape::Reversed, Shape::FewDistinct, Shape::NearlySorted})
        for (std::size_t n : {std::size_t{50}, std::size_t{3000}, std::size_t{20000}}) {
            const auto v = tessik::MakeValues(shape, static_cast<int32_t>(n), 17u, 1000u);
            for (int which = 0; which < 2; ++which)
                for (std::size_t c = 0; c < 7; ++c) {
                    SCOPED_TRACE(std::string(Sorts::kNames[which]) + " " + std::string(tessik::ShapeName(shape)) +
                                 " n=" + std::to_string(n));
                    CheckBroken<ForwardKind>(v, which, c, kKey);
                    CheckBroken<SlistKind>(v, which, c, kItemKey);
                }
        }
}

TEST(SinglyLinkedSort, ThrowingProjectionLeavesTheListAsItWas) {
    auto v = tessik::MakeValues(Shape::Random, 3000, 19u, 1000u);
    if (v[1] < v[0]) std::swap(v[0], v[1]);  // a descent at the front is turned round first
    for (std::size_t at : {std::size_t{1}, std::size_t{1500}, std::size_t{2990}}) {
        ForwardKind k(v);
        const auto before = Read(k.list, v.size());
        std::size_t calls = 0;
        const auto proj = [&](const Rec& r) {
            if (++calls == at) throw std::runtime_error("projection");
            return r.key;
        };
        EXPECT_THROW(tessik::sort(k.list, std::less<>{}, proj), std::runtime_error);
        EXPECT_EQ(Read(k.list, v.size()), before) << "throw at call " << at;
    }
}

}  // namespace
