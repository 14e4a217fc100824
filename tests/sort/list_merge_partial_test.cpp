// tessik::merge and tessik::partial_sort on std::list and a list_head ring:
// the order of std::list::merge and of a stable sort's front, against
// them on a table of inputs; fewer comparisons than std::list::merge where
// the inputs lie in long stretches; nodes relinked, not copied; and what a
// throwing comparator leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <tessik/merge.h>
#include <tessik/partial_sort.h>
#include <tessik/ring_list.h>
#include <tessik/tessik_sort.h>
#include "ring_links.h"
#include "shapes/Shapes.h"

namespace {

// Exercises merging, partial sorting and sub-range sorting by giving every value an id that counts
// along the input, so that comparing whole records tests stability as well as key order. Make
// builds the lists, MergeCases feeds both merge tests, and StableFront computes the front a
// partial sort must produce. Node addresses recorded before a call and looked up afterwards show
// whether the nodes themselves were relinked. The throwing tests count comparator calls in a
// captured counter and throw at a chosen one, then walk the list for lost, doubled or moved
// elements.
struct Rec {
    int32_t key;
    int32_t id;
    bool operator==(const Rec&) const = default;
};
void PrintTo(const Rec& r, std::ostream* os) { *os << r.key << "#" << r.id; }

// Ids run upwards from firstId in list order. Two lists built for one merge need starts far enough
// apart that no id occurs twice: here 0 and 100000, with at most 5000 values in a list.
std::list<Rec> Make(const std::vector<int32_t>& v, int32_t firstId) {
    std::list<Rec> l;
    for (int32_t x : v) l.push_back({x, firstId++});
    return l;
}

// Sorted values of two lists: interleaved one by one, in long stretches, one
// list wholly before or after the other, one of them empty, and many ties.
struct MergeCase {
    const char* name;
    std::vector<int32_t> a, b;
};

// Both vectors of every case are ascending, as a merge requires. The position of a case matters
// too, because the throwing test picks one by index.
std::vector<MergeCase> MergeCases() {
    std::vector<MergeCase> c;
    const auto range = [](int32_t from, int32_t to, int32_t step) {
        std::vector<int32_t> v;
        for (int32_t x = from; x < to; x += step) v.push_back(x);
        return v;
    };
    c.push_back({"alternating", range(0, 2000, 2), range(1, 2000, 2)});
    c.push_back({"stretches", {}, {}});
    // Even s fills a and odd s fills b, so a gets 0..499, b gets 500..999, a gets 1000..1499 and
    // so on: ten runs of 500 in each. The reference into c.back() stays valid because nothing is
    // added to c inside this loop.
    for (int32_t s = 0; s < 20; ++s) {
        auto& t = s % 2 ? c.back().b : c.back().a;
        for (int32_t x = s * 500; x < s * 500 + 500; ++x) t.push_back(x);
    }
    c.push_back({"all before", range(0, 1000, 1), range(1000, 3000, 1)});
    c.push_back({"all after", range(1000, 3000, 1), range(0, 1000, 1)});
    c.push_back({"other empty", range(0, 100, 1), {}});
    c.push_back({"list empty", {}, range(0, 100, 1)});
    // With every key equal, only the ids can show a wrong order: all 300 of a must come before the
    // 200 of b.
    c.push_back({"ties", std::vector<int32_t>(300, 7), std::vector<int32_t>(200, 7)});
    std::mt19937 g(3);
    std::vector<int32_t> ra, rb;
    // The first draw picks the list, with b chosen about one time in eight, and the second draws
    // the key. About 3000 entries share 500 keys, so ties occur within and across the lists.
    for (int i = 0; i < 3000; ++i) (g() % 8 ? ra : rb).push_back(static_cast<int32_t>(g() % 500));
    std::sort(ra.begin(), ra.end());
    std::sort(rb.begin(), rb.end());
    c.push_back({"skewed random", ra, rb});
    return c;
}

TEST(ListMerge, OrdersAsStdListMergeWithFewerComparisonsOnStretches) {
    for (const MergeCase& c : MergeCases()) {
        auto want = Make(c.a, 0);
        auto wantOther = Make(c.b, 100000);
        std::size_t stdCalls = 0;
        want.merge(wantOther, [&](const Rec& x, const Rec& y) { return ++stdCalls, x.key < y.key; });

        auto got = Make(c.a, 0);
        auto other = Make(c.b, 100000);
        // Addresses of all nodes from both lists, taken before the merge. They are sorted before
        // the comparison below since merging changes the order but must keep the same set.
        std::vector<const Rec*> nodes;
        for (const Rec& r : got) nodes.push_back(&r);
        for (const Rec& r : other) nodes.push_back(&r);
        std::size_t calls = 0;
        tessik::merge(got, other, [&](int32_t x, int32_t y) { return ++calls, x < y; }, &Rec::key);
        EXPECT_TRUE(other.empty()) << c.name;
        EXPECT_EQ(std::vector<Rec>(got.begin(), got.end()), std::vector<Rec>(want.begin(), want.end())) << c.name;
        EXPECT_EQ(got.size(), c.a.size() + c.b.size()) << c.name;
        std::vector<const Rec*> after;
        for (const Rec& r : got) after.push_back(&r);
        std::sort(nodes.begin(), nodes.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, nodes) << c.name << ": nodes are relinked, not copied";
        // When one list is empty std::list::merge compares nothing, so this bound then demands
        // zero calls from tessik::merge as well.
        EXPECT_LE(calls, stdCalls) << c.name;
        // Going element by element costs one comparison per node taken until a list runs out. On
        // "stretches" that is 19 runs of 500, or 9500 calls, so tessik::merge must stay below
        // 2375; on "all before" it is 1000 calls against fewer than 250.
        if (std::string(c.name) == "stretches" || std::string(c.name) == "all before")
            EXPECT_LT(calls * 4, stdCalls) << c.name;
    }
}

TEST(ListMerge, ThrowingComparatorLeavesEveryElementInOneListOnce) {
    // Each of these calls has to be reached or EXPECT_THROW fails, so the merge must make at least
    // 400 comparisons on this input.
    for (std::size_t at : {1u, 5u, 50u, 400u}) {
        // Index 1 is "stretches"; a case inserted ahead of it would change the input here. The
        // element is copied because the returned vector is gone after this statement.
        const MergeCase c = MergeCases()[1];
        auto list = Make(c.a, 0);
        auto other = Make(c.b, 100000);
        std::size_t calls = 0;
        EXPECT_THROW(tessik::merge(list, other,
                                   [&](int32_t x, int32_t y) {
                                       if (++calls == at) throw std::runtime_error("comparator");
                                       return x < y;
                                   },
                                   &Rec::key),
                     std::runtime_error);
        // After a throw an element may sit in either list, so ids are pooled from both. Sorting
        // puts any duplicate next to its twin for adjacent_find.
        std::vector<int32_t> ids;
        for (const Rec& r : list) ids.push_back(r.id);
        for (const Rec& r : other) ids.push_back(r.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.size(), list.size() + other.size());
        EXPECT_EQ(ids.size(), c.a.size() + c.b.size());
        EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << "throw at " << at;
        // What was merged so far is in order.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const Rec& x, const Rec& y) { return x.key < y.key; }));
    }
}

std::vector<Rec> StableFront(const std::vector<int32_t>& v, std::size_t k) {
    std::vector<Rec> r;
    for (std::size_t i = 0; i < v.size(); ++i) r.push_back({v[i], static_cast<int32_t>(i)});
    std::stable_sort(r.begin(), r.end(), [](const Rec& x, const Rec& y) { return x.key < y.key; });
    // The min keeps a k beyond the input from padding the result with zero records.
    r.resize(std::min(k, r.size()));
    return r;
}

TEST(ListPartialSort, FrontIsAStableSortsAndTheRestKeepsItsOrder) {
    for (tessik::Shape shape : {tessik::Shape::Random, tessik::Shape::Reversed, tessik::Shape::FewDistinct,
                                tessik::Shape::Sorted})
        for (std::size_t n : {0u, 1u, 5u, 1000u})
            for (std::size_t k : {0u, 1u, 3u, 100u, 999u, 1000u, 5000u}) {
                const auto v = tessik::MakeValues(shape, static_cast<int32_t>(n), 31u, 50u);
                auto list = Make(v, 0);
                tessik::partial_sort(list, k, std::less<>{}, &Rec::key);
                const std::vector<Rec> got(list.begin(), list.end());
                const auto want = StableFront(v, k);
                const std::string what = std::string(tessik::ShapeName(shape)) + " n=" + std::to_string(n) +
                                         " k=" + std::to_string(k);
                // Stops here on a wrong length, since the iterator arithmetic and indexing below
                // rely on got holding n records.
                ASSERT_EQ(got.size(), n) << what;
                EXPECT_EQ(std::vector<Rec>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want.size())), want)
                    << what;
                if (k < n) {
                    // The rest: every other element, in its first order.
                    std::vector<bool> front(n);
                    // An id is also the input position, so it can index front. For keys 3, 1, 2
                    // and k = 1, id 1 is marked and the rest must read ids 0, 2, left unsorted as
                    // keys 3, 2.
                    for (const Rec& r : want) front[static_cast<std::size_t>(r.id)] = true;
                    std::vector<int32_t> restIds, wantIds;
                    for (std::size_t i = want.size(); i < n; ++i) restIds.push_back(got[i].id);
                    for (std::size_t i = 0; i < n; ++i)
                        if (!front[i]) wantIds.push_back(static_cast<int32_t>(i));
                    EXPECT_EQ(restIds, wantIds) << what;
                }
            }
}

TEST(ListPartialSort, ThrowingComparatorLeavesTheListAsItWasOnARing) {
    // Carries its own links and no id: a node is identified by its address in the vector, which
    // must therefore not grow once nodes are linked.
    struct Node {
        Node* next = nullptr;
        Node* prev = nullptr;
        int32_t key = 0;
    };
    const auto v = tessik::MakeValues(tessik::Shape::Random, 3000, 37u, 1000u);
    // The last value exceeds the 3000 nodes, so that throw comes only after more comparisons than
    // there are elements.
    for (std::size_t at : {1u, 2000u, 3100u}) {
        std::vector<Node> nodes(v.size());
        Node head;
        tessik::test::MakeEmptyRing(head);
        for (std::size_t i = 0; i < v.size(); ++i) {
            nodes[i].key = v[i];
            tessik::test::AppendToRing(head, nodes[i]);
        }
        tessik::ring_list<Node> ring(head);
        std::size_t calls = 0;
        EXPECT_THROW(tessik::partial_sort(ring, 10,
                                          [&](int32_t x, int32_t y) {
                                              if (++calls == at) throw std::runtime_error("comparator");
                                              return x < y;
                                          },
                                          &Node::key),
                     std::runtime_error);
        std::size_t i = 0;
        // Nodes were appended in vector order, so an unchanged ring visits nodes[0], nodes[1] and
        // onwards; the count afterwards catches a walk that ends early.
        for (const Node& x : ring) EXPECT_EQ(&x, &nodes[i++]) << "throw at " << at;
        EXPECT_EQ(i, v.size());
    }
}

}  // namespace

namespace {

// Sub-ranges: the ends, the middle, one node, empty; the rest untouched and
// every node the same one; a throw puts the range back.
TEST(ListSubRangeSort, SortsOnlyTheRangeInPlace) {
    // Half-open positions: {7, 8} is a single node, {9, 9} is empty, and a to of n gives the end
    // iterator.
    struct Case {
        std::size_t from, to;
    };
    const std::size_t n = 5000;
    const auto v = tessik::MakeValues(tessik::Shape::Random, static_cast<int32_t>(n), 41u, 100u);
    for (const Case c : {Case{0, n}, Case{0, 10}, Case{100, 4000}, Case{4990, n}, Case{7, 8}, Case{9, 9}}) {
        auto list = Make(v, 0);
        std::vector<const Rec*> nodes;
        for (const Rec& r : list) nodes.push_back(&r);
        tessik::sort(list, std::next(list.begin(), static_cast<std::ptrdiff_t>(c.from)),
                     std::next(list.begin(), static_cast<std::ptrdiff_t>(c.to)), std::less<>{}, &Rec::key);
        std::vector<Rec> want;
        for (std::size_t i = 0; i < n; ++i) want.push_back({v[i], static_cast<int32_t>(i)});
        std::stable_sort(want.begin() + static_cast<std::ptrdiff_t>(c.from),
                         want.begin() + static_cast<std::ptrdiff_t>(c.to),
                         [](const Rec& x, const Rec& y) { return x.key < y.key; });
        EXPECT_EQ(std::vector<Rec>(list.begin(), list.end()), want) << c.from << ".." << c.to;
        // The record with a given id must still live at its first address, which fails if values
        // were moved between nodes instead of the nodes being relinked.
        for (const Rec& r : list) EXPECT_EQ(nodes[static_cast<std::size_t>(r.id)], &r);
    }
    auto list = Make(v, 0);
    std::size_t calls = 0;
    EXPECT_THROW(tessik::sort(list, std::next(list.begin(), 100), std::next(list.begin(), 4000),
                              [&](int32_t x, int32_t y) {
                                  // Sorting 3900 elements takes at least 3899 comparisons, so call
                                  // 2000 is sure to come, and before the sort can be complete.
                                  if (++calls == 2000) throw std::runtime_error("comparator");
                                  return x < y;
                              },
                              &Rec::key),
                 std::runtime_error);
    ASSERT_EQ(list.size(), n);
    std::size_t i = 0;
    for (const Rec& r : list) {
        // Ids equal starting positions, so the nodes at 0..99 and 4000..4999 must be exactly where
        // they began.
        if (i < 100 || i >= 4000) EXPECT_EQ(r.id, static_cast<int32_t>(i)) << "outside the range";
        ++i;
    }
}

}  // namespace
