// Where nodes and values live: memory freed by FreeAll comes back to the next
// list, a value sits beside its node, and lists may be built on two threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "engine/RandomGenerator.h"
#include "engine/IntegerClassComparator.h"
#include "engine/LinkedListTessikSort.h"

#include "ValueLists.h"

namespace tessik::program {
namespace {

void generate(TLinkedList<TInteger>& list, int n, uint32_t seed) {
    RandomGenerator gen(seed);
    for (int i = 0; i < n; ++i) list.add(new TInteger(gen.draw(1000000)));
}

std::set<const void*> addresses(const TLinkedList<TInteger>& list) {
    std::set<const void*> s;
    for (auto* p = list.First(); p; p = p->Next()) {
        s.insert(p);
        s.insert(p->Data());
    }
    return s;
}

#ifdef TESSIK_PLAIN_NEW
#define SKIP_WITH_PLAIN_NEW() GTEST_SKIP() << "nodes and values use plain new in this build"
#else
#define SKIP_WITH_PLAIN_NEW() (void)0
#endif

std::vector<const void*> nodeAddresses(const TLinkedList<TInteger>& list) {
    std::vector<const void*> v;
    for (auto* p = list.First(); p; p = p->Next()) v.push_back(p);
    return v;
}

TEST(ArenaTest, MemoryFreedBySortedListIsReusedInOrder) {
    SKIP_WITH_PLAIN_NEW();
    TLinkedList<TInteger> list;
    generate(list, 20000, 1);
    for (auto* p = list.First(); p; p = p->Next())  // the value beside its node
        ASSERT_EQ(reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(p->Data()),
                  8);
    const auto firstLayout = nodeAddresses(list);
    TIntegerClassComparator cmp(true);
    TLinkedListTessikSort<TInteger> engine;  // outlives the list's cells on purpose
    engine.sort(&list, &cmp);
    const size_t inUse = ArenaBytesInUse();
    EXPECT_EQ(inUse, 20000 * 32u);  // a 24-byte node and a 4-byte value in 8-byte cells
    const size_t spare = ArenaSpareBytes();
    testing::FreeWithElements(list);
    // Everything the list held is spare again, ready for the next list.
    EXPECT_EQ(ArenaBytesInUse(), 0u);
    EXPECT_EQ(ArenaSpareBytes(), spare + inUse);

    // Regenerated after everything was freed: the nodes take the same places,
    // in the same order, as on the first generate, not the freed (sorted) order.
    generate(list, 20000, 2);
    EXPECT_EQ(nodeAddresses(list), firstLayout);
    testing::FreeWithElements(list);
}

TEST(ArenaTest, CellsFreedWhileOtherListsLiveAreReused) {
    SKIP_WITH_PLAIN_NEW();
    TLinkedList<TInteger> kept, freed;
    generate(kept, 100, 1);
    generate(freed, 1000, 2);
    const auto cells = addresses(freed);
    testing::FreeWithElements(freed);
    generate(freed, 1000, 3);
    const auto again = addresses(freed);
    EXPECT_EQ(cells, again);
    testing::FreeWithElements(freed);
    testing::FreeWithElements(kept);
}

TEST(ArenaTest, ListsOnTwoThreadsAtOnce) {
    auto work = [](uint32_t seed, bool* ok) {
        *ok = true;
        for (int round = 0; round < 30; ++round) {
            TLinkedList<TInteger> list;
            generate(list, 2000, seed + static_cast<uint32_t>(round));
            TIntegerClassComparator cmp(true);
            TLinkedListTessikSort<TInteger> engine;
            engine.sort(&list, &cmp);
            int n = 0;
            for (auto* p = list.First(); p; p = p->Next(), ++n)
                if (p->Next() && p->Data()->Value() > p->Next()->Data()->Value()) *ok = false;
            if (n != 2000) *ok = false;
            testing::FreeWithElements(list);
        }
    };
    bool ok1 = false, ok2 = false;
    std::thread t1(work, 100u, &ok1), t2(work, 200u, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

// A large list freed: the arena keeps a small reserve for the next list and
// gives the rest back; a list that fits in the reserve keeps it all.
TEST(ArenaTest, LastFreeKeepsOnlyASmallReserve) {
    SKIP_WITH_PLAIN_NEW();
    constexpr size_t kReserve = Arena::kKeepChunks * Arena::kChunkBytes;
    TLinkedList<TInteger> list;
    generate(list, 1000000, 3);
    EXPECT_GE(gArena.reservedBytes(), 1000000 * 32u);
    testing::FreeWithElements(list);
    EXPECT_LE(gArena.reservedBytes(), kReserve);
    EXPECT_GT(gArena.reservedBytes(), kReserve / 2);

    generate(list, 1000, 4);
    testing::FreeWithElements(list);
    EXPECT_GT(gArena.reservedBytes(), kReserve / 2);
}

}  // namespace
}  // namespace tessik::program
