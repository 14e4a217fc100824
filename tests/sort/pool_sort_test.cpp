// tessik::sort with a pool: objects in one vector linked into a Boost
// intrusive list or a list_head ring, in memory order or shuffled. The
// order must be tessik::sort's (stable) on the same list, whichever entries
// the key takes; the links sound both ways; a throwing comparator must
// leave the list as it was; and a pool that is not the list's (a node
// outside it, a pool too short) must be found before anything is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive/list.hpp>

#include <tessik/pool_sort.h>
#include <tessik/ring_list.h>
#include "intrusive_items.h"
#include "ring_links.h"
#include "shapes/Shapes.h"

namespace {

using tessik::test::Item;
using tessik::test::list_head;
using tessik::test::OwnerOf;
using tessik::Shape;

// The objects, in one vector, linked in memory order or shuffled.
struct Objects {
    std::vector<Item> items;
    std::vector<Item*> order;  // order[i] holds input value i
    Objects(const std::vector<int32_t>& v, bool scattered, std::size_t extra = 0) : items(v.size() + extra) {
        for (std::size_t i = 0; i < v.size(); ++i) order.push_back(&items[i]);
        if (scattered) std::shuffle(order.begin(), order.end(), std::mt19937(5));
        for (std::size_t i = 0; i < v.size(); ++i) {
            order[i]->key = v[i];
            order[i]->id = static_cast<int32_t>(i);
        }
    }
};

using BoostList = boost::intrusive::list<Item>;
using Ring = tessik::ring_list<list_head>;

// A list kind: how to link, read back and check the objects.
struct BoostKind {
    Objects objects;
    BoostList list;
    BoostKind(const std::vector<int32_t>& v, bool scattered) : objects(v, scattered) {
        for (Item* p : objects.order) list.push_back(*p);
    }
    ~BoostKind() { list.clear(); }
    BoostList& sorted() { return list; }
    static int32_t Key(const Item& x) { return x.key; }
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> r;
        for (const Item& x : list) r.push_back(x.id);
        return r;
    }
    bool Sound() const {
        std::vector<const Item*> fwd, back;
        for (auto it = list.begin(); it != list.end() && fwd.size() <= objects.order.size(); ++it) fwd.push_back(&*it);
        for (auto it = list.end(); it != list.begin() && back.size() <= objects.order.size();) back.push_back(&*--it);
        std::reverse(back.begin(), back.end());
        return fwd == back && fwd.size() == objects.order.size() && list.size() == fwd.size();
    }
};

struct RingKind {
    Objects objects;
    list_head head{&head, &head};
    Ring ring{head};
    RingKind(const std::vector<int32_t>& v, bool scattered) : objects(v, scattered) {
        for (Item* p : objects.order) tessik::test::AppendToRing(head, p->link);
    }
    Ring& sorted() { return ring; }
    static int32_t Key(const list_head& h) { return OwnerOf(h).key; }
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> r;
        for (const list_head* h = head.next; h != &head && r.size() <= objects.order.size(); h = h->next)
            r.push_back(OwnerOf(*h).id);
        return r;
    }
    bool Sound() const {
        std::size_t k = 0;
        for (const list_head* h = &head; k <= objects.order.size(); h = h->next, ++k) {
            if (h->next->prev != h) return false;
            if (h->next == &head) return k == objects.order.size();
        }
        return false;
    }
};

// The keys the entries can take: a 4-byte one beside the place (8-byte
// entries), an 8-byte one (16), none kept (the comparator reads the nodes),
// and digits or not (std::less against a lambda).
enum class Keying { kInt32, kInt32Lambda, kInt64Greater, kInNodes };

template <class Kind, class L>
void SortBy(Keying k, L& list, Kind& kind, bool pooled) {
    using V = std::iter_value_t<typename L::iterator>;
    const auto pool = tessik::pool(kind.objects.items.data(), kind.objects.items.size());
    const auto key = [](const V& x) { return Kind::Key(x); };
    const auto wide = [](const V& x) { return static_cast<int64_t>(Kind::Key(x)) * 3; };
    const auto lambda = [](int32_t a, int32_t b) { return a < b; };
    const auto nodes = [](const V& a, const V& b) { return Kind::Key(a) < Kind::Key(b); };
    switch (k) {
        case Keying::kInt32:
            pooled ? tessik::sort(list, pool, std::less<>{}, key) : tessik::sort(list, std::less<>{}, key);
            break;
        case Keying::kInt32Lambda: pooled ? tessik::sort(list, pool, lambda, key) : tessik::sort(list, lambda, key); break;
        case Keying::kInt64Greater:
            pooled ? tessik::sort(list, pool, std::greater<>{}, wide) : tessik::sort(list, std::greater<>{}, wide);
            break;
        case Keying::kInNodes: pooled ? tessik::sort(list, pool, nodes) : tessik::sort(list, nodes); break;
    }
}

template <class Kind>
void ExpectSameAsSort(const std::vector<int32_t>& v, bool scattered, Keying k, const std::string& what) {
    Kind plain(v, scattered), pooled(v, scattered);
    SortBy(k, plain.sorted(), plain, false);
    SortBy(k, pooled.sorted(), pooled, true);
    EXPECT_EQ(pooled.Ids(), plain.Ids()) << what;
    EXPECT_TRUE(pooled.Sound()) << what;
}

TEST(PoolSort, SameOrderAsSortOnEveryShapeLayoutAndKeying) {
    for (const auto& shape : tessik::AllShapes())
        for (std::size_t n : {0u, 1u, 2u, 100u, 4095u, 4096u, 4097u, 20000u, 70000u})
            for (bool scattered : {false, true})
                for (Keying k : {Keying::kInt32, Keying::kInt32Lambda, Keying::kInt64Greater, Keying::kInNodes}) {
                    if (n == 70000 && k != Keying::kInt32) continue;
                    // A small range, so that keys tie and stability shows.
                    const auto v = tessik::MakeValues(shape.shape, static_cast<int32_t>(n), 31u, 500u);
                    const std::string what = std::string(shape.name) + " n=" + std::to_string(n) +
                                             (scattered ? " scattered" : " in order") + " keying " +
                                             std::to_string(static_cast<int>(k));
                    ExpectSameAsSort<BoostKind>(v, scattered, k, what + " boost");
                    ExpectSameAsSort<RingKind>(v, scattered, k, what + " ring");
                }
}

// Input nearly in order, whose relink writes only the pairs that change:
// edits that keep the nodes in their places (swaps), that shift a stretch
// by one or two (a node moved far, two taken out together), and that
// touch the list's first and last nodes, whose links reach the head.
TEST(PoolSort, NearlyInOrderRelinksOnlyWhatChangedAndStaysSound) {
    struct Edit {
        const char* what;
        std::size_t from, to;  // the value at `from` moved to just before `to` (to == n: the end)
        std::size_t count;     // that many values, from `from` on
    };
    constexpr std::size_t n = 30000;
    const Edit edits[] = {
        {"first to the end", 0, n, 1},         {"last to the front", n - 1, 0, 1},
        {"one far back", 100, 25000, 1},       {"one far forward", 25000, 100, 1},
        {"two together far back", 7000, 9000, 2}, {"a stretch of 40 forward", 20000, 3, 40},
        {"next to its place", 500, 502, 1},    {"first two to the end", 0, n, 2},
    };
    for (const Edit& edit : edits)
        for (bool scattered : {false, true}) {
            std::vector<int32_t> v(n);
            for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(i / 3);  // ties: stability shows
            std::vector<int32_t> moved(v.begin() + static_cast<std::ptrdiff_t>(edit.from),
                                       v.begin() + static_cast<std::ptrdiff_t>(edit.from + edit.count));
            std::vector<int32_t> rest;
            for (std::size_t i = 0; i <= n; ++i) {
                if (i == edit.to) rest.insert(rest.end(), moved.begin(), moved.end());
                if (i < n && (i < edit.from || i >= edit.from + edit.count)) rest.push_back(v[i]);
            }
            // And a few swaps far apart, as in nearly sorted input.
            for (std::size_t i = 1000; i + 1 < n; i += 4999) std::swap(rest[i], rest[i + 1]);
            const std::string what = std::string(edit.what) + (scattered ? " scattered" : " in order");
            for (Keying k : {Keying::kInt32, Keying::kInNodes}) {
                ExpectSameAsSort<BoostKind>(rest, scattered, k, what + " boost");
                ExpectSameAsSort<RingKind>(rest, scattered, k, what + " ring");
            }
        }
}

// Every comparison comes before the first link is written.
TEST(PoolSort, ThrowingComparatorLeavesTheListAsItWas) {
    for (Shape shape : {Shape::Random, Shape::Reversed, Shape::NearlySorted})
        for (std::size_t at : {1u, 5000u, 15000u}) {
            const auto v = tessik::MakeValues(shape, 20000, 29u, 1000u);
            RingKind r(v, true);
            const auto before = r.Ids();
            std::size_t calls = 0;
            const auto comp = [&](int32_t a, int32_t b) {
                if (++calls == at) throw std::runtime_error("comparator");
                return a < b;
            };
            const bool threw = [&] {
                try {
                    tessik::sort(r.ring, tessik::pool(r.objects.items.data(), r.objects.items.size()), comp,
                                 &RingKind::Key);
                } catch (const std::runtime_error&) {
                    return true;
                }
                return false;
            }();
            ASSERT_TRUE(threw) << tessik::ShapeName(shape) << " at " << at;
            EXPECT_EQ(r.Ids(), before) << tessik::ShapeName(shape) << " at " << at;
            EXPECT_TRUE(r.Sound());
        }
}

// A pool that is not the list's: the nodes are checked before anything is
// written, and the list sorted as without a pool (with the library's
// assertions on, the program stops instead).
enum class Lie { kNodeOutside, kPoolShort, kPoolLong, kPoolShifted };

// The keys in list order afterwards, or none where its links disagree.
void SortWithLie(Lie lie, bool scattered, std::vector<int32_t>& out) {
    const auto v = tessik::MakeValues(Shape::Random, 9000, 37u, 100000u);
    RingKind r(v, scattered);
    Item stranger;  // a node of the list outside the pool
    stranger.key = -1;
    stranger.id = static_cast<int32_t>(v.size());
    Item* first = r.objects.items.data();
    std::size_t count = r.objects.items.size();
    switch (lie) {
        case Lie::kNodeOutside: tessik::test::AppendToRing(r.head, stranger.link); break;
        case Lie::kPoolShort: count -= 1000; break;  // a thousand nodes outside it
        case Lie::kPoolLong: count += 1; break;      // an object past the vector
        case Lie::kPoolShifted: first += 1; break;   // the first node outside, one past the end inside
    }
    tessik::sort(r.ring, tessik::pool(first, count), std::less<>{}, &RingKind::Key);
    out.clear();
    for (const list_head* h = r.head.next; h != &r.head && out.size() <= v.size() + 1; h = h->next) {
        if (h->next->prev != h) return out.clear();
        out.push_back(OwnerOf(*h).key);
    }
}

TEST(PoolSort, APoolThatIsNotTheListsIsFoundBeforeAnythingIsWritten) {
    // Both walks: the one of many segments (scattered), the one from the
    // front (memory order).
    for (bool scattered : {true, false})
        for (Lie lie : {Lie::kNodeOutside, Lie::kPoolShort, Lie::kPoolLong, Lie::kPoolShifted}) {
#if defined(TESSIK_ENABLE_ASSERTS)
            std::vector<int32_t> keys;
            EXPECT_DEATH(SortWithLie(lie, scattered, keys), "assertion failed") << static_cast<int>(lie);
#else
            std::vector<int32_t> keys;
            SortWithLie(lie, scattered, keys);
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << static_cast<int>(lie);
            EXPECT_EQ(keys.size(), lie == Lie::kNodeOutside ? 9001u : 9000u) << static_cast<int>(lie);
#endif
        }
}

}  // namespace
