// tessik::sort: order and stability against std::stable_sort on every shape
// the workbench measures, in both node layouts, for three element types, both
// directions, with and without a projection; input in order, and descending
// input, compared the same whatever the layout; edge sizes and
// the sizes around its parts; small keys kept beside their nodes, and nodes
// too far apart for that; the in-place fallback when its buffer cannot be
// had; and what a throwing comparator or projection leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <list>
#include <new>
#include <malloc.h>
#include <memory>
#include <memory_resource>
#include <sys/mman.h>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if __has_include(<debug/list>)
#include <debug/list>
#define TESSIK_HAVE_CHECKED_LIST 1
#endif

#include <tessik/sort.h>
#include <tessik/tessik_sort.h>
#include "far_arena.h"
#include "shapes/Shapes.h"

// ---------------------------------------------------------------------------
// Global allocation, counted, and refused on request for large blocks: the
// sort's buffer is one, the list's nodes and gtest's bookkeeping are not.

namespace {
std::atomic<bool> gRefuseLarge{false};
std::atomic<std::size_t> gRefused{0};
std::atomic<std::size_t> gAllocations{0};
std::atomic<std::size_t> gBytes{0};  // asked for, in all
// Refused blocks start here: the sort's buffer holds at least a pointer per
// element; the in-place fallback's own smaller index is left alone.
std::atomic<std::size_t> gLarge{4096};
// Bytes held now, and the most held since the last reset (as malloc counts).
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

void* Held(void* p) {
    const std::size_t live = gLive += malloc_usable_size(p);
    for (std::size_t peak = gPeak; live > peak && !gPeak.compare_exchange_weak(peak, live);) {}
    return p;
}
// Counts a request, and refuses it when large blocks are refused.
void Asked(std::size_t size) {
    ++gAllocations;
    gBytes += size;
    if (gRefuseLarge && size >= gLarge) {
        ++gRefused;
        throw std::bad_alloc();
    }
}
void Release(void* p) {
    if (p) gLive -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    Asked(size);
    if (void* p = std::malloc(size ? size : 1)) return Held(p);
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
// Large buffers are asked for aligned (to a huge page).
void* operator new(std::size_t size, std::align_val_t align) {
    Asked(size);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return Held(p);
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size, align);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
// GCC takes the free() here for a mismatch with the new it sees inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { Release(p); }
#pragma GCC diagnostic pop
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace tessik {
namespace {

using tessik::MakeValues;
using tessik::Shape;

constexpr uint32_t kSeed = 20240601u;
constexpr uint32_t kRange = 1000u;  // small, so that random values repeat

// ---------------------------------------------------------------------------
// Element types, each made from an int32 value with the same order, and each
// with a projection of its own.

struct Record {  // 64 bytes, ordered by key
    int64_t key;
    int64_t payload[7];
};

std::string Letters(int32_t v) {  // 16 letters, ordered as v
    const uint32_t u = static_cast<uint32_t>(v) ^ 0x80000000u;
    std::string s;
    for (int shift = 28; shift >= 0; shift -= 4) {
        s += static_cast<char>('a' + ((u >> shift) & 15u));
        s += 'q';
    }
    return s;
}

struct IntType {
    using T = int32_t;
    static T Make(int32_t v) { return v; }
    // Coarser, so more elements tie; kept next to the iterator (int64).
    static constexpr auto kProj = [](const T& v) { return static_cast<int64_t>(v) / 4; };
};

struct RecordType {
    using T = Record;
    static T Make(int32_t v) { return Record{v, {v, 0, 0, 0, 0, 0, 0}}; }
    static constexpr auto kProj = &Record::key;
};

struct StringType {
    using T = std::string;
    static T Make(int32_t v) { return Letters(v); }
    // Ignores the last two letters (the lowest bits of v). The view is kept
    // next to the iterator, and compared where it points.
    static constexpr auto kProj = [](const T& s) { return std::string_view(s).substr(0, 14); };
    // A std::string result is not kept: projected at each comparison.
    static constexpr auto kCopyingProj = [](const T& s) { return s.substr(0, 14); };
};

// Comparing projected values, for the elements of each type.
struct Less {
    bool operator()(const int32_t& a, const int32_t& b) const { return a < b; }
    bool operator()(const int64_t& a, const int64_t& b) const { return a < b; }
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    bool operator()(const Record& a, const Record& b) const { return a.key < b.key; }
};
struct Greater {
    template <class X>
    bool operator()(const X& a, const X& b) const { return Less{}(b, a); }
};

// ---------------------------------------------------------------------------
// Lists in both layouts, and what they hold.

enum class Layout { kOrdered, kScattered };

// The values in list order; with kScattered the nodes are allocated in a
// random order and then relinked into list order, so that neighbours in the
// list are not neighbours in memory.
template <class Type, class L = std::list<typename Type::T>>
L MakeList(const std::vector<int32_t>& values, Layout layout, uint32_t seed = kSeed) {
    L list;
    if (layout == Layout::kOrdered) {
        for (int32_t v : values) list.push_back(Type::Make(v));
        return list;
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    std::vector<typename L::iterator> at(values.size());
    for (std::size_t i : order) at[i] = list.insert(list.end(), Type::Make(values[i]));
    for (auto it : at) list.splice(list.end(), list, it);
    return list;
}

template <class L>
std::vector<const typename L::value_type*> Addresses(const L& list) {
    std::vector<const typename L::value_type*> v;
    for (const auto& x : list) v.push_back(&x);
    return v;
}

// The list's links agree both ways and with its size.
template <class L>
::testing::AssertionResult Sound(const L& list) {
    const auto forward = Addresses(list);
    std::vector<const typename L::value_type*> backward;
    for (auto it = list.rbegin(); it != list.rend(); ++it) backward.push_back(&*it);
    std::reverse(backward.begin(), backward.end());
    if (forward.size() != list.size())
        return ::testing::AssertionFailure() << forward.size() << " nodes, size() " << list.size();
    if (forward != backward) return ::testing::AssertionFailure() << "links disagree";
    return ::testing::AssertionSuccess();
}

// The same elements, each once (by address, as nodes never move).
template <class P>
::testing::AssertionResult SameElements(std::vector<P> a, std::vector<P> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return ::testing::AssertionFailure() << "elements lost or doubled";
    return ::testing::AssertionSuccess();
}

// Sorts the list with tessik::sort, and checks that its elements, not
// copies, stand in the order std::stable_sort gives.
template <class L, class Comp, class Proj = std::identity>
void ExpectSortedAsStable(L& list, Comp comp, Proj proj = {}) {
    auto expected = Addresses(list);
    std::stable_sort(expected.begin(), expected.end(), [&](auto* a, auto* b) {
        return std::invoke(comp, std::invoke(proj, *a), std::invoke(proj, *b));
    });
    tessik::sort(list, comp, proj);
    ASSERT_TRUE(Sound(list));
    EXPECT_TRUE(Addresses(list) == expected) << "not the order of std::stable_sort";
}

// ---------------------------------------------------------------------------
// Every shape, layout, direction and projection, for each element type.

template <class Type>
class RelinkSortTyped : public ::testing::Test {};
using ElementTypes = ::testing::Types<IntType, RecordType, StringType>;
TYPED_TEST_SUITE(RelinkSortTyped, ElementTypes);

TYPED_TEST(RelinkSortTyped, OrdersAsStableSortOnEveryShape) {
    using Type = TypeParam;
    // Large enough for several parts and levels of merges.
    constexpr int32_t kN = 3000;
    for (const tessik::ShapeInfo& shape : tessik::AllShapes()) {
        const std::vector<int32_t> values = MakeValues(shape.shape, kN, kSeed, kRange);
        for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
            for (bool ascending : {true, false}) {
                for (bool projected : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << shape.name << (layout == Layout::kOrdered ? " ordered" : " scattered")
                                 << (ascending ? " ascending" : " descending")
                                 << (projected ? " projected" : ""));
                    auto list = MakeList<Type>(values, layout);
                    if (projected && ascending) ExpectSortedAsStable(list, Less{}, Type::kProj);
                    else if (projected) ExpectSortedAsStable(list, Greater{}, Type::kProj);
                    else if (ascending) ExpectSortedAsStable(list, Less{});
                    else ExpectSortedAsStable(list, Greater{});
                }
            }
        }
    }
}

// The merge of the sorted parts takes long stretches from one input in
// blocks, searches ahead where the inputs change seldom and goes back to
// single steps where they change often. Input made of stretches of every
// length, some in order and some not, over few keys, makes it switch
// between those ways many times across about eight parts, with ties
// between parts at every switch.
TYPED_TEST(RelinkSortTyped, FinalMergeSwitchingBetweenStretchesAndSingleSteps) {
    using Type = TypeParam;
    std::mt19937 rng(kSeed);
    std::vector<int32_t> values;
    constexpr std::size_t kN = 60000;
    for (std::size_t i = 0; values.size() < kN; ++i) {
        const std::size_t lengths[] = {1, 3, 17, 200, 5000};
        const std::size_t len = std::min(lengths[rng() % 5], kN - values.size());
        const int32_t from = static_cast<int32_t>(rng() % 400);
        for (std::size_t k = 0; k < len; ++k)
            values.push_back(i % 2 == 0 ? from + static_cast<int32_t>(k / 8) : static_cast<int32_t>(rng() % 400));
    }
    for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
        for (bool projected : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (layout == Layout::kOrdered ? "ordered" : "scattered")
                                              << (projected ? " projected" : ""));
            auto list = MakeList<Type>(values, layout);
            if (projected) ExpectSortedAsStable(list, Less{}, Type::kProj);
            else ExpectSortedAsStable(list, Less{});
        }
    }
}

// ---------------------------------------------------------------------------
// Sizes: the edges, and every size up to a few parts, where the part lengths,
// the short tail and the buffer sizes change.

TEST(RelinkSort, EveryShortSizeAndSizesAroundPartBoundaries) {
    std::vector<int32_t> sizes;
    for (int32_t n = 0; n <= 400; ++n) sizes.push_back(n);
    // Lengths whose first part is 2 * 3^k or its neighbours.
    for (int32_t p = 3; p < 20000; p *= 3)
        for (int32_t d : {-2, -1, 0, 1, 2}) sizes.push_back(p + d);
    for (int32_t n : sizes) {
        for (Shape shape : {Shape::Random, Shape::FewDistinct, Shape::NearlySorted}) {
            SCOPED_TRACE(::testing::Message() << "n = " << n << " " << tessik::ShapeName(shape));
            auto list = MakeList<IntType>(MakeValues(shape, n, kSeed + static_cast<uint32_t>(n), kRange),
                                          Layout::kOrdered);
            ExpectSortedAsStable(list, Less{});
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A run that starts a part and reaches past the length the part aims at
// makes the part alone; the rest must still merge in.
TEST(RelinkSort, LongRunsAcrossPartBoundaries) {
    constexpr int32_t kN = 5000;
    for (int32_t cut : {1, 2, 100, 3333, 3334, 4000, 4998, 4999}) {
        for (bool descendingFirst : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "cut " << cut << (descendingFirst ? " descending" : ""));
            std::vector<int32_t> values(kN);
            for (int32_t i = 0; i < cut; ++i) values[static_cast<std::size_t>(i)] = descendingFirst ? kN - i : i;
            std::mt19937 rng(static_cast<uint32_t>(cut));
            for (int32_t i = cut; i < kN; ++i) values[static_cast<std::size_t>(i)] = static_cast<int32_t>(rng() % kN);
            auto list = MakeList<IntType>(values, Layout::kScattered);
            ExpectSortedAsStable(list, Less{});
        }
    }
}

// Runs whose merge takes stretches of every length from either run, with
// equal keys on both sides of each stretch: the merges search ahead once a
// run keeps winning, forwards or backwards as the shorter run lies, and must
// still put equal keys of the earlier run first.
TEST(RelinkSort, StretchesTakenWholeKeepEqualKeysInOrder) {
    // Run a: value v repeated 1 + v % 13 times; run b: 1 + (v * 7) % 17.
    const auto run = [](int32_t values, int32_t mod, int32_t mul) {
        std::vector<int32_t> r;
        for (int32_t v = 0; v < values; ++v)
            for (int32_t k = 0; k <= (v * mul) % mod; ++k) r.push_back(v);
        return r;
    };
    for (const auto& [aValues, bValues] : {std::pair{300, 40}, std::pair{40, 300}, std::pair{300, 300}}) {
        for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
            SCOPED_TRACE(::testing::Message() << "runs of " << aValues << " and " << bValues << " values"
                                              << (layout == Layout::kOrdered ? " ordered" : " scattered"));
            std::vector<int32_t> values = run(aValues, 13, 1);
            const std::vector<int32_t> b = run(bValues, 17, 7);
            values.insert(values.end(), b.begin(), b.end());
            auto list = MakeList<IntType>(values, layout);
            ExpectSortedAsStable(list, Less{});
        }
    }
}

// ---------------------------------------------------------------------------
// Input in order: n - 1 comparisons, no allocation, nothing relinked.

TEST(RelinkSort, InputInOrderCostsNMinusOneComparisonsAndNoAllocation) {
    for (Shape shape : {Shape::Sorted, Shape::Reversed}) {
        const std::vector<int32_t> values = MakeValues(shape, 10000, kSeed, kRange);
        // Reversed is in order for a descending sort; strictly descending
        // input (no repeats) is reversed in place.
        std::vector<int32_t> strict(values.size());
        std::iota(strict.begin(), strict.end(), 0);
        if (shape == Shape::Reversed) std::reverse(strict.begin(), strict.end());
        for (const std::vector<int32_t>* v : {&values, const_cast<const std::vector<int32_t>*>(&strict)}) {
            SCOPED_TRACE(tessik::ShapeName(shape));
            auto list = MakeList<IntType>(*v, Layout::kScattered);
            const auto before = Addresses(list);
            uint64_t comparisons = 0;
            const auto counting = [&](int32_t a, int32_t b) {
                ++comparisons;
                return shape == Shape::Sorted ? a < b : a > b;
            };
            const std::size_t allocations = gAllocations;
            tessik::sort(list, counting);
            EXPECT_EQ(gAllocations - allocations, 0u);
            EXPECT_EQ(comparisons, v->size() - 1);
            EXPECT_TRUE(Addresses(list) == before);
        }
    }
}

// ---------------------------------------------------------------------------
// Descending input: one comparison a pair, and reversed, in either layout.

// Hands out one block in address order, so that a list built in order has
// its nodes next to each other whatever blocks the heap has to reuse.
class NearArena {
public:
    explicit NearArena(std::size_t bytes) : block_(new std::byte[bytes]), size_(bytes) { current = this; }
    ~NearArena() { current = nullptr; }
    void* take(std::size_t bytes) {
        bytes = (bytes + 15) / 16 * 16;
        if (used_ + bytes > size_) throw std::bad_alloc();
        void* p = block_.get() + used_;
        used_ += bytes;
        return p;
    }
    static NearArena* current;

private:
    std::unique_ptr<std::byte[]> block_;
    std::size_t size_;
    std::size_t used_ = 0;
};
NearArena* NearArena::current = nullptr;

template <class T>
using NearList = std::list<T, ArenaAllocator<T, NearArena>>;

// A list with only what tessik::sort needs: no size(), no reverse().
template <class List>
struct SpliceOnlyList {
    using iterator = typename List::iterator;
    List items;
    iterator begin() { return items.begin(); }
    iterator end() { return items.end(); }
    void splice(iterator pos, SpliceOnlyList& other, iterator first, iterator last) {
        items.splice(pos, other.items, first, last);
    }
};

// Descending input, with or without ties, or but for one pair: sorted as
// std::stable_sort sorts it, with the same comparisons whether the nodes lie
// close together (reversed in place, no buffer: only the tie marks, if it
// has more than 64 ties) or scattered (checked on in the buffer); input wholly descending
// costs one comparison a pair, two a tie. Also for a list without size() or
// reverse().
TEST(RelinkSort, DescendingInputComparedOnceAPairInEitherLayout) {
    struct Case {
        const char* name;
        int32_t run;       // equal neighbours in a row
        bool middleSwap;   // the pair where the two walks meet rising
        bool lastSwap;     // the last pair rising
        bool nearEnd;      // a pair 20 from the back rising
        int32_t head = 0;  // first and last elements strictly descending, above and below the rest
    };
    // Scattered nodes are checked on in the buffer once the walks have seen
    // them far apart, with the ties found by then marked (in bits past 64):
    // a strict head and tail make that happen before the ties.
    const Case cases[] = {
        {"strictly descending", 1, false, false, false},
        {"descending in pairs", 2, false, false, false},
        {"descending in fives, after one strict pair", 5, false, false, false, 1},
        {"descending in fives, after one strict pair, a pair near the back rising", 5, false, false, true, 1},
        {"descending in pairs, after a strict head", 2, false, false, false, 100},
        {"descending in threes, after a strict head, a pair near the back rising", 3, false, false, true, 100},
        {"descending in pairs, after a strict head, middle pair rising", 2, true, false, false, 100},
        {"middle pair rising", 1, true, false, false},
        {"last pair rising", 1, false, true, false},
        {"a pair near the back rising", 1, false, false, true},
    };
    for (const Case& c : cases) {
        for (int32_t n : {2, 3, 4, 5, 6, 7, 1000, 1001, 30000}) {
            if (c.nearEnd && n < 30) continue;
            SCOPED_TRACE(::testing::Message() << c.name << ", n = " << n);
            std::vector<int32_t> values(static_cast<std::size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                values[static_cast<std::size_t>(i)] = i < c.head       ? n + c.head - i
                                                      : i >= n - c.head ? n - c.head - i - 1
                                                                        : (n - 1 - i) / c.run;
            const std::size_t mid = static_cast<std::size_t>(n / 2);
            const auto rise = [&](std::size_t at) { values[at] = values[at - 1] + 1; };
            if (c.middleSwap) rise(mid);
            if (c.lastSwap) rise(values.size() - 1);
            if (c.nearEnd) rise(values.size() - 20);
            const bool descending = !c.middleSwap && !c.lastSwap && !c.nearEnd && values[1] < values[0];
            std::size_t ties = 0;
            for (std::size_t i = 1; i < values.size(); ++i) ties += values[i - 1] == values[i];

            uint64_t comparisons[2] = {};
            for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
                SCOPED_TRACE(layout == Layout::kOrdered ? "close together" : "scattered");
                NearArena arena(static_cast<std::size_t>(n) * 128);
                auto list = MakeList<IntType, NearList<int32_t>>(values, layout);
                auto expected = Addresses(list);
                std::stable_sort(expected.begin(), expected.end(), [](auto* a, auto* b) { return *a < *b; });
                uint64_t& counted = comparisons[layout == Layout::kScattered];
                const std::size_t allocations = gAllocations, bytes = gBytes;
                tessik::sort(list, [&](int32_t a, int32_t b) { return ++counted, a < b; });
                const std::size_t allocated = gAllocations - allocations, taken = gBytes - bytes;
                ASSERT_TRUE(Sound(list));
                EXPECT_TRUE(Addresses(list) == expected) << "not the order of std::stable_sort";
                if (descending) {
                    EXPECT_EQ(counted, values.size() - 1 + ties);
                    if (layout == Layout::kOrdered) {
                        EXPECT_EQ(allocated, ties <= 64 ? 0u : 1u) << "the first 64 ties take no bits";
                        EXPECT_LE(taken, (values.size() + 63) / 64 * 8) << "more than one bit a pair";
                    }
                }

                SpliceOnlyList<NearList<int32_t>> spliced{MakeList<IntType, NearList<int32_t>>(values, layout)};
                expected = Addresses(spliced.items);
                std::stable_sort(expected.begin(), expected.end(), [](auto* a, auto* b) { return *a < *b; });
                tessik::sort(spliced);
                ASSERT_TRUE(Sound(spliced.items));
                EXPECT_TRUE(Addresses(spliced.items) == expected) << "not the order of std::stable_sort";
            }
            EXPECT_EQ(comparisons[0], comparisons[1]) << "comparisons depend on where the nodes lie";
        }
    }
    // Strings compared in their nodes and by a key kept in the array, both
    // directions, in both layouts.
    std::vector<int32_t> values(5000);
    std::iota(values.rbegin(), values.rend(), 0);
    for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
        NearArena arena(values.size() * 256);
        auto down = MakeList<StringType, NearList<std::string>>(values, layout);
        ExpectSortedAsStable(down, Less{});
        auto keyed = MakeList<StringType, NearList<std::string>>(values, layout);
        ExpectSortedAsStable(keyed, Less{}, StringType::kProj);
        std::vector<int32_t> up(values.rbegin(), values.rend());
        auto rising = MakeList<StringType, NearList<std::string>>(up, layout);
        ExpectSortedAsStable(rising, Greater{});
    }
}

// ---------------------------------------------------------------------------
// Memory: one iterator an element, and the key beside it when projected.

// Descending integer keys drawn from fewer values than the list is long
// open with a tie: the order check tells the opening block from the keys,
// and the list is reversed in place as one that opens strictly would be,
// with no more calls of comp than the check made (each a pair). Both walks
// of the check can be the one to stop: the front at the first strict pair
// (the list ends with a tie), or the back (it ends strictly). (Before, such
// a list was filled and sorted in the array.)
TEST(RelinkSort, DescentOpeningWithTiesReversedInPlace) {
    const std::size_t n = 30000;
    for (bool endsStrict : {false, true})
        for (std::size_t block : {std::size_t{2}, std::size_t{3}, std::size_t{40}}) {
            std::vector<int32_t> v(n);
            for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>((n - i + block - 1) / block);
            if (endsStrict) v.back() = -1;
            using rec = std::pair<int32_t, int32_t>;  // key, place
            // Nodes in memory order, wherever the heap is: the check goes
            // on in the array (calling comp) where they lie far apart.
            std::pmr::monotonic_buffer_resource arena(n * 48);
            std::pmr::list<rec> list(&arena);
            for (std::size_t i = 0; i < n; ++i) list.emplace_back(v[i], static_cast<int32_t>(i));
            std::vector<rec> want(list.begin(), list.end());
            std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            tessik::sort_stats stats;
            tessik::sort(list, std::less<>{}, &rec::first, stats);
            EXPECT_EQ(std::vector<rec>(list.begin(), list.end()), want)
                << block << (endsStrict ? " strict end" : "");
            EXPECT_LE(stats.comparisons, 2 * block) << block << (endsStrict ? " strict end" : "");
        }
}

TEST(RelinkSort, TakesOneEntryAnElementAndNothingElse) {
    for (int32_t n : {1000, 600000}) {  // the plain and the huge-page buffer
        SCOPED_TRACE(::testing::Message() << "n = " << n);
        const std::vector<int32_t> values = MakeValues(Shape::Random, n, kSeed, kRange);
        auto list = MakeList<RecordType>(values, Layout::kScattered);
        gBytes = 0;
        tessik::sort(list, Less{});
        EXPECT_EQ(gBytes, static_cast<std::size_t>(n) * sizeof(void*));
        auto keyed = MakeList<RecordType>(values, Layout::kScattered);
        gBytes = 0;
        tessik::sort(keyed, std::less<>{}, &Record::key);  // an int64 key and the iterator
        EXPECT_EQ(gBytes, static_cast<std::size_t>(n) * (sizeof(int64_t) + sizeof(void*)));
        auto small = MakeList<RecordType>(values, Layout::kScattered);
        gBytes = 0;
        // An int32 key shares the entry with its node's offset.
        tessik::sort(small, std::less<>{}, [](const Record& r) { return static_cast<int32_t>(r.key); });
        EXPECT_EQ(gBytes, static_cast<std::size_t>(n) * sizeof(void*));
    }
}

// power_sort or tessik_sort, on a list whose length they are told or, through
// their own entry point told no length, as for a list without size().
template <class L>
void SortInPlace(L& list, bool power, bool lengthKnown) {
    if (lengthKnown) {
        if (power) tessik::power_sort(list);
        else tessik::tessik_sort(list);
    } else {
        std::less<> comp;
        detail::splice_ops<L, std::less<>> ops(list, comp);
        if (power) decltype(tessik::power_sort)::run(ops, 0);
        else decltype(tessik::tessik_sort)::run(ops, 0);
    }
}

// The in-place sorts' read-ahead index stays within what their header
// states: one buffer of 3n/8 + 4096 bytes where the list knows its length,
// 9n/8 bytes at the peak of a buffer grown by doubling where it does not.
TEST(InPlaceSorts, ReadAheadIndexStaysWithinItsStatedBound) {
    constexpr int32_t kN = 200000;
    constexpr std::size_t kPage = 4096;  // what the allocator may round up
    for (Shape shape : {Shape::Reversed, Shape::Random, Shape::NearlySorted, Shape::Sawtooth}) {
        for (bool power : {true, false}) {
            for (bool lengthKnown : {true, false}) {
                SCOPED_TRACE(::testing::Message() << tessik::ShapeName(shape) << (power ? " power_sort" : " tessik_sort")
                                                  << (lengthKnown ? ", length known" : ", length unknown"));
                auto list = MakeList<IntType>(MakeValues(shape, kN, kSeed, kRange), Layout::kScattered);
                const std::size_t before = gLive;
                gPeak = before;
                SortInPlace(list, power, lengthKnown);
                ASSERT_TRUE(std::is_sorted(list.begin(), list.end(), Less{}));
                EXPECT_GT(gPeak - before, 0u) << "no index taken";
                const std::size_t bound = lengthKnown ? std::size_t{kN} * 3 / 8 + 4096 : std::size_t{kN} * 9 / 8 + 4096;
                EXPECT_LE(gPeak - before, bound + kPage);
            }
        }
    }
}

// Where the index cannot be had, the sorts go on without it, and do not ask
// for it again merge after merge.
TEST(InPlaceSorts, IndexRefusedIsAskedForOnce) {
    constexpr int32_t kN = 200000;
    for (bool power : {true, false}) {
        for (bool lengthKnown : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (power ? "power_sort" : "tessik_sort")
                                              << (lengthKnown ? ", length known" : ", length unknown"));
            auto list = MakeList<IntType>(MakeValues(Shape::Random, kN, kSeed, kRange), Layout::kScattered);
            gRefused = 0;
            gLarge = 4096;
            gRefuseLarge = true;
            SortInPlace(list, power, lengthKnown);
            gRefuseLarge = false;
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), Less{}));
            EXPECT_EQ(list.size(), static_cast<std::size_t>(kN));
            EXPECT_EQ(gRefused, 1u);
        }
    }
}

// ---------------------------------------------------------------------------
// Without its buffer the sort falls back to sorting in place.

TEST(RelinkSort, SortsInPlaceWhenTheBufferIsRefused) {
    // 600,000 entries take the large (huge-page) buffer, 5,000 the plain one.
    const std::pair<Shape, int32_t> cases[] = {
        {Shape::Random, 5000}, {Shape::FewDistinct, 5000}, {Shape::Sawtooth, 5000}, {Shape::Random, 600000}};
    for (const auto& [shape, size] : cases) {
        for (bool projected : {false, true}) {
            SCOPED_TRACE(::testing::Message() << tessik::ShapeName(shape) << " " << size
                                              << (projected ? " projected" : ""));
            auto list = MakeList<RecordType>(MakeValues(shape, size, kSeed, kRange), Layout::kScattered);
            auto expected = Addresses(list);
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Record* a, const Record* b) { return a->key > b->key; });
            gRefused = 0;
            gLarge = static_cast<std::size_t>(size) * sizeof(void*);
            gRefuseLarge = true;
            if (projected) tessik::sort(list, std::greater<>{}, &Record::key);
            else tessik::sort(list, Greater{});
            gRefuseLarge = false;
            EXPECT_EQ(gRefused, 1u) << "the buffer is asked for once";
            ASSERT_TRUE(Sound(list));
            EXPECT_TRUE(Addresses(list) == expected);
        }
    }
    // Scattered descending input asks for the buffer while its descent is
    // checked: refused, a list wholly descending is still reversed, and one
    // that is not is sorted in place.
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "wholly descending" : "descending but for one pair");
        std::vector<int32_t> values(5000);
        std::iota(values.rbegin(), values.rend(), 0);
        if (!whole) std::swap(values[4000], values[4001]);
        auto list = MakeList<IntType>(values, Layout::kScattered);
        auto expected = Addresses(list);
        std::stable_sort(expected.begin(), expected.end(), [](auto* a, auto* b) { return *a < *b; });
        gRefused = 0;
        gLarge = values.size() * sizeof(void*);
        gRefuseLarge = true;
        tessik::sort(list);
        gRefuseLarge = false;
        EXPECT_EQ(gRefused, 1u) << "the buffer is asked for once";
        ASSERT_TRUE(Sound(list));
        EXPECT_TRUE(Addresses(list) == expected);
    }
}

// ---------------------------------------------------------------------------
// A comparator or projection that throws.

struct Thrown {};

// Throws on its `limit`-th call.
struct ThrowingLess {
    uint64_t* calls;
    uint64_t limit;
    bool operator()(int32_t a, int32_t b) const {
        if (++*calls == limit) throw Thrown{};
        return a < b;
    }
};

// Sorts with a comparator that throws on its `at`-th call: the list is sound
// with every element once, and where `unchanged`, as it was.
template <class L>
void ExpectThrowLeavesEveryElementOnce(L& list, uint64_t at, bool unchanged) {
    const auto before = Addresses(list);
    uint64_t calls = 0;
    EXPECT_THROW(tessik::sort(list, ThrowingLess{&calls, at}), Thrown);
    ASSERT_TRUE(Sound(list));
    ASSERT_TRUE(SameElements(Addresses(list), before));
    if (unchanged) {
        EXPECT_TRUE(Addresses(list) == before) << "changed before relinking";
    }
}

TEST(RelinkSort, ThrowingComparatorLeavesEveryElementOnceAndEarlyThrowsChangeNothing) {
    constexpr int32_t kN = 6000;
    for (Shape shape : {Shape::Random, Shape::NearlySorted, Shape::OrganPipe}) {
        const std::vector<int32_t> values = MakeValues(shape, kN, kSeed, kRange);
        uint64_t total = 0;
        {
            auto list = MakeList<IntType>(values, Layout::kScattered);
            tessik::sort(list, ThrowingLess{&total, 0});
        }
        // Sorting the first part alone, about 2n/3 elements, compares at
        // least once an element of it before anything is relinked.
        const uint64_t beforeRelinking = 2 * kN / 3 - 1;
        for (uint64_t limit = 1; limit <= total; limit += 1 + total / 97) {
            for (uint64_t at : {limit, total + 1 - limit}) {
                SCOPED_TRACE(::testing::Message() << tessik::ShapeName(shape) << " throw at " << at << " of " << total);
                auto list = MakeList<IntType>(values, Layout::kScattered);
                ExpectThrowLeavesEveryElementOnce(list, at, at <= beforeRelinking);
            }
        }
    }
}

// Descending input is compared pair by pair before anything is relinked, and
// reversed without comparing: a throw changes nothing, whether the nodes lie
// close together or scattered, with ties or without; a throw from the sort
// after a descent that stops late leaves every element once. Where the tie
// marks are refused, ties are compared again while the list is reversed in
// place, and a throw there too leaves every element once.
TEST(RelinkSort, ThrowWhileCheckingADescentChangesNothing) {
    constexpr int32_t kN = 3000;
    enum Kind { kStrict, kTies, kStops };
    for (Kind kind : {kStrict, kTies, kStops}) {
        std::vector<int32_t> values(kN);
        for (int32_t i = 0; i < kN; ++i) values[static_cast<std::size_t>(i)] = kind == kTies ? (kN - 1 - i) / 4 : kN - i;
        // Strict at the front, where the check for descent starts.
        if (kind == kTies) ++values.front();
        if (kind == kStops) std::swap(values[2000], values[2001]);
        for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
            uint64_t total = 0;
            {
                NearArena arena(kN * 64);
                auto list = MakeList<IntType, NearList<int32_t>>(values, layout);
                tessik::sort(list, ThrowingLess{&total, 0});
            }
            // What is compared before the first relinking: all, or the first
            // walk, the walk down and the first part's sort.
            const uint64_t unchanged = kind == kStops ? kN - 1 + 2 * kN / 3 : total;
            for (uint64_t at = 1; at <= total; at += 1 + total / 61) {
                SCOPED_TRACE(::testing::Message() << (kind == kStrict ? "strictly descending"
                                                      : kind == kTies ? "descending with ties"
                                                                      : "descending but for one pair")
                                                  << (layout == Layout::kOrdered ? ", close together" : ", scattered")
                                                  << ", throw at " << at << " of " << total);
                NearArena arena(kN * 64);
                auto list = MakeList<IntType, NearList<int32_t>>(values, layout);
                ExpectThrowLeavesEveryElementOnce(list, at, at <= unchanged);
            }
        }
    }
    // Ties whose marks are refused: told apart again as the list is reversed.
    std::vector<int32_t> values(kN);
    for (int32_t i = 0; i < kN; ++i) values[static_cast<std::size_t>(i)] = (kN - 1 - i) / 4 + (i == 0);
    uint64_t walked = kN - 1;  // a comparison a pair, two a tie
    for (std::size_t i = 1; i < values.size(); ++i) walked += values[i - 1] == values[i];
    for (uint64_t at : {uint64_t{0}, uint64_t{1}, walked, walked + 1, walked + kN / 2, walked + kN - 1}) {
        SCOPED_TRACE(::testing::Message() << "marks refused, throw at " << at);
        NearArena arena(kN * 64);
        auto list = MakeList<IntType, NearList<int32_t>>(values, Layout::kOrdered);
        auto expected = Addresses(list);
        std::stable_sort(expected.begin(), expected.end(), [](auto* a, auto* b) { return *a < *b; });
        const auto before = Addresses(list);
        uint64_t calls = 0;
        gRefused = 0;
        gLarge = 1;
        gRefuseLarge = true;
        bool thrown = false;
        try {
            tessik::sort(list, ThrowingLess{&calls, at});
        } catch (const Thrown&) {
            thrown = true;
        }
        gRefuseLarge = false;
        if (at == 0 || at > walked) {
            EXPECT_EQ(gRefused, 1u) << "the marks are asked for once";
        }
        ASSERT_TRUE(Sound(list));
        ASSERT_TRUE(SameElements(Addresses(list), before));
        if (at == 0) {
            EXPECT_EQ(calls, walked + kN - 1);
            EXPECT_TRUE(Addresses(list) == expected) << "not the order of std::stable_sort";
        } else if (at <= walked) {
            EXPECT_TRUE(thrown);
            EXPECT_TRUE(Addresses(list) == before) << "changed before relinking";
        }
    }
}

// A projection kept next to the iterator is only called while the list is
// walked, so a throw from it never changes the list.
TEST(RelinkSort, ThrowingProjectionChangesNothing) {
    constexpr int32_t kN = 3000;
    const std::vector<int32_t> values = MakeValues(Shape::Random, kN, kSeed, kRange);
    for (uint64_t at : {1, 2, 50, 2000, kN}) {
        SCOPED_TRACE(::testing::Message() << "throw at projection " << at);
        auto list = MakeList<RecordType>(values, Layout::kScattered);
        const auto before = Addresses(list);
        uint64_t calls = 0;
        const auto proj = [&](const Record& r) {
            if (++calls == at) throw Thrown{};
            return r.key;
        };
        EXPECT_THROW(tessik::sort(list, std::less<>{}, proj), Thrown);
        EXPECT_TRUE(Addresses(list) == before);
        EXPECT_TRUE(Sound(list));
    }
}

// ---------------------------------------------------------------------------
// Text keys (a string_view, or a reference to a std::string, under std::less
// or std::greater) are compared by their first 8 bytes where those differ:
// the order must stay that of the whole texts, as unsigned bytes, for texts
// that share long heads, are shorter than 8 bytes or empty, hold zero bytes,
// or bytes above 127. A std::string projected by value must not be viewed
// (the view would dangle).

TEST(RelinkSort, TextKeysComparedByTheirHeadsInTheOrderOfStableSort) {
    struct Text {
        const char* name;
        std::string (*make)(int32_t);
    };
    const Text texts[] = {
        {"long common head", [](int32_t v) { return "a shared head " + Letters(v); }},
        {"short and empty", [](int32_t v) { return Letters(v).substr(0, static_cast<std::size_t>(v) % 10); }},
        {"zero and high bytes",
         [](int32_t v) {
             const auto u = static_cast<uint32_t>(v);
             std::string s(u % 11, '\0');
             for (std::size_t i = 0; i < s.size(); i += 3) s[i] = static_cast<char>(0x7d + (u >> i) % 5);
             return s;
         }},
    };
    const auto view = [](const std::string& s) { return std::string_view(s); };
    const auto ref = [](const std::string& s) -> const std::string& { return s; };
    const auto copy = [](const std::string& s) { return s; };
    for (const Text& text : texts) {
        for (const tessik::ShapeInfo& shape : tessik::AllShapes()) {
            const std::vector<int32_t> values = MakeValues(shape.shape, 3000, kSeed, kRange);
            for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
                SCOPED_TRACE(::testing::Message() << text.name << ", " << shape.name
                                                  << (layout == Layout::kOrdered ? ", ordered" : ", scattered"));
                const auto make = [&] {
                    std::list<std::string> list = MakeList<StringType>(values, layout);
                    auto v = values.begin();
                    for (std::string& s : list) s = text.make(*v++);
                    return list;
                };
                auto up = make();
                ExpectSortedAsStable(up, std::less<>{}, view);
                auto down = make();
                ExpectSortedAsStable(down, std::greater<std::string_view>{}, view);
                auto ranges = make();
                ExpectSortedAsStable(ranges, std::ranges::less{}, view);
                auto byRef = make();
                ExpectSortedAsStable(byRef, std::less<std::string>{}, ref);
                auto byRefDown = make();
                ExpectSortedAsStable(byRefDown, std::ranges::greater{}, ref);
                auto copies = make();
                ExpectSortedAsStable(copies, std::less<>{}, copy);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Keys of at most 4 bytes travel in 8-byte entries with where their node is,
// as an offset from the first node: projected ones of 1, 2 and 4 bytes (with
// padding between key and offset, and many ties), and plain numbers without a
// projection (covered above for int32, here a float).

TEST(RelinkSort, SmallKeysKeptBesideTheirNodesOnEveryShape) {
    const auto byInt32 = [](const Record& r) { return static_cast<int32_t>(r.key); };
    const auto byInt16 = [](const Record& r) { return static_cast<int16_t>(r.key / 3); };
    const auto byChar = [](const Record& r) { return static_cast<signed char>(r.key % 100); };
    for (const tessik::ShapeInfo& shape : tessik::AllShapes()) {
        const std::vector<int32_t> values = MakeValues(shape.shape, 3000, kSeed, kRange);
        for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
            SCOPED_TRACE(::testing::Message() << shape.name << (layout == Layout::kOrdered ? " ordered" : " scattered"));
            auto a = MakeList<RecordType>(values, layout);
            ExpectSortedAsStable(a, std::less<>{}, byInt32);
            auto b = MakeList<RecordType>(values, layout);
            ExpectSortedAsStable(b, std::greater<>{}, byInt16);
            auto c = MakeList<RecordType>(values, layout);
            ExpectSortedAsStable(c, std::less<>{}, byChar);
            std::list<float> floats;
            for (int32_t v : values) floats.push_back(static_cast<float>(v) / 8.0f);
            ExpectSortedAsStable(floats, std::greater<>{});
        }
    }
}

// An enumeration of a program's own may order itself against its values:
// std::less then calls that, and no digits of the values give its order.
enum class Grade : int8_t { kLow = -100, kHigh = 100 };
constexpr bool operator<(Grade a, Grade b) { return static_cast<int8_t>(a) > static_cast<int8_t>(b); }

// Integer keys ordered by std::less or std::greater (in any of their forms)
// are sorted by their digits in a part with many runs, or, where they span
// at most 2048 values, spliced into place by key: keys of each width and
// sign, from four values to all 64 bits, in both entry layouts (the key with
// an offset, or with the iterator). Enough values for a part of that size,
// and one merged after it.
TEST(RelinkSort, IntegerKeysSortedByDigitsInTheOrderOfStableSort) {
    const auto wide = [](const Record& r) {  // every bit, either sign
        return static_cast<int64_t>(static_cast<uint64_t>(r.key) * 0x9E3779B97F4A7C15u);
    };
    const auto unsignedWide = [](const Record& r) { return static_cast<uint64_t>(r.key) * 0x9E3779B97F4A7C15u; };
    const auto small = [](const Record& r) { return static_cast<int16_t>(r.key % 600 - 300); };
    const auto byte = [](const Record& r) { return static_cast<unsigned char>(r.key); };
    const auto grade = [](const Record& r) { return static_cast<Grade>(r.key % 200 - 100); };
    for (const tessik::ShapeInfo& shape : tessik::AllShapes()) {
        for (uint32_t range : {4u, 1000u, 1u << 30}) {
            const std::vector<int32_t> values = MakeValues(shape.shape, 40000, kSeed, range);
            for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
                SCOPED_TRACE(::testing::Message() << shape.name << " range " << range
                                                  << (layout == Layout::kOrdered ? " ordered" : " scattered"));
                auto ints = MakeList<IntType>(values, layout);
                ExpectSortedAsStable(ints, std::less<>{});
                auto intsDown = MakeList<IntType>(values, layout);
                ExpectSortedAsStable(intsDown, std::ranges::greater{});
                auto a = MakeList<RecordType>(values, layout);
                ExpectSortedAsStable(a, std::less<>{}, &Record::key);
                auto b = MakeList<RecordType>(values, layout);
                ExpectSortedAsStable(b, std::greater<int64_t>{}, wide);
                auto c = MakeList<RecordType>(values, layout);
                ExpectSortedAsStable(c, std::ranges::less{}, unsignedWide);
                auto d = MakeList<RecordType>(values, layout);
                ExpectSortedAsStable(d, std::less<int16_t>{}, small);
                auto e = MakeList<RecordType>(values, layout);
                ExpectSortedAsStable(e, std::greater<>{}, byte);
                auto f = MakeList<RecordType>(values, layout);
                ExpectSortedAsStable(f, std::less<>{}, grade);
            }
        }
    }
}

// A named way to make the i-th value of a list from i and a random number.
struct ValueCase {
    const char* name;
    int32_t (*value)(int32_t i, uint32_t r);
};

std::vector<int32_t> ValuesOf(const ValueCase& c, int32_t n) {
    std::vector<int32_t> values(static_cast<std::size_t>(n));
    std::mt19937 random(kSeed);
    for (int32_t i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = c.value(i, random());
    return values;
}

// Keys spanning at most 2048 values are spliced into place one by one,
// each behind the last node with a key not after its own, found through a
// bitmap of the keys seen in words of 64: spans at that limit and one past
// it, keys only at the ends of the span or a word apart (the search for
// the nearest key below crosses empty words), keys first seen from the top
// down (each new key goes first), either sign, both orders.
TEST(RelinkSort, FewDistinctKeysSplicedInTheOrderOfStableSort) {
    constexpr int32_t kN = 20000;
    const ValueCase kCases[] = {
        {"2048 values", [](int32_t, uint32_t r) { return static_cast<int32_t>(r % 2048); }},
        {"2049 values", [](int32_t, uint32_t r) { return static_cast<int32_t>(r % 2049); }},
        {"the span's ends", [](int32_t, uint32_t r) { return r % 2 == 0 ? -1000 : 1047; }},
        {"a word apart", [](int32_t, uint32_t r) { return static_cast<int32_t>(r % 32 * 64 + r % 3); }},
        {"first seen from the top", [](int32_t i, uint32_t r) {
             return i < 2048 ? 2047 - i : static_cast<int32_t>(r % 2048);
         }},
        {"either sign", [](int32_t, uint32_t r) { return static_cast<int32_t>(r % 301) - 150; }},
        {"a sawtooth, falling", [](int32_t i, uint32_t) { return 999 - i % 1000; }},
    };
    for (const ValueCase& c : kCases) {
        const std::vector<int32_t> values = ValuesOf(c, kN);
        for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
            SCOPED_TRACE(::testing::Message() << c.name << (layout == Layout::kOrdered ? " ordered" : " scattered"));
            auto up = MakeList<IntType>(values, layout);
            ExpectSortedAsStable(up, std::less<>{});
            auto down = MakeList<IntType>(values, layout);
            ExpectSortedAsStable(down, std::greater<>{});
            auto records = MakeList<RecordType>(values, layout);
            ExpectSortedAsStable(records, std::ranges::less{}, &Record::key);
        }
    }
}

struct DoubleType {
    using T = double;
    static T Make(int32_t v) { return v / 4.0; }
};

struct PairType {  // kept beside its node as a key, without a projection
    using T = std::pair<int32_t, int32_t>;
    static T Make(int32_t v) { return {v >> 1, v & 1}; }
};

// At most eight distinct keys of any kind are gathered in order, and each
// node spliced behind the last one with a key not after its own, found
// among them by binary search: eight keys and nine (sorted as the rest), a
// new least key and a new greatest one late, keys in a few long runs
// (merged instead), two keys; lengths from the short path's edge to
// several parts; numbers under std::less and under a lambda (no digits),
// doubles, std::pair elements and a projected pair.
TEST(RelinkSort, FewDistinctKeysOfAnyTypeFoundAmongThemInTheOrderOfStableSort) {
    const ValueCase kCases[] = {
        {"4 values", [](int32_t, uint32_t r) { return static_cast<int32_t>(r % 4); }},
        {"8 values", [](int32_t, uint32_t r) { return static_cast<int32_t>(r % 8) * 1000 - 3000; }},
        {"9 values", [](int32_t, uint32_t r) { return static_cast<int32_t>(r % 9); }},
        {"a least and a greatest key late", [](int32_t i, uint32_t r) {
             return i == 33 ? -100 : i == 40 ? 100 : static_cast<int32_t>(r % 5);
         }},
        {"a few long runs", [](int32_t i, uint32_t) { return i / 200 % 4; }},
        {"two values", [](int32_t i, uint32_t r) { return static_cast<int32_t>((r ^ static_cast<uint32_t>(i)) % 2); }},
    };
    const auto above = [](int32_t a, int32_t b) { return a > b; };
    const auto pairKey = [](const Record& r) { return std::pair<int64_t, int64_t>{r.key % 2, r.key}; };
    for (const ValueCase& c : kCases)
        for (const int32_t n : {33, 100, 1000, 2049, 20000}) {
            const std::vector<int32_t> values = ValuesOf(c, n);
            for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
                SCOPED_TRACE(::testing::Message() << c.name << " n=" << n
                                                  << (layout == Layout::kOrdered ? " ordered" : " scattered"));
                auto ints = MakeList<IntType>(values, layout);
                ExpectSortedAsStable(ints, std::less<>{});
                auto byLambda = MakeList<IntType>(values, layout);
                ExpectSortedAsStable(byLambda, above);
                auto doubles = MakeList<DoubleType>(values, layout);
                ExpectSortedAsStable(doubles, [](double a, double b) { return a < b; });
                auto pairs = MakeList<PairType>(values, layout);
                ExpectSortedAsStable(pairs, std::greater<>{});
                auto records = MakeList<RecordType>(values, layout);
                ExpectSortedAsStable(records, std::less<>{}, pairKey);
            }
        }
}

// Place i of a pattern repeated every 40 places, 20 keys apart, rising by
// fives after it.
int32_t Repeated(int32_t i, std::initializer_list<int32_t> pattern) {
    const auto at = static_cast<std::size_t>(i % 40);
    const int32_t v = at < pattern.size() ? pattern.begin()[at] : 14 + static_cast<int32_t>(at - pattern.size()) / 5;
    return i / 40 * 20 + v;
}

// Input in order but for a few entries out of place: those are taken out
// (the last few kept lifted, where they stand too high, or the entry
// dropped), sorted apart and put back, lifted ones before the kept ones of
// their key and dropped ones after. Keys repeat (the background is i / 3),
// so that entries taken out tie with kept ones on either side; some cases
// take out too many and stop, early or late, in the middle of a kept run
// or of lifts, after which what was sorted so far is merged with the rest.
// Two entries out of place side by side, the second below the first and
// the one after both above them: the pass lifts the first rather than
// dropping the second, whose drop (far above the rest) would bar every
// lift after it, so that each later entry out of place took the entries
// after it out, and the pass stopped. In the order of stable sort, and with
// the comparisons of one pass and a few (not of merging the runs).
TEST(RelinkSort, DropMergeGoesOnPastTwoEntriesOutOfPlaceSideBySide) {
    const int32_t n = 200000;
    for (int32_t at : {1000, 50001}) {
        std::vector<int32_t> v(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i / 2 + (i % 100 == 50 ? 40000 : 0);
        v[static_cast<std::size_t>(at)] = n + 2;
        v[static_cast<std::size_t>(at + 1)] = n + 1;
        v[static_cast<std::size_t>(at + 2)] = n + 3;
        std::list<std::pair<int32_t, int32_t>> list;
        for (int32_t i = 0; i < n; ++i) list.emplace_back(v[static_cast<std::size_t>(i)], i);
        std::vector<std::pair<int32_t, int32_t>> want(list.begin(), list.end());
        std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t calls = 0;
        tessik::sort(list, [&](int32_t a, int32_t b) { return ++calls, a < b; }, &std::pair<int32_t, int32_t>::first);
        EXPECT_TRUE(std::equal(list.begin(), list.end(), want.begin(), want.end())) << at;
        EXPECT_LT(calls, static_cast<std::size_t>(n) * 13 / 10) << at;  // stopping cost 1.43 n
    }
}

// Both orders (the values negated for the descending one).
TEST(RelinkSort, FewEntriesOutOfPlaceTakenOutAndPutBackInTheOrderOfStableSort) {
    constexpr int32_t kN = 20000;
    const ValueCase kCases[] = {
        // 1 to 5 in a row too high or too low by 100 keys, every 200 places.
        {"too high, 1 to 5 in a row", [](int32_t i, uint32_t) { return i % 200 <= i / 200 % 5 ? i / 3 + 100 : i / 3; }},
        {"too low, 1 to 5 in a row", [](int32_t i, uint32_t) { return i % 200 <= i / 200 % 5 ? i / 3 - 100 : i / 3; }},
        // 5 kept, 5 dropped; 6 lifts 10 11 12, which then come again.
        {"a lift after a drop, the lifted keys again",
         [](int32_t i, uint32_t) { return Repeated(i, {1, 2, 5, 10, 11, 5, 12, 6, 7, 10, 11, 12, 13}); }},
        // 5 dropped; 3 would lift 10 11 12, but then a later 5 would be
        // kept ahead of the dropped one: 3 is dropped too.
        {"no lift by an entry below one dropped",
         [](int32_t i, uint32_t) { return Repeated(i, {1, 2, 10, 11, 5, 12, 3, 4, 5, 13}); }},
        {"1 % at random", [](int32_t i, uint32_t r) { return r % 100 == 0 ? static_cast<int32_t>(r / 100 % 7000) : i / 3; }},
        {"4 % at random: stops late, or not", [](int32_t i, uint32_t r) {
             return r % 25 == 0 ? static_cast<int32_t>(r / 100 % 7000) : i / 3;
         }},
        {"in order, then at random from three quarters on", [](int32_t i, uint32_t r) {
             return i < 15000 ? i / 3 : static_cast<int32_t>(r % 7000);
         }},
        {"in order, then ever more out of place", [](int32_t i, uint32_t r) {
             return r % static_cast<uint32_t>(kN) < static_cast<uint32_t>(i) / 8 ? static_cast<int32_t>(r % 7000) : i / 3;
         }},
    };
    for (const ValueCase& c : kCases) {
        const std::vector<int32_t> values = ValuesOf(c, kN);
        std::vector<int32_t> negated(values.size());
        std::transform(values.begin(), values.end(), negated.begin(), std::negate<>{});
        for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
            SCOPED_TRACE(::testing::Message() << c.name << (layout == Layout::kOrdered ? " ordered" : " scattered"));
            auto ints = MakeList<IntType>(values, layout);  // the key beside its node's offset
            ExpectSortedAsStable(ints, std::less<>{});
            auto intsDown = MakeList<IntType>(negated, layout);
            ExpectSortedAsStable(intsDown, std::greater<>{});
            auto records = MakeList<RecordType>(values, layout);  // compared in the nodes
            ExpectSortedAsStable(records, Less{});
            auto keyed = MakeList<RecordType>(values, layout);  // the key beside the iterator
            ExpectSortedAsStable(keyed, std::less<>{}, &Record::key);
            auto keyedDown = MakeList<RecordType>(negated, layout);
            ExpectSortedAsStable(keyedDown, std::greater<>{}, &Record::key);
        }
    }
}

// Where a node lies is kept as a signed 32-bit count of 8 bytes from the
// first node: the offsets at the ends of that range, just past them, not a
// multiple of 8, and a first node near either end of the address space.
TEST(RelinkSort, NodeOffsetsFitExactlyWithinTheirRange) {
    struct FakeIterator {  // as plain as std::list's, its bytes chosen here
        std::uint64_t bits;
        int32_t operator*() const { return 7; }
    };
    constexpr int64_t kFar = int64_t{1} << 34;  // 2^31 units of 8 bytes
    const struct {
        int64_t offset;
        bool fits;
    } kCases[] = {{0, true},         {8, true},      {-8, true},          {4, false},
                  {kFar - 8, true},  {kFar, false},  {-kFar, true},       {-kFar - 8, false},
                  {2 * kFar, false}, {-2 * kFar, false}};
    std::less<> comp;
    std::identity proj;
    using packed = detail::packed_entries<FakeIterator, int32_t, std::less<>, std::identity>;
    for (const std::uint64_t first : {std::uint64_t{0x7f0000001000}, std::uint64_t{16}, ~std::uint64_t{15}})
        for (const auto& c : kCases) {
            SCOPED_TRACE(::testing::Message() << "first " << first << ", offset " << c.offset);
            packed entries{comp, proj, first};
            const std::uint64_t at = first + static_cast<std::uint64_t>(c.offset);
            const auto e = entries.make(FakeIterator{at});
            EXPECT_EQ(entries.fits(), c.fits);
            if (c.fits) {
                EXPECT_EQ(entries.node(e).bits, at);
            }
        }
}

template <class T>
using FarAllocator = ArenaAllocator<T, FarArena>;

TEST(RelinkSort, NodesFarApartAreSortedWithATableOfNodes) {
    FarArena arena;
    if (!arena.ready()) GTEST_SKIP() << "20 GiB of address space could not be reserved";
    FarArena::current = &arena;
    using L = std::list<int32_t, FarAllocator<int32_t>>;
    for (const tessik::ShapeInfo& shape : tessik::AllShapes()) {
        // Long enough for the fill to notice the misfits before it is done
        // (and, with this seed, a scattered list of it starts in the upper
        // window).
        constexpr std::size_t kN = 3001;
        const std::vector<int32_t> values = MakeValues(shape.shape, kN, kSeed, kRange);
        for (Layout layout : {Layout::kOrdered, Layout::kScattered}) {
            SCOPED_TRACE(::testing::Message() << shape.name << (layout == Layout::kOrdered ? " ordered" : " scattered"));
            auto list = MakeList<IntType, L>(values, layout);
            const auto at = Addresses(list);
            const auto [lo, hi] = std::minmax_element(at.begin(), at.end());
            const auto bits = [](const int32_t* p) { return reinterpret_cast<std::uintptr_t>(p); };
            ASSERT_GT(bits(*hi) - bits(*lo), std::uintptr_t{16} << 30);
            // In order the first node is in the lower window; scattered (with
            // this seed) in the upper one: nodes far on either side of it.
            EXPECT_EQ(bits(at.front()) > bits(*lo) + (std::uintptr_t{16} << 30), layout == Layout::kScattered);
            ExpectSortedAsStable(list, Less{});
            // The entries that did not fit are filled again beside a table of
            // the nodes: 8 bytes an element more, asked for once.
            auto again = MakeList<IntType, L>(values, layout);
            gBytes = 0;
            tessik::sort(again, Less{});
            EXPECT_EQ(gBytes, std::is_sorted(values.begin(), values.end()) ? 0 : 2 * kN * sizeof(void*));
        }
    }
    FarArena::current = nullptr;
}

// ---------------------------------------------------------------------------
// Other lists: libstdc++'s checked list catches any use of an iterator that
// is not valid, or of end() as an element.

#if TESSIK_HAVE_CHECKED_LIST
TEST(RelinkSort, CheckedListOfEveryShape) {
    using L = __gnu_debug::list<int32_t>;
    static_assert(splice_list<L>);
    for (const tessik::ShapeInfo& shape : tessik::AllShapes()) {
        SCOPED_TRACE(shape.name);
        auto list = MakeList<IntType, L>(MakeValues(shape.shape, 2000, kSeed, kRange), Layout::kScattered);
        ExpectSortedAsStable(list, Less{});
        auto keyed = MakeList<IntType, L>(MakeValues(shape.shape, 2000, kSeed, kRange), Layout::kOrdered);
        ExpectSortedAsStable(keyed, Greater{}, IntType::kProj);
        auto strings = MakeList<StringType, __gnu_debug::list<std::string>>(MakeValues(shape.shape, 2000, kSeed, kRange),
                                                                          Layout::kScattered);
        ExpectSortedAsStable(strings, Less{}, StringType::kCopyingProj);
    }
    // Integer keys kept beside the (checked) iterators under std::less and
    // std::greater, enough of them to be sorted by their digits, or spliced
    // into place where they span few values.
    for (uint32_t range : {1000u, 1u << 30}) {
        SCOPED_TRACE(::testing::Message() << "range " << range);
        const std::vector<int32_t> values = MakeValues(tessik::Shape::Random, 20000, kSeed, range);
        auto up = MakeList<IntType, L>(values, Layout::kScattered);
        ExpectSortedAsStable(up, std::less<>{}, IntType::kProj);
        auto down = MakeList<IntType, L>(values, Layout::kOrdered);
        ExpectSortedAsStable(down, std::greater<>{}, IntType::kProj);
    }
}
#endif

static_assert(decltype(tessik::sort)::is_stable);

}  // namespace
}  // namespace tessik
