// Every sort of the library under comparators that are not strict weak
// orders (NaN under <, random answers, <=, a cycle, one that turns around
// midway), one that throws, a refused buffer, and nodes far apart: the order
// is then unspecified, but every element must stay in the list exactly once,
// the links sound both ways, comp must only see values that are in the list,
// and the comparisons stay within O(n log n) whatever the answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <forward_list>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <tessik/forward_merge_sort.h>
#include <tessik/merge.h>
#include <tessik/parallel_sort.h>
#include <tessik/partial_sort.h>
#include <tessik/pool_sort.h>
#include <tessik/ring_list.h>
#include <tessik/sort.h>
#include <tessik/tessik_sort.h>
#include "far_arena.h"
#include "ring_links.h"
#include "shapes/Shapes.h"

// ---------------------------------------------------------------------------
// The sorts' buffers are taken with new (std::nothrow): refused on request.

namespace {
std::atomic<bool> gRefuse{false};
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gRefuse && size >= 1024) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (gRefuse && size >= 1024) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    if (gRefuse && size >= 1024) return nullptr;
    try {
        return ::operator new(size, align);
    } catch (...) {
        return nullptr;
    }
}

namespace tessik {
namespace {

constexpr uint32_t kSeed = 20270104u;

// How a comparator answers.
enum class Answer {
    kLess,        // a < b: an order (NaN among doubles breaks it)
    kLessEqual,   // a <= b
    kRandom,      // a coin toss
    kCyclic,      // rock, paper, scissors on the value mod 3
    kTurns,       // a < b for the first n calls, then b < a
    kThrows,      // a < b, and a throw at the k-th call
};

const char* Name(Answer a) {
    switch (a) {
        case Answer::kLess: return "less";
        case Answer::kLessEqual: return "less-equal";
        case Answer::kRandom: return "random";
        case Answer::kCyclic: return "cyclic";
        case Answer::kTurns: return "turns";
        case Answer::kThrows: return "throws";
    }
    return "?";
}

struct Thrown {};

// What every call of a comparator shares: its count, and the values it may
// be given (bit patterns, sorted: NaN equals itself there). Called from
// several threads at once by the threaded sort: one call at a time.
struct Judge {
    std::mutex one;
    Answer answer = Answer::kLess;
    std::size_t n = 0;
    uint64_t calls = 0;
    uint64_t throwAt = 0;
    uint64_t strangers = 0;  // calls with a value that is in no node
    std::vector<uint64_t> known;
    std::mt19937_64 coin{kSeed};

    template <class T>
    static uint64_t Bits(T v) {
        if constexpr (sizeof(T) == 8) return std::bit_cast<uint64_t>(v);
        else return std::bit_cast<uint32_t>(v);
    }
    template <class T>
    void See(T v) {
        if (!std::binary_search(known.begin(), known.end(), Bits(v))) ++strangers;
    }
    template <class T>
    bool Before(T a, T b) {
        const std::lock_guard<std::mutex> hold(one);
        ++calls;
        See(a);
        See(b);
        switch (answer) {
            case Answer::kLess: return a < b;
            case Answer::kLessEqual: return a <= b;
            case Answer::kRandom: return (coin() & 1) != 0;
            case Answer::kCyclic: {
                const auto m = [](T v) { return ((static_cast<int64_t>(v) % 3) + 3) % 3; };
                return (m(b) - m(a) + 3) % 3 == 1;
            }
            case Answer::kTurns: return calls <= n ? a < b : b < a;
            case Answer::kThrows:
                if (calls == throwAt) throw Thrown{};
                return a < b;
        }
        return false;
    }
};

struct Comp {
    Judge* judge;
    template <class T>
    bool operator()(const T& a, const T& b) const {
        return judge->Before(a, b);
    }
};

// Most comparisons any of the sorts may make on n elements, whatever the
// answers: merge sorts with galloping stay within a small multiple of
// n log2 n. The Tessik rule is not O(n log n) even for an order (runs of
// shrinking lengths cost it about (2n)^1.5 / 6), so its sorts get that too.
uint64_t MostComparisons(std::size_t n, bool tessikRule) {
    const double d = static_cast<double>(n);
    const double log = std::log2(d + 1);
    double most = 4 * d * log + 16 * d + 16;
    if (tessikRule) most += std::pow(2 * d, 1.5) / 3;
    return static_cast<uint64_t>(most);
}

template <class L>
std::vector<const typename L::value_type*> Addresses(const L& list) {
    std::vector<const typename L::value_type*> v;
    for (const auto& x : list) v.push_back(&x);
    return v;
}

// Every node of `before` once, each still holding its value, links sound
// both ways, size() right.
template <class L, class T>
::testing::AssertionResult Intact(const L& list, std::vector<const T*> before, const std::vector<uint64_t>& bits) {
    auto forward = Addresses(list);
    std::vector<const T*> backward;
    for (auto it = list.rbegin(); it != list.rend(); ++it) backward.push_back(&*it);
    std::reverse(backward.begin(), backward.end());
    if (forward != backward) return ::testing::AssertionFailure() << "links disagree";
    if (forward.size() != list.size())
        return ::testing::AssertionFailure() << forward.size() << " nodes, size() " << list.size();
    std::vector<std::pair<const T*, uint64_t>> had, has;
    for (std::size_t i = 0; i < before.size(); ++i) had.emplace_back(before[i], bits[i]);
    for (const T* p : forward) has.emplace_back(p, Judge::Bits(*p));
    std::sort(had.begin(), had.end());
    std::sort(has.begin(), has.end());
    if (had != has) return ::testing::AssertionFailure() << "elements lost, doubled or changed";
    return ::testing::AssertionSuccess();
}

enum class Sorter { kSort, kSortProjected, kParallelSort, kPowerSort, kTessikSort, kStableTessikSort };

const char* Name(Sorter s) {
    switch (s) {
        case Sorter::kSort: return "sort";
        case Sorter::kSortProjected: return "sort with projection";
        case Sorter::kParallelSort: return "sort on three threads";
        case Sorter::kPowerSort: return "power_sort";
        case Sorter::kTessikSort: return "tessik_sort";
        case Sorter::kStableTessikSort: return "stable_tessik_sort";
    }
    return "?";
}

constexpr Sorter kSorters[] = {Sorter::kSort,      Sorter::kSortProjected, Sorter::kParallelSort,
                               Sorter::kPowerSort, Sorter::kTessikSort,    Sorter::kStableTessikSort};

template <class L>
void Run(Sorter s, L& list, Comp comp) {
    using T = typename L::value_type;
    switch (s) {
        case Sorter::kSort: tessik::sort(list, comp); break;
        // The key a copy of the element: kept in the array beside its node.
        case Sorter::kSortProjected: tessik::sort(list, comp, [](const T& v) { return v; }); break;
        // Every length on threads, the stretches uneven.
        case Sorter::kParallelSort: tessik::sort(tessik::threads(3, 0), list, comp); break;
        case Sorter::kPowerSort: tessik::power_sort(list, comp); break;
        case Sorter::kTessikSort: tessik::tessik_sort(list, comp); break;
        case Sorter::kStableTessikSort: tessik::stable_tessik_sort(list, comp); break;
    }
}

// The values in list order; scattered: the nodes allocated in a random
// order, then linked in list order.
template <class L, class T>
L MakeList(const std::vector<T>& values, bool scattered) {
    L list;
    if (!scattered) {
        for (T v : values) list.push_back(v);
        return list;
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(kSeed));
    std::vector<typename L::iterator> at(values.size());
    for (std::size_t i : order) at[i] = list.insert(list.end(), values[i]);
    for (auto it : at) list.splice(list.end(), list, it);
    return list;
}

// Sorts the values with `sorter` under `answer` and checks what must hold
// whatever comp answers.
template <class L, class T = typename L::value_type>
void ExpectSound(Sorter sorter, Answer answer, const std::vector<T>& values, bool scattered) {
    SCOPED_TRACE(::testing::Message() << Name(sorter) << ", " << Name(answer) << ", n " << values.size()
                                      << (scattered ? ", scattered" : ", in memory order"));
    L list = MakeList<L>(values, scattered);
    const auto before = Addresses(list);
    std::vector<uint64_t> bits;
    for (const T* p : before) bits.push_back(Judge::Bits(*p));
    Judge judge;
    judge.answer = answer;
    judge.n = values.size();
    judge.throwAt = values.size() / 2 + 1;
    judge.known = bits;
    std::sort(judge.known.begin(), judge.known.end());
    try {
        Run(sorter, list, Comp{&judge});
    } catch (const Thrown&) {
        EXPECT_EQ(answer, Answer::kThrows);
    }
    EXPECT_TRUE(Intact(list, before, bits));
    EXPECT_EQ(judge.strangers, 0u) << "comp was given values that are in no node";
    const bool tessikRule = sorter == Sorter::kTessikSort || sorter == Sorter::kStableTessikSort;
    EXPECT_LE(judge.calls, MostComparisons(values.size(), tessikRule));
    if (answer == Answer::kLess) {
        std::vector<T> sorted;
        for (const T& v : list) sorted.push_back(v);
        if constexpr (std::is_floating_point_v<T>) {
            if (std::none_of(values.begin(), values.end(), [](T v) { return std::isnan(v); })) {
                EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
            }
        } else {
            EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
        }
    }
}

constexpr Answer kAnswers[] = {Answer::kLess,   Answer::kLessEqual, Answer::kRandom,
                               Answer::kCyclic, Answer::kTurns,     Answer::kThrows};

// Every size up to a few hundred that crosses a boundary of the sorts'
// parts, and a few large ones: past where drop-merge (parts of 1,024), the
// splice by key (lists of 8,192) and digits (parts of 16,384) start.
std::vector<std::size_t> Sizes(bool large) {
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 80; ++n) sizes.push_back(n);
    for (std::size_t n : {95, 96, 97, 127, 128, 129, 200, 255, 256, 257, 300, 500}) sizes.push_back(n);
    if (large)
        for (std::size_t n : {1025, 3001, 9000, 30000}) sizes.push_back(n);
    return sizes;
}

template <class T>
std::vector<T> Values(Shape shape, std::size_t n, bool nan) {
    // A small range, so that values tie.
    const std::vector<int32_t> ints = MakeValues(shape, static_cast<int32_t>(n), kSeed, 97);
    std::vector<T> v(ints.begin(), ints.end());
    if (nan)
        for (std::size_t i = 3; i < v.size(); i += 7) v[i] = std::numeric_limits<T>::quiet_NaN();
    return v;
}

// Every shape, size, comparator, sort and layout for one element type (the
// larger sizes in memory order, and not for tessik_sort, whose rule is
// quadratic-ish on some of them).
template <class T>
void ExpectSoundEverywhere(bool nan) {
    for (const ShapeInfo& shape : AllShapes())
        for (std::size_t n : Sizes(true))
            for (Answer answer : kAnswers)
                for (Sorter sorter : kSorters)
                    for (bool scattered : {false, true}) {
                        if (n > 500 && (scattered || sorter == Sorter::kTessikSort)) continue;
                        SCOPED_TRACE(shape.name);
                        ExpectSound<std::list<T>>(sorter, answer, Values<T>(shape.shape, n, nan), scattered);
                    }
}

// int32 elements: kept in the array as keys beside 32-bit node offsets;
// projected, the same.
TEST(Soundness, Int32UnderEveryComparatorAndShape) { ExpectSoundEverywhere<int32_t>(false); }

// doubles: compared in their nodes; projected, kept as keys beside the
// iterators. NaN among them under <, as in the other comparators.
TEST(Soundness, DoublesWithNaNUnderEveryComparatorAndShape) { ExpectSoundEverywhere<double>(true); }

// 64 values holding NaN under std::less<double>: the smallest list whose
// merges once ran past their runs.
TEST(Soundness, NaNAmongSixtyFourDoublesUnderStdLess) {
    for (bool scattered : {false, true}) {
        std::vector<double> values = Values<double>(Shape::Random, 64, true);
        std::list<double> list = MakeList<std::list<double>>(values, scattered);
        const auto before = Addresses(list);
        std::vector<uint64_t> bits;
        for (const double* p : before) bits.push_back(Judge::Bits(*p));
        tessik::sort(list, std::less<double>{});
        EXPECT_TRUE(Intact(list, before, bits));
        std::list<double> again = MakeList<std::list<double>>(values, scattered);
        tessik::sort(again, std::less<double>{}, [](double d) { return d; });
        EXPECT_EQ(again.size(), values.size());
    }
}

// Where the buffer is refused, every sort runs in place: sound there too.
TEST(Soundness, RefusedBufferUnderEveryComparator) {
    gRefuse = true;
    for (std::size_t n : {64, 300, 3001, 40000})
        for (Answer answer : kAnswers)
            for (Sorter sorter : kSorters)
                ExpectSound<std::list<double>>(sorter, answer, Values<double>(Shape::Random, n, true), true);
    gRefuse = false;
}

// Nodes in two windows 20 GiB apart, taken in turn: too far for 32-bit
// offsets from the first, and far apart at every step, so that a check for
// descent goes on in the array. Strictly descending above all.
TEST(Soundness, NodesFarApartUnderEveryComparator) {
    FarArena arena;
    if (!arena.ready()) GTEST_SKIP() << "20 GiB of address space could not be reserved";
    FarArena::current = &arena;
    using L = std::list<int32_t, ArenaAllocator<int32_t, FarArena>>;
    for (const std::size_t n : {300, 3001, 9000}) {
        std::vector<int32_t> down(n);
        std::iota(down.rbegin(), down.rend(), 1000);
        const std::vector<int32_t> random = Values<int32_t>(Shape::Random, n, false);
        for (Answer answer : kAnswers)
            for (Sorter sorter : kSorters)
                for (const std::vector<int32_t>* values : {&std::as_const(down), &random}) {
                    arena.Reset();
                    ExpectSound<L>(sorter, answer, *values, false);
                }
    }
    FarArena::current = nullptr;
}

// proj is called at most about 2.5 times an element where its key is kept
// in the array: once a node as the input is checked for order, once as the
// array is filled, and again for at most half of them, read back after a
// merge used them as its buffer.
TEST(Soundness, ProjectionCallsWithinTheirBound) {
    constexpr std::size_t kN = 200000;
    std::vector<int32_t> middle(kN);
    std::iota(middle.begin(), middle.end(), 0);
    std::swap(middle[kN / 2 - 1], middle[kN / 2]);
    const std::vector<int32_t> random = Values<int32_t>(Shape::Random, kN, false);
    const std::vector<int32_t> nearly = Values<int32_t>(Shape::NearlySorted, kN, false);
    for (const std::vector<int32_t>* values : {&std::as_const(middle), &random, &nearly})
        for (bool scattered : {false, true}) {
            auto list = MakeList<std::list<int32_t>>(*values, scattered);
            uint64_t calls = 0;
            tessik::sort(list, std::less<>{}, [&](int32_t v) {
                ++calls;
                return static_cast<int64_t>(v);
            });
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
            EXPECT_LE(calls, kN * 5 / 2) << calls / static_cast<double>(kN) << " calls an element";
        }
}

}  // namespace
}  // namespace tessik

// ---------------------------------------------------------------------------
// The other lists and entry points under the same comparators: singly
// linked lists (the relinking sort, projected or not, and the in-place
// one), a list_head ring (and with its pool), a merge of two lists, the k
// smallest to the front, and a sub-range. Each must keep every element once (in one of the
// two lists, for a merge), give comp only values in the nodes, and stay
// within the same bound on comparisons.

namespace tessik {
namespace {

enum class Entry {
    kForwardSort,
    kForwardSortProjected,
    kForwardMergeSort,
    kRingSort,
    kRingPoolSort,
    kMerge,
    kPartialSort,
    kSubRange
};

const char* Name(Entry e) {
    switch (e) {
        case Entry::kForwardSort: return "sort of a forward_list";
        case Entry::kForwardSortProjected: return "sort of a forward_list with projection";
        case Entry::kForwardMergeSort: return "forward_merge_sort";
        case Entry::kRingSort: return "sort of a list_head ring";
        case Entry::kRingPoolSort: return "sort of a list_head ring with its pool";
        case Entry::kMerge: return "merge";
        case Entry::kPartialSort: return "partial_sort";
        case Entry::kSubRange: return "sort of a sub-range";
    }
    return "?";
}

struct RingNode {
    RingNode* next = nullptr;
    RingNode* prev = nullptr;
    int32_t value = 0;
};

// The nodes each list holds, with their values, in list order.
template <class L>
std::vector<std::pair<const int32_t*, uint64_t>> Held(const L& list, std::size_t most) {
    std::vector<std::pair<const int32_t*, uint64_t>> v;
    for (auto it = list.begin(); it != list.end() && v.size() <= most; ++it) v.emplace_back(&*it, Judge::Bits(*it));
    return v;
}

void ExpectEntrySound(Entry entry, Answer answer, const std::vector<int32_t>& values) {
    SCOPED_TRACE(::testing::Message() << Name(entry) << ", " << Name(answer) << ", n " << values.size());
    const std::size_t n = values.size();
    Judge judge;
    judge.answer = answer;
    judge.n = n;
    judge.throwAt = n / 2 + 1;
    for (int32_t v : values) judge.known.push_back(Judge::Bits(v));
    std::sort(judge.known.begin(), judge.known.end());
    const Comp comp{&judge};
    const auto key = [](const int32_t& v) { return v; };
    std::vector<std::pair<const int32_t*, uint64_t>> had, has;
    bool ordered = false;  // whether the list holds them all in order under kLess
    try {
        switch (entry) {
            case Entry::kForwardSort:
            case Entry::kForwardSortProjected:
            case Entry::kForwardMergeSort: {
                std::forward_list<int32_t> list(values.begin(), values.end());
                had = Held(list, n);
                try {
                    if (entry == Entry::kForwardSort) tessik::sort(list, comp);
                    else if (entry == Entry::kForwardSortProjected) tessik::sort(list, comp, key);
                    else tessik::forward_merge_sort(list, comp);
                } catch (const Thrown&) {
                    has = Held(list, n + 1);
                    throw;
                }
                has = Held(list, n + 1);
                ordered = std::is_sorted(list.begin(), list.end());
                break;
            }
            case Entry::kRingSort:
            case Entry::kRingPoolSort: {
                std::vector<RingNode> nodes(n);
                RingNode head;
                test::MakeEmptyRing(head);
                for (std::size_t i = 0; i < n; ++i) {
                    // With the pool, out of memory order, so that its walks meet
                    // (7919 is prime: a permutation of the places).
                    RingNode& at = entry == Entry::kRingPoolSort ? nodes[(i * 7919) % n] : nodes[i];
                    at.value = values[i];
                    test::AppendToRing(head, at);
                }
                tessik::ring_list<RingNode> ring(head);
                const auto collect = [&] {
                    std::vector<std::pair<const int32_t*, uint64_t>> v;
                    std::size_t k = 0;
                    for (const RingNode* p = head.next; p != &head && k <= n; p = p->next, ++k) {
                        EXPECT_EQ(p->next->prev, p) << "links disagree";
                        v.emplace_back(&p->value, Judge::Bits(p->value));
                    }
                    return v;
                };
                had = collect();
                try {
                    if (entry == Entry::kRingSort) tessik::sort(ring, comp, &RingNode::value);
                    else tessik::sort(ring, tessik::pool(nodes.data(), n), comp, &RingNode::value);
                } catch (const Thrown&) {
                    has = collect();
                    throw;
                }
                has = collect();
                ordered = std::is_sorted(has.begin(), has.end(),
                                         [](const auto& a, const auto& b) { return *a.first < *b.first; });
                break;
            }
            case Entry::kMerge: {
                // Each half sorted first: a merge's inputs.
                std::vector<int32_t> a(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n / 3));
                std::vector<int32_t> b(values.begin() + static_cast<std::ptrdiff_t>(n / 3), values.end());
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                std::list<int32_t> list(a.begin(), a.end()), other(b.begin(), b.end());
                had = Held(list, n);
                for (const auto& h : Held(other, n)) had.push_back(h);
                const auto both = [&] {
                    auto v = Held(list, n + 1);
                    for (const auto& h : Held(other, n + 1)) v.push_back(h);
                    return v;
                };
                try {
                    tessik::merge(list, other, comp);
                } catch (const Thrown&) {
                    has = both();
                    throw;
                }
                has = both();
                ordered = other.empty() && std::is_sorted(list.begin(), list.end());
                break;
            }
            case Entry::kPartialSort:
            case Entry::kSubRange: {
                std::list<int32_t> list(values.begin(), values.end());
                had = Held(list, n);
                try {
                    if (entry == Entry::kPartialSort) {
                        tessik::partial_sort(list, 10, comp);
                    } else {
                        tessik::sort(list, std::next(list.begin(), static_cast<std::ptrdiff_t>(n / 4)),
                                     std::next(list.begin(), static_cast<std::ptrdiff_t>(3 * n / 4)), comp);
                    }
                } catch (const Thrown&) {
                    has = Held(list, n + 1);
                    throw;
                }
                has = Held(list, n + 1);
                EXPECT_EQ(list.size(), n);
                const auto firstK = std::next(list.begin(), static_cast<std::ptrdiff_t>(std::min<std::size_t>(10, n)));
                const auto from = std::next(list.begin(), static_cast<std::ptrdiff_t>(n / 4));
                const auto to = std::next(list.begin(), static_cast<std::ptrdiff_t>(3 * n / 4));
                ordered = entry == Entry::kPartialSort ? std::is_sorted(list.begin(), firstK) : std::is_sorted(from, to);
                break;
            }
        }
    } catch (const Thrown&) {
        EXPECT_EQ(answer, Answer::kThrows);
    }
    std::sort(had.begin(), had.end());
    std::sort(has.begin(), has.end());
    EXPECT_TRUE(had == has) << "elements lost, doubled or changed";
    EXPECT_EQ(judge.strangers, 0u) << "comp was given values that are in no node";
    EXPECT_LE(judge.calls, MostComparisons(n, false));
    if (answer == Answer::kLess) EXPECT_TRUE(ordered);
}

constexpr Entry kEntries[] = {Entry::kForwardSort, Entry::kForwardSortProjected, Entry::kForwardMergeSort,
                              Entry::kRingSort,    Entry::kRingPoolSort,         Entry::kMerge,
                              Entry::kPartialSort, Entry::kSubRange};

TEST(Soundness, OtherListsAndEntryPointsUnderEveryComparator) {
    for (Shape shape : {Shape::Random, Shape::Sorted, Shape::Reversed, Shape::FewDistinct, Shape::NearlySorted})
        for (std::size_t n : {0, 1, 2, 3, 17, 100, 1025, 9000, 20000})
            for (Answer answer : kAnswers)
                for (Entry entry : kEntries) ExpectEntrySound(entry, answer, Values<int32_t>(shape, n, false));
}

}  // namespace
}  // namespace tessik
