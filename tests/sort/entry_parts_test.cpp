// The relinking sort's array parts on their own, on a plain std::vector of
// entries (a key and the index it started at): the natural-run powersort,
// drop-merge, the LSD radix sort and the merge from both ends each give the order of std::stable_sort
// on every shape, size and distribution, within the buffer they say they
// used; and under a comparator that answers at random they leave a
// permutation of the entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <tessik/detail/array_sort.h>
#include <tessik/detail/bidirectional_merge.h>
#include <tessik/detail/drop_merge.h>
#include <tessik/detail/radix_sort.h>
#include "shapes/Shapes.h"

namespace tessik {
namespace {

struct entry {  // what the parts sort
    int32_t key;
    uint32_t at;  // its index before the sort: ties must keep it increasing
};

// Entries as the sort's parts see them; Cheap picks the insertion by linear
// search (kept numbers) or by binary search (costly comparisons); Order is
// 1 for std::less, -1 for std::greater.
template <bool Cheap, int Order = 1>
struct vector_entries {
    using entry = tessik::entry;
    static constexpr bool kPrefetches = false;
    static constexpr bool kCheap = Cheap;
    static constexpr int kDigits = Order;
    uint64_t* calls;
    bool less(const entry& a, const entry& b) {
        ++*calls;
        return Order > 0 ? a.key < b.key : b.key < a.key;
    }
};

// Answers at random.
struct coin_entries {
    using entry = tessik::entry;
    static constexpr bool kPrefetches = false;
    static constexpr bool kCheap = false;
    static constexpr int kDigits = 0;
    std::mt19937* coin;
    bool less(const entry&, const entry&) { return ((*coin)() & 1) != 0; }
};

std::vector<entry> Entries(Shape shape, std::size_t n, uint32_t range) {
    const std::vector<int32_t> keys = MakeValues(shape, static_cast<int32_t>(n), 20270104u, range);
    std::vector<entry> v(n);
    // Shifted so that about half are negative (wrapping, for the shapes that
    // use the whole 32-bit range).
    for (std::size_t i = 0; i < n; ++i)
        v[i] = entry{static_cast<int32_t>(static_cast<uint32_t>(keys[i]) - range / 2), static_cast<uint32_t>(i)};
    return v;
}

template <int Order>
std::vector<entry> StableSorted(std::vector<entry> v) {
    std::stable_sort(v.begin(), v.end(), [](const entry& a, const entry& b) {
        return Order > 0 ? a.key < b.key : b.key < a.key;
    });
    return v;
}

::testing::AssertionResult Same(const std::vector<entry>& got, const std::vector<entry>& want, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (got[i].key != want[i].key || got[i].at != want[i].at)
            return ::testing::AssertionFailure() << "entry " << i << ": (" << got[i].key << ", " << got[i].at
                                                 << ") where (" << want[i].key << ", " << want[i].at << ")";
    return ::testing::AssertionSuccess();
}

// The array and its buffer, as the sort lays them out: the part first, then
// at least half its length of room, both in one vector so that a write past
// the buffer lands outside the vector (where AddressSanitizer sees it).
struct Array {
    explicit Array(std::vector<entry> v) : n(v.size()), all(std::move(v)) { all.resize(n + (n + 1) / 2); }
    entry* part() { return all.data(); }
    entry* buffer() { return all.data() + n; }
    std::size_t n;
    std::vector<entry> all;
};

const std::size_t kSizes[] = {1, 2, 3, 23, 24, 25, 64, 100, 1000, 1024, 5000, 20000, 70001};
const uint32_t kRanges[] = {4, 1000, 1u << 30};  // few distinct, many duplicates, nearly all distinct

// take_run then sort_runs: the order of std::stable_sort, in either insertion.
template <bool Cheap>
void ExpectRunSortStable() {
    for (const ShapeInfo& shape : AllShapes())
        for (std::size_t n : kSizes)
            for (uint32_t range : kRanges) {
                SCOPED_TRACE(::testing::Message() << shape.name << ", n " << n << ", range " << range);
                const std::vector<entry> input = Entries(shape.shape, n, range);
                Array a(input);
                uint64_t calls = 0;
                vector_entries<Cheap> e{&calls};
                detail::run_sorter<vector_entries<Cheap>> sorter(e, a.all.data(), a.all.data() + a.all.size());
                const std::size_t first = sorter.take_run(a.part(), n);
                ASSERT_GE(first, 1u);
                ASSERT_LE(first, n);
                const std::size_t used = first < n ? sorter.sort_runs(a.part(), first, n, a.buffer()) : 0;
                EXPECT_LE(used, (n + 1) / 2);
                EXPECT_TRUE(Same(a.all, StableSorted<1>(input), n));
            }
}

TEST(EntryParts, RunSortIsStableOnEveryShapeSizeAndRange) {
    ExpectRunSortStable<true>();
    ExpectRunSortStable<false>();
}

// The merge sort from both ends between the array and a spare one of its
// length: the order of std::stable_sort, wherever the passes leave it, for
// blocks that divide the length and blocks that do not; with answers at
// random, a permutation (each merge whose ends do not meet is done again),
// and nothing written outside the two arrays (exact vectors, under ASan).
TEST(EntryParts, BothEndsMergeSortIsStableAndLeavesAPermutation) {
    const std::size_t sizes[] = {2, 3, 31, 32, 33, 64, 95, 100, 257, 1000, 2048};
    for (const ShapeInfo& shape : AllShapes())
        for (std::size_t n : sizes)
            for (uint32_t range : kRanges)
                for (std::size_t block : {2, 7, 32}) {
                    SCOPED_TRACE(::testing::Message() << shape.name << ", n " << n << ", range " << range
                                                      << ", block " << block);
                    const std::vector<entry> input = Entries(shape.shape, n, range);
                    std::vector<entry> a = input, spare(n);
                    uint64_t calls = 0;
                    vector_entries<false> e{&calls};
                    detail::run_sorter<vector_entries<false>> sorter(e, a.data(), a.data() + n);
                    const entry* sorted = detail::bidirectional_merge_sort(sorter, a.data(), spare.data(), n, block);
                    ASSERT_TRUE(sorted == a.data() || sorted == spare.data());
                    EXPECT_TRUE(Same(sorted == a.data() ? a : spare, StableSorted<1>(input), n));
                }
    std::mt19937 coin(11);
    for (std::size_t n : sizes) {
        SCOPED_TRACE(::testing::Message() << "random answers, n " << n);
        std::vector<entry> a = Entries(Shape::Random, n, 1000), spare(n);
        coin_entries e{&coin};
        detail::run_sorter<coin_entries> sorter(e, a.data(), a.data() + n);
        const entry* sorted = detail::bidirectional_merge_sort(sorter, a.data(), spare.data(), n, 7);
        std::vector<uint32_t> at;
        for (std::size_t i = 0; i < n; ++i) at.push_back(sorted[i].at);
        std::sort(at.begin(), at.end());
        std::vector<uint32_t> every(n);
        std::iota(every.begin(), every.end(), 0u);
        EXPECT_EQ(at, every);
    }
}

// Drop-merge on what it is for (nearly sorted, sorted with a few swapped)
// and on what it must give up on quickly (random): the prefix it says is
// sorted is, and the rest merged after it gives the stable order.
TEST(EntryParts, DropMergeKeepsTheStableOrderAndStopsEarlyOnRandomInput) {
    const Shape kShapes[] = {Shape::NearlySorted, Shape::Sorted, Shape::Sawtooth, Shape::Random};
    for (Shape shape : kShapes)
        for (std::size_t n : {1024, 5000, 20000, 100000})
            for (uint32_t range : kRanges) {
                SCOPED_TRACE(::testing::Message() << ShapeName(shape) << ", n " << n << ", range " << range);
                std::vector<entry> input = Entries(shape, n, range);
                if (shape == Shape::Sorted)  // a few entries out of place
                    for (std::size_t i = 7; i + 1 < n; i += 211) std::swap(input[i], input[i + 1]);
                Array a(input);
                uint64_t calls = 0;
                vector_entries<true> e{&calls};
                detail::run_sorter<vector_entries<true>> sorter(e, a.all.data(), a.all.data() + a.all.size());
                const std::size_t first = sorter.take_run(a.part(), n);
                if (first >= n) continue;
                const auto sortPart = [&](entry* d, std::size_t m, entry* spare) {
                    const std::size_t f = sorter.take_run(d, m);
                    return f < m ? sorter.sort_runs(d, f, m, spare) : 0;
                };
                const detail::drop_merged dm = detail::drop_merge(sorter, a.part(), first, n, a.buffer(), sortPart);
                ASSERT_LE(dm.sorted, n);
                EXPECT_LE(dm.used, (n + 1) / 2);
                EXPECT_TRUE(std::is_sorted(a.part(), a.part() + dm.sorted,
                                           [](const entry& x, const entry& y) { return x.key < y.key; }));
                if (shape == Shape::Random && range > 4) {
                    EXPECT_LT(dm.sorted, first + 1000) << "a random part is given up on within a few dozen entries";
                }
                // (Among many equal keys, an entry tying with one dropped
                // cannot lift the kept ones: the pass may give up there.)
                if ((shape == Shape::NearlySorted || shape == Shape::Sorted) && range > n) {
                    EXPECT_EQ(dm.sorted, n) << "a nearly sorted part is sorted whole";
                }
                if (dm.sorted < n) sorter.sort_runs(a.part(), dm.sorted, n, a.buffer());
                EXPECT_TRUE(Same(a.all, StableSorted<1>(input), n));
            }
}

// Both halves by digits, then one merge: the stable order, for std::less
// and std::greater, negative keys included; and the plan refuses input whose
// runs hardly overlap.
template <int Order>
void ExpectRadixStable() {
    for (const ShapeInfo& shape : AllShapes())
        for (std::size_t n : {16384, 20000, 70001})
            for (uint32_t range : kRanges) {
                SCOPED_TRACE(::testing::Message() << shape.name << ", n " << n << ", range " << range);
                const std::vector<entry> input = Entries(shape.shape, n, range);
                Array a(input);
                uint64_t calls = 0;
                using E = vector_entries<true, Order>;
                E e{&calls};
                detail::run_sorter<E> sorter(e, a.all.data(), a.all.data() + a.all.size());
                const std::size_t first = sorter.take_run(a.part(), n);
                if (first >= n) continue;
                const auto plan = detail::plan_radix<E>(a.part(), first, n);
                if (shape.shape == Shape::NearlySorted || shape.shape == Shape::ShrinkingRuns) {
                    EXPECT_FALSE(plan) << "runs that hardly overlap are merged";
                }
                if (shape.shape == Shape::Random && range > 4) {
                    EXPECT_TRUE(plan) << "random keys are sorted by digits";
                }
                if (!plan) continue;
                const std::size_t half = (n + 1) / 2;
                detail::lsd_radix_sort<E>(a.part(), half, a.buffer(), *plan);
                detail::lsd_radix_sort<E>(a.part() + half, n - half, a.buffer(), *plan);
                calls = 0;
                sorter.merge(a.part(), half, n - half, a.buffer());
                EXPECT_TRUE(Same(a.all, StableSorted<Order>(input), n));
            }
}

TEST(EntryParts, RadixSortIsStableInEitherOrder) {
    ExpectRadixStable<1>();
    ExpectRadixStable<-1>();
}

// Whatever comp answers, the parts stay within the part and its buffer and
// leave the same entries, each once.
TEST(EntryParts, RandomAnswersLeaveAPermutation) {
    std::mt19937 coin(7);
    for (std::size_t n : kSizes) {
        SCOPED_TRACE(::testing::Message() << "n " << n);
        const std::vector<entry> input = Entries(Shape::Random, n, 1000);
        Array a(input);
        coin_entries e{&coin};
        detail::run_sorter<coin_entries> sorter(e, a.all.data(), a.all.data() + a.all.size());
        const std::size_t first = sorter.take_run(a.part(), n);
        ASSERT_LE(first, n);
        std::size_t sorted = first;
        if (n >= detail::kDropMergeFrom && first < n) {
            const auto sortPart = [&](entry* d, std::size_t m, entry* spare) {
                const std::size_t f = sorter.take_run(d, m);
                return f < m ? sorter.sort_runs(d, f, m, spare) : 0;
            };
            sorted = detail::drop_merge(sorter, a.part(), first, n, a.buffer(), sortPart).sorted;
            ASSERT_LE(sorted, n);
        }
        if (sorted < n) sorter.sort_runs(a.part(), sorted, n, a.buffer());
        std::vector<uint32_t> at;
        for (std::size_t i = 0; i < n; ++i) at.push_back(a.all[i].at);
        std::sort(at.begin(), at.end());
        std::vector<uint32_t> every(n);
        std::iota(every.begin(), every.end(), 0u);
        EXPECT_EQ(at, every);
    }
}

}  // namespace
}  // namespace tessik
