// The read-ahead of large merges, seen from inside: every node a merge or its
// cursors prefetch must belong to one of the two runs being merged, the
// cursors must really run, and the order and counts must be those of the
// library's sorts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <tessik/tessik_sort.h>

namespace tessik {
namespace {

struct Item {
    int32_t key;
    uint64_t merge = 0;  // the merge whose runs hold the item
    std::uintptr_t at = 0;  // where FakeAddressOps says the item lies
};

using List = std::list<Item>;
using It = List::iterator;

struct KeyLess {
    bool operator()(const Item& a, const Item& b) const { return a.key < b.key; }
};

// What a sort with the stamping Ops saw.
struct Seen {
    uint64_t merges = 0;
    uint64_t strayPrefetches = 0;  // of a node outside the two runs being merged
    uint64_t largeMergeNodes = 0;  // nodes in merges large enough to read ahead
    uint64_t largeMergePrefetches = 0;
    uint64_t prefetches = 0;
    uint64_t spreadMergeNodes = 0;  // in those under the size that always reads ahead
    uint64_t spreadMergePrefetches = 0;
};

// The library's own Ops for std::list, with every merge stamping the nodes of
// its two runs, so that a prefetch can be checked.
struct StampingOps : detail::splice_ops<List, KeyLess> {
    StampingOps(List& list, KeyLess& comp, Seen& seen)
        : detail::splice_ops<List, KeyLess>(list, comp), seen(seen), size(list.size()) {}

    template <class Run>
    void merge_begin(std::size_t, const Run& a, const Run& b) {
        ++seen.merges;
        for (It n = a.First;; ++n) {
            n->merge = seen.merges;
            if (n == b.Last) break;
        }
        large = detail::read_ahead<StampingOps>::wanted(*this, a, b, size);
        spread = large && a.Count + b.Count < detail::read_ahead<StampingOps>::kIndexFrom;
        if (large) seen.largeMergeNodes += a.Count + b.Count;
        if (spread) seen.spreadMergeNodes += a.Count + b.Count;
    }

    void prefetch(It n) {
        ++seen.prefetches;
        if (n->merge != seen.merges) ++seen.strayPrefetches;
        if (large) ++seen.largeMergePrefetches;
        if (spread) ++seen.spreadMergePrefetches;
    }

    Seen& seen;
    std::size_t size;
    bool large = false;
    bool spread = false;
};

// The sort's own merge rule on the stamping Ops.
template <class Sort>
Seen SortStamped(List& list, sort_stats& stats) {
    Seen seen;
    KeyLess comp;
    StampingOps ops(list, comp, seen);
    Sort::run(ops, list.size(), detail::stats_count{&stats});
    return seen;
}

std::vector<int32_t> Keys(const List& list) {
    std::vector<int32_t> keys;
    for (const Item& item : list) keys.push_back(item.key);
    return keys;
}

TEST(ReadAheadTest, CursorsStayInTheMergedRunsAndChangeNothing) {
    constexpr std::size_t kN = 100000;
    std::mt19937 rng(41);
    std::vector<int32_t> random(kN), nearlySorted(kN), fewDistinct(kN), sawtooth(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        random[i] = static_cast<int32_t>(rng() % 10000000);
        nearlySorted[i] = static_cast<int32_t>(i);
        fewDistinct[i] = static_cast<int32_t>(rng() % 4);
        sawtooth[i] = static_cast<int32_t>(i % 5000);
    }
    for (std::size_t i = 0; i < kN / 100; ++i) std::swap(nearlySorted[rng() % kN], nearlySorted[rng() % kN]);
    // Large enough that merges of a few thousand nodes read ahead too, where
    // their nodes lie spread over memory.
    std::vector<int32_t> large(detail::read_ahead<StampingOps>::kLargeList + kN);
    for (int32_t& k : large) k = static_cast<int32_t>(rng() % 10000000);

    struct Case {
        std::string name;
        const std::vector<int32_t>& keys;
        bool scattered;    // a merge walks nearly every node, so cursors read most of them
        bool spreadNodes;  // the nodes in a random order in memory
    };
    const Case cases[] = {
        {"random", random, true, false},
        {"nearly sorted", nearlySorted, false, false},
        {"four distinct keys", fewDistinct, true, false},
        {"sawtooth", sawtooth, false, false},
        {"random, large, nodes spread", large, true, true},
    };
    const auto check = [&](const auto& sort, const std::string& sortName) {
        using Sort = std::remove_cvref_t<decltype(sort)>;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + ", " + sortName);
            List stamped, plain;
            for (int32_t k : c.keys) {
                stamped.push_back(Item{k});
                plain.push_back(Item{k});
            }
            if (c.spreadNodes) {
                std::vector<It> nodes;
                for (It n = stamped.begin(); n != stamped.end(); ++n) nodes.push_back(n);
                std::shuffle(nodes.begin(), nodes.end(), rng);
                for (It n : nodes) stamped.splice(stamped.end(), stamped, n);
                auto key = c.keys.begin();
                for (Item& item : stamped) item.key = *key++;
            }
            sort_stats stampedStats, plainStats;
            const Seen seen = SortStamped<Sort>(stamped, stampedStats);
            sort(plain, KeyLess{}, plainStats);

            EXPECT_EQ(seen.strayPrefetches, 0u);
            EXPECT_EQ(Keys(stamped), Keys(plain));
            EXPECT_EQ(stampedStats.comparisons, plainStats.comparisons);
            EXPECT_EQ(stampedStats.moves, plainStats.moves);
            EXPECT_TRUE(std::is_sorted(stamped.begin(), stamped.end(), KeyLess{}));

            ASSERT_GT(seen.largeMergeNodes, 0u) << "no merge was large enough to read ahead";
            // The merge itself prefetches at most one node per node it walks;
            // the cursors two more per step while they have notes to follow.
            if (c.scattered) {
                EXPECT_GT(seen.largeMergePrefetches, seen.largeMergeNodes + seen.largeMergeNodes / 4);
            }
            if (c.spreadNodes) {
                // Merges under the size that always reads ahead, taken for
                // their spread: their cursors must run too.
                ASSERT_GT(seen.spreadMergeNodes, 0u);
                EXPECT_GT(seen.spreadMergePrefetches, seen.spreadMergeNodes + seen.spreadMergeNodes / 4);
            }
        }
    };
    check(tessik_sort, "tessik_sort");
    check(stable_tessik_sort, "stable_tessik_sort");
    check(power_sort, "power_sort");
}

// The stamping Ops with the addresses the items say, so that a test can
// choose which merges find their runs spread.
struct FakeAddressOps : StampingOps {
    using StampingOps::StampingOps;
    static const void* address(It n) { return reinterpret_cast<const void*>(n->at); }
};

// A run that got notes from a spread merge, then merged again without taking
// any (its ends lying together), must not keep them: their positions no
// longer match it, and cursors following them would walk past its end.
TEST(ReadAheadTest, ARunMergedWithoutNotesDropsThoseItHad) {
    using ahead = detail::read_ahead<FakeAddressOps>;
    constexpr int32_t kRun = static_cast<int32_t>(ahead::kSpreadFrom);
    constexpr std::uintptr_t kBase = 0x10000;
    constexpr std::uintptr_t kApart = 1 << 20;  // less than kSpreadBytes a node of the second merge
    static_assert(kApart < 3 * kRun * ahead::kSpreadBytes);

    for (const bool cTogether : {true, false}) {
        SCOPED_TRACE(cTogether ? "second merge not spread" : "second merge spread");
        // P: two keys above all others; then runs A, B, C of interleaved keys
        // (3i, 3i + 1, 3i + 2); then a tail that is never merged, long enough
        // for the list to count as large.
        List list{Item{1000000}, Item{1000001}};
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t i = 0; i < kRun; ++i) list.push_back(Item{3 * i + r});
        for (std::size_t i = 0; i < ahead::kLargeList; ++i) list.push_back(Item{-1});
        std::mt19937_64 rng(5);
        for (Item& item : list)
            item.at = (rng() % (std::uintptr_t{1} << 34) + (std::uintptr_t{1} << 32)) & ~std::uintptr_t{63};
        const It a = std::next(list.begin(), 2);
        const It b = std::next(a, kRun);
        const It c = std::next(b, kRun);
        a->at = kBase;                                  // the first node of A + B
        std::prev(c)->at = kBase + kApart;              // its last node, and its last note
        if (cTogether) {
            c->at = kBase + 64;
            std::next(c, kRun - 1)->at = kBase + 128;  // C's last node
        }

        Seen seen;
        KeyLess comp;
        FakeAddressOps ops(list, comp, seen);
        detail::run_merger<FakeAddressOps, detail::gather_rule::strict> merger(ops, {}, list.size());
        detail::run_record<It, std::size_t> runs[3];
        merger.collect(runs[0], list.begin());
        merger.fresh(0);
        merger.collect(runs[1], a);
        merger.fresh(1);
        merger.collect(runs[2], b);
        merger.fresh(2);
        ASSERT_EQ(runs[1].Count, std::size_t(kRun));
        ASSERT_EQ(runs[2].Count, std::size_t(kRun));
        merger.merge(runs[1], runs[2], 1);  // A + B: spread, takes notes
        merger.collect(runs[2], c);
        merger.fresh(2);
        ASSERT_EQ(runs[2].Count, std::size_t(kRun));
        merger.merge(runs[1], runs[2], 1);  // with C
        const uint64_t before = seen.prefetches;
        // P above the rest: the merge walks the whole upper run, with the
        // cursors of whatever notes it has.
        merger.merge(runs[0], runs[1], 0);

        EXPECT_EQ(seen.strayPrefetches, 0u);
        if (!cTogether) {
            // The notes were valid: the cursors ran on them, beyond the one
            // prefetch a node the merge makes itself.
            EXPECT_GT(seen.prefetches - before, std::uint64_t(4 * kRun));
        }
        EXPECT_EQ(runs[0].Count, std::size_t(3 * kRun + 2));
        std::vector<int32_t> keys;
        for (It n = runs[0].First;; ++n) {
            keys.push_back(n->key);
            if (n == runs[0].Last) break;
        }
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_EQ(keys.size(), std::size_t(3 * kRun + 2));
    }
}

}  // namespace
}  // namespace tessik

namespace tessik {
namespace {

// Hands out the slots of one block in a chosen order, so that a list's nodes
// lie in memory exactly as a test wants them, whatever the heap did before.
struct Slots {
    std::vector<std::byte> block;
    std::vector<std::size_t> order;  // slot of the i-th allocation
    std::size_t slotBytes = 0;
    std::size_t used = 0;
};

template <class T>
struct SlotAllocator {
    using value_type = T;
    Slots* slots;
    explicit SlotAllocator(Slots* s) : slots(s) {}
    template <class U>
    SlotAllocator(const SlotAllocator<U>& o) : slots(o.slots) {}
    T* allocate(std::size_t n) {
        if (n != 1 || sizeof(T) > slots->slotBytes || slots->used == slots->order.size())
            return std::allocator<T>{}.allocate(n);  // the list's sentinel, if any
        return reinterpret_cast<T*>(slots->block.data() + slots->order[slots->used++] * slots->slotBytes);
    }
    void deallocate(T* p, std::size_t n) {
        const auto* b = reinterpret_cast<const std::byte*>(p);
        if (b < slots->block.data() || b >= slots->block.data() + slots->block.size())
            std::allocator<T>{}.deallocate(p, n);
    }
    bool operator==(const SlotAllocator& o) const { return slots == o.slots; }
};

using SlotList = std::list<int32_t, SlotAllocator<int32_t>>;

// The library's Ops, counting the prefetches of the cursors: those beyond the
// one a merge asks for itself for each node it walks.
struct CountingOps : detail::splice_ops<SlotList, std::less<int32_t>> {
    using detail::splice_ops<SlotList, std::less<int32_t>>::splice_ops;
    void prefetch(SlotList::iterator) { ++prefetches; }
    uint64_t prefetches = 0;
};

TEST(ReadAheadTest, CursorsIdleWhereTheRunsLieInMemoryOrder) {
    constexpr std::size_t kN = 200000;
    std::mt19937 rng(7);
    // Descending pairs, each in order, so that power_sort merges runs whose
    // nodes lie downwards in memory (a descending run it would only reverse).
    std::vector<int32_t> descendingPairs(kN), nearlySorted(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        descendingPairs[i] = static_cast<int32_t>(kN - (i ^ 1));
        nearlySorted[i] = static_cast<int32_t>(i);
    }
    for (std::size_t i = 0; i < kN / 100; ++i) std::swap(nearlySorted[rng() % kN], nearlySorted[rng() % kN]);

    const auto prefetches = [&](const std::vector<int32_t>& keys, bool scattered) {
        Slots slots;
        slots.slotBytes = 32;
        slots.block.resize(kN * slots.slotBytes);
        slots.order.resize(kN);
        for (std::size_t i = 0; i < kN; ++i) slots.order[i] = i;
        if (scattered) std::shuffle(slots.order.begin(), slots.order.end(), rng);
        uint64_t count = 0;
        {
            SlotList list(keys.begin(), keys.end(), SlotAllocator<int32_t>(&slots));
            std::less<int32_t> comp;
            CountingOps ops(list, comp);
            power_sort.run(ops, list.size(), detail::no_count{});
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
            count = ops.prefetches;
        }
        return count;
    };
    for (const auto* keys : {&descendingPairs, &nearlySorted}) {
        SCOPED_TRACE(keys == &descendingPairs ? "descending pairs" : "nearly sorted");
        const uint64_t inOrder = prefetches(*keys, false);
        const uint64_t scattered = prefetches(*keys, true);
        // The same merges walk the same nodes and prefetch them alike; only
        // the cursors differ, and in memory order they should stay idle.
        EXPECT_GT(scattered, inOrder + kN / 2);
    }
}

}  // namespace
}  // namespace tessik
