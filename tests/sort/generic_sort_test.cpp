// The generic sorts of <tessik/tessik_sort.h>: tessik_sort against the
// program's engine, stability, input already in order, a throwing
// comparator, orders built to be costly, power_sort's bound on many shapes,
// user types and allocators, the concept, and checked iterators.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if __has_include(<debug/list>)
#include <debug/list>
#define TESSIK_HAVE_CHECKED_LIST 1
#endif

#include "engine/Engine.h"
#include <tessik/tessik_sort.h>
#include "ValueLists.h"
#include "sort_model.h"

namespace tessik {
namespace {

using testing::ModelResult;
using testing::ShrinkingRuns;
using testing::SortModel;

// ---------------------------------------------------------------------------
// The three sorts behind one switch, so that every table runs all of them.

enum class Algo { kTessik, kStableTessik, kPower };
constexpr Algo kAllAlgos[] = {Algo::kTessik, Algo::kStableTessik, Algo::kPower};

std::string Name(Algo algo) {
    switch (algo) {
        case Algo::kTessik: return "tessik_sort";
        case Algo::kStableTessik: return "stable_tessik_sort";
        case Algo::kPower: return "power_sort";
    }
    return "?";
}

template <class L, class Compare>
sort_stats Sort(Algo algo, L& list, Compare comp) {
    sort_stats stats{99, 99, 99};  // every sort must start from zero
    switch (algo) {
        case Algo::kTessik: tessik_sort(list, comp, stats); break;
        case Algo::kStableTessik: stable_tessik_sort(list, comp, stats); break;
        case Algo::kPower: power_sort(list, comp, stats); break;
    }
    return stats;
}

// The overloads without statistics.
template <class L, class Compare>
void SortQuietly(Algo algo, L& list, Compare comp) {
    switch (algo) {
        case Algo::kTessik: tessik_sort(list, comp); break;
        case Algo::kStableTessik: stable_tessik_sort(list, comp); break;
        case Algo::kPower: power_sort(list, comp); break;
    }
}

// ---------------------------------------------------------------------------
// Values and the orders to expect of them.

// An element that knows where it stood; sorts compare its key only.
struct Keyed {
    int32_t key;
    int32_t id;
};

struct ByKey {
    bool ascending = true;
    bool operator()(const Keyed& a, const Keyed& b) const {
        return ascending ? a.key < b.key : a.key > b.key;
    }
};

std::list<Keyed> KeyedList(const std::vector<int32_t>& keys) {
    std::list<Keyed> list;
    for (size_t i = 0; i < keys.size(); ++i) list.push_back({keys[i], static_cast<int32_t>(i)});
    return list;
}

template <class L>
std::vector<int32_t> Ids(const L& list) {
    std::vector<int32_t> ids;
    for (const Keyed& k : list) ids.push_back(k.id);
    return ids;
}

std::vector<int32_t> StableIds(const std::vector<int32_t>& keys, bool ascending) {
    auto list = KeyedList(keys);
    std::vector<Keyed> v(list.begin(), list.end());
    std::stable_sort(v.begin(), v.end(), ByKey{ascending});
    std::vector<int32_t> ids;
    for (const Keyed& k : v) ids.push_back(k.id);
    return ids;
}

// The lengths of the runs the forward pass takes, worked out on the values: a
// first pair out of order is one run (swapped), and a run goes on while no
// element must come strictly before the one in front of it.
template <class Compare>
std::vector<size_t> NaturalRunLengths(const std::vector<int32_t>& v, Compare comp) {
    std::vector<size_t> lengths;
    for (size_t i = 0; i < v.size();) {
        const size_t start = i;
        if (i + 1 < v.size()) {
            int32_t last = comp(v[i + 1], v[i]) ? v[i] : v[i + 1];
            for (i += 2; i < v.size() && !comp(v[i], last); ++i) last = v[i];
        } else {
            ++i;
        }
        lengths.push_back(i - start);
    }
    return lengths;
}

// The runs power_sort takes: a run goes on while no element must come
// strictly before the one in front of it, or, where its first pair is out of
// order, while each one must.
std::vector<size_t> PowerRunLengths(const std::vector<int32_t>& v) {
    std::vector<size_t> lengths;
    for (size_t i = 0; i < v.size();) {
        const size_t start = i++;
        if (i < v.size() && v[i] < v[i - 1])
            for (++i; i < v.size() && v[i] < v[i - 1]; ++i) {}
        else
            for (; i < v.size() && !(v[i] < v[i - 1]); ++i) {}
        lengths.push_back(i - start);
    }
    return lengths;
}

std::vector<int32_t> Uniform(size_t n, int32_t lo, int32_t hi, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> d(lo, hi);
    std::vector<int32_t> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// Runs of exactly the given lengths: each ascending, each ending on the
// largest value, so the next run starts strictly below the end of the one
// before. Values inside the runs are random, so merges interleave.
std::vector<int32_t> FromRunLengths(const std::vector<size_t>& lengths, std::mt19937& rng) {
    constexpr int32_t kTop = 1 << 20;
    std::uniform_int_distribution<int32_t> d(0, kTop - 1);
    std::vector<int32_t> v;
    for (size_t len : lengths) {
        const size_t from = v.size();
        if (len == 1) {  // only the last run can be this short
            v.push_back(0);
            continue;
        }
        for (size_t i = 0; i < len; ++i) v.push_back(d(rng));
        std::sort(v.begin() + static_cast<long>(from), v.end());
        v.back() = kTop;
    }
    return v;
}

uint64_t CeilLog2(uint64_t n) { return n <= 1 ? 0 : std::bit_width(n - 1); }

// ---------------------------------------------------------------------------
// The program's engine on the same values.

struct Outcome {
    std::vector<int32_t> ids;  // original positions, in the sorted order
    uint64_t comparisons = 0;
    uint64_t moves = 0;
};

Outcome EngineOutcome(const std::vector<int32_t>& values, bool ascending) {
    using namespace program;
    std::vector<std::unique_ptr<TInteger>> boxes;
    std::unordered_map<const TInteger*, int32_t> ids;
    TLinkedList<TInteger> list;
    for (size_t i = 0; i < values.size(); ++i) {
        boxes.push_back(std::make_unique<TInteger>(values[i]));
        ids[boxes.back().get()] = static_cast<int32_t>(i);
        list.add(boxes.back().get());
    }
    const EngineCounts counts = RunEngine(list, ascending);
    Outcome out;
    for (auto* p = list.First(); p; p = p->Next()) out.ids.push_back(ids.at(p->Data()));
    out.comparisons = static_cast<uint64_t>(counts.comparisons);
    out.moves = static_cast<uint64_t>(counts.moves);
    return out;
}

// tessik_sort on a std::list<int32_t>; an element's address tells where it
// stood, since nodes never move in memory.
template <class Compare>
Outcome RunTessikSort(const std::vector<int32_t>& values, Compare comp, uint64_t* runs = nullptr) {
    std::list<int32_t> list(values.begin(), values.end());
    std::unordered_map<const int32_t*, int32_t> ids;
    int32_t i = 0;
    for (const int32_t& x : list) ids[&x] = i++;
    const sort_stats stats = Sort(Algo::kTessik, list, comp);
    Outcome out;
    for (const int32_t& x : list) out.ids.push_back(ids.at(&x));
    out.comparisons = stats.comparisons;
    out.moves = stats.moves;
    if (runs) *runs = stats.runs;
    return out;
}

// ---------------------------------------------------------------------------
// tessik_sort makes the engine's comparisons and moves, in the same order.

struct HandCase {
    std::vector<int32_t> values;
    bool ascending;
    uint64_t comparisons;
    uint64_t moves;
    uint64_t runs;
};

TEST(GenericSortTest, TessikSortCountsAsTheEngineOnHandCases) {
    const std::vector<HandCase> cases = {
        {{}, true, 0, 0, 0},
        {{7}, true, 0, 0, 1},
        {{2, 1}, true, 1, 1, 1},
        {{1, 2}, false, 1, 1, 1},
        {{4, 4}, true, 1, 0, 1},
        {{3, 2, 1}, true, 3, 2, 2},
        {{1, 3, 2}, true, 4, 1, 2},
        {{3, 1, 2}, true, 4, 2, 2},
        {{2, 3, 1}, true, 3, 1, 2},
        {{1, 2, 3}, false, 3, 2, 2},
        {{1, 5, 2, 6}, true, 6, 2, 2},
        {{5, 6, 3, 5}, true, 5, 1, 2},
        {{1, 2, 3, 0, 1, 0, 1}, true, 13, 2, 3},
        {{4, 3, 2, 1}, true, 5, 3, 2},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, true, 19, 9, 5},
        {{0, 0, 1, 1, 0, 0, 1, 1, 0}, true, 19, 2, 3},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values) + (c.ascending ? " ascending" : " descending"));
        uint64_t runs = 0;
        const Outcome got = c.ascending ? RunTessikSort(c.values, std::less<>{}, &runs)
                                        : RunTessikSort(c.values, std::greater<>{}, &runs);
        EXPECT_EQ(got.comparisons, c.comparisons);
        EXPECT_EQ(got.moves, c.moves);
        EXPECT_EQ(runs, c.runs);
        const Outcome engine = EngineOutcome(c.values, c.ascending);
        EXPECT_EQ(got.ids, engine.ids);
        EXPECT_EQ(got.comparisons, engine.comparisons);
        EXPECT_EQ(got.moves, engine.moves);
    }
}

TEST(GenericSortTest, TessikSortCountsAsTheEngineOnRandomLists) {
    struct Range {
        int32_t lo, hi;
    };
    const Range ranges[] = {{0, 3},
                            {-50, 50},
                            {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
    // 5000 takes merges out of the first cache levels; 100000 has merges that
    // read ahead from the notes of the merges before them.
    const size_t sizes[] = {0, 1, 2, 3, 5, 8, 31, 100, 1000, 3001, 5000, 100000};
    std::mt19937 rng(20240601);
    for (size_t n : sizes)
        for (const Range& r : ranges)
            for (bool ascending : {true, false}) {
                const auto values = Uniform(n, r.lo, r.hi, rng);
                SCOPED_TRACE("n " + std::to_string(n) + ", range " + std::to_string(r.lo) + ".." +
                             std::to_string(r.hi) + (ascending ? ", ascending" : ", descending"));
                uint64_t runs = 0;
                const Outcome got = ascending ? RunTessikSort(values, std::less<>{}, &runs)
                                              : RunTessikSort(values, std::greater<>{}, &runs);
                const Outcome engine = EngineOutcome(values, ascending);
                ASSERT_EQ(got.ids, engine.ids);
                EXPECT_EQ(got.comparisons, engine.comparisons);
                EXPECT_EQ(got.moves, engine.moves);
                EXPECT_EQ(runs, ascending ? NaturalRunLengths(values, std::less<>{}).size()
                                          : NaturalRunLengths(values, std::greater<>{}).size());

                // Without statistics: the same order.
                std::list<int32_t> quiet(values.begin(), values.end());
                std::vector<int32_t> want;
                for (int32_t id : engine.ids) want.push_back(values[static_cast<size_t>(id)]);
                if (ascending) tessik_sort(quiet);
                else tessik_sort(quiet, std::greater<>{});
                EXPECT_TRUE(std::equal(quiet.begin(), quiet.end(), want.begin(), want.end()));
                EXPECT_TRUE(ascending ? std::is_sorted(want.begin(), want.end())
                                      : std::is_sorted(want.begin(), want.end(), std::greater<>{}));
            }
}

// ---------------------------------------------------------------------------
// Stability.

// Shapes with many equal keys: random, a sawtooth, and descending in steps
// (equal neighbours inside pairs that are out of order with the next).
std::vector<int32_t> EqualKeys(int shape, size_t n, int32_t distinct, std::mt19937& rng) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        const auto k = static_cast<int32_t>(i);
        if (shape == 1) v[i] = k % (2 * distinct) / 2;
        else if (shape == 2) v[i] = (static_cast<int32_t>(n) - k) / 3 % distinct;
    }
    if (shape == 0) v = Uniform(n, 0, distinct - 1, rng);
    return v;
}

TEST(GenericSortTest, StableSortsKeepEqualElementsInInputOrder) {
    std::mt19937 rng(7);
    for (size_t n : {2u, 3u, 17u, 1000u, 5000u, 100000u})
        for (int32_t distinct : {2, 4, 50})
            for (int shape = 0; shape < 3; ++shape)
                for (bool ascending : {true, false}) {
                    const auto keys = EqualKeys(shape, n, distinct, rng);
                    const auto want = StableIds(keys, ascending);
                    for (Algo algo : {Algo::kStableTessik, Algo::kPower}) {
                        SCOPED_TRACE(Name(algo) + ", n " + std::to_string(n) + ", " +
                                     std::to_string(distinct) + " keys, shape " +
                                     std::to_string(shape) + (ascending ? ", ascending" : ", descending"));
                        auto list = KeyedList(keys);
                        Sort(algo, list, ByKey{ascending});
                        ASSERT_EQ(Ids(list), want);
                        auto quiet = KeyedList(keys);
                        SortQuietly(algo, quiet, ByKey{ascending});
                        ASSERT_EQ(Ids(quiet), want);
                    }
                }
}

TEST(GenericSortTest, TessikSortIsNotStable) {
    // The later 5 is gathered with the 3 in front of the first 5.
    auto list = KeyedList({5, 6, 3, 5});
    tessik_sort(list, ByKey{});
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 3, 0, 1}));

    std::mt19937 rng(3);
    const auto keys = Uniform(1000, 0, 3, rng);
    auto many = KeyedList(keys);
    tessik_sort(many, ByKey{});
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end(), ByKey{}));
    EXPECT_NE(Ids(many), StableIds(keys, true));
}

// ---------------------------------------------------------------------------
// Input already in order costs n - 1 comparisons and nothing else.

TEST(GenericSortTest, InputInOrderCostsOneComparisonPerPairAndNoMove) {
    struct InOrder {
        std::string name;
        std::vector<int32_t> values;
        bool ascending;
    };
    std::vector<int32_t> up(1000), down(1000), steps(1000);
    for (int32_t i = 0; i < 1000; ++i) {
        up[size_t(i)] = i;
        down[size_t(i)] = 1000 - i;
        steps[size_t(i)] = i / 7;
    }
    const std::vector<InOrder> cases = {
        {"empty", {}, true},
        {"one", {1}, true},
        {"two", {1, 2}, true},
        {"two equal", {2, 2}, false},
        {"ascending", up, true},
        {"descending by greater", down, false},
        {"all equal", std::vector<int32_t>(1000, 5), true},
        {"all equal by greater", std::vector<int32_t>(1000, 5), false},
        {"with equal stretches", steps, true},
    };
    for (const InOrder& c : cases)
        for (Algo algo : kAllAlgos) {
            SCOPED_TRACE(Name(algo) + ": " + c.name);
            auto list = KeyedList(c.values);
            const sort_stats stats = Sort(algo, list, ByKey{c.ascending});
            const uint64_t n = c.values.size();
            EXPECT_EQ(stats.comparisons, n == 0 ? 0 : n - 1);
            EXPECT_EQ(stats.moves, 0u);
            EXPECT_EQ(stats.runs, n == 0 ? 0u : 1u);
            auto ids = Ids(list);
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        }
}

// ---------------------------------------------------------------------------
// A comparator that throws leaves every element in the list once.

struct CompareFailure {};

// Counts its calls down and throws on the call after the last one allowed.
struct ThrowingLess {
    int64_t* callsLeft;
    bool operator()(int32_t a, int32_t b) const {
        if ((*callsLeft)-- == 0) throw CompareFailure{};
        return a < b;
    }
};

// The list walks the same both ways, has its size, and holds exactly the
// elements it held before (same addresses, same values).
::testing::AssertionResult SameElementsAndSound(const std::list<int32_t>& list,
                                                std::vector<std::pair<const int32_t*, int32_t>> before) {
    std::vector<std::pair<const int32_t*, int32_t>> forward;
    for (auto it = list.begin(); it != list.end() && forward.size() <= before.size(); ++it)
        forward.emplace_back(&*it, *it);
    std::vector<std::pair<const int32_t*, int32_t>> backward;
    for (auto it = list.rbegin(); it != list.rend() && backward.size() <= before.size(); ++it)
        backward.emplace_back(&*it, *it);
    std::reverse(backward.begin(), backward.end());
    if (list.size() != before.size())
        return ::testing::AssertionFailure() << "size " << list.size() << ", was " << before.size();
    if (forward != backward) return ::testing::AssertionFailure() << "forward and backward walks differ";
    std::sort(forward.begin(), forward.end());
    std::sort(before.begin(), before.end());
    if (forward != before) return ::testing::AssertionFailure() << "the elements differ from those before";
    return ::testing::AssertionSuccess();
}

TEST(GenericSortTest, ThrowingComparatorLeavesEveryElementInTheListOnce) {
    std::mt19937 rng(11);
    const std::vector<std::pair<std::string, std::vector<int32_t>>> inputs = {
        {"random 5000", Uniform(5000, 0, 100, rng)},
        {"more than 128 runs pending", ShrinkingRuns(131)},
    };
    for (const auto& [name, values] : inputs)
        for (Algo algo : kAllAlgos) {
            // A full sort first: how many comparisons it makes.
            std::list<int32_t> dry(values.begin(), values.end());
            int64_t unlimited = std::numeric_limits<int64_t>::max();
            const uint64_t total = Sort(algo, dry, ThrowingLess{&unlimited}).comparisons;
            ASSERT_EQ(std::numeric_limits<int64_t>::max() - unlimited, static_cast<int64_t>(total));

            for (uint64_t k : {uint64_t{0}, uint64_t{1}, total / 5, total / 2, 4 * total / 5, total - 1}) {
                SCOPED_TRACE(Name(algo) + ", " + name + ": throws after " + std::to_string(k) + " of " +
                             std::to_string(total) + " comparisons");
                std::list<int32_t> list(values.begin(), values.end());
                std::vector<std::pair<const int32_t*, int32_t>> before;
                for (const int32_t& x : list) before.emplace_back(&x, x);
                int64_t left = static_cast<int64_t>(k);
                EXPECT_THROW(Sort(algo, list, ThrowingLess{&left}), CompareFailure);
                ASSERT_TRUE(SameElementsAndSound(list, before));
                // And the list still sorts.
                Sort(algo, list, std::less<>{});
                EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
            }
        }
}

// ---------------------------------------------------------------------------
// Runs of decreasing lengths: the Tessik rule's worst case.

TEST(GenericSortTest, ShrinkingRunsCostTheTessikRuleCubicButPowerSortNLogN) {
    constexpr int kK = 200;
    const auto values = ShrinkingRuns(kK);
    const uint64_t n = values.size();
    const double cubic = double(kK) * kK * kK / 6;
    const auto want = StableIds(values, true);
    for (Algo algo : kAllAlgos) {
        SCOPED_TRACE(Name(algo));
        auto list = KeyedList(values);
        const sort_stats stats = Sort(algo, list, ByKey{});
        EXPECT_EQ(stats.runs, uint64_t(kK - 1));
        if (algo == Algo::kTessik) {
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), ByKey{}));
        } else {
            EXPECT_EQ(Ids(list), want);
        }
        if (algo == Algo::kPower) {
            EXPECT_LE(stats.comparisons, n * CeilLog2(n) + n);
        } else {
            // About k^3 / 6 comparisons: the documented worst case.
            EXPECT_GT(double(stats.comparisons), cubic / 2);
            EXPECT_LT(double(stats.comparisons), cubic * 2);
        }
    }
}

// The run stack of tessik_sort keeps 128 runs in place and more on the heap.
// Around that boundary and well past it, the sort still matches the model
// (and the engine, whose pool grows too) in order and counts.
TEST(GenericSortTest, TessikSortWithMoreThan128PendingRuns) {
    auto withNode = [](std::vector<int32_t> v) {
        v.push_back(0);
        return v;
    };
    // The stack grows past the in-place records, a long run merges it all
    // away, and it grows past them again.
    std::mt19937 rng(5);
    std::vector<size_t> twice;
    for (size_t len = 131; len >= 2; --len) twice.push_back(len);
    twice.push_back(10000);
    for (size_t len = 131; len >= 2; --len) twice.push_back(len);
    const std::vector<std::pair<std::string, std::vector<int32_t>>> cases = {
        {"128 pending", withNode(ShrinkingRuns(128))},
        {"128 pending, the last run ends the list", ShrinkingRuns(129)},
        {"129 pending", withNode(ShrinkingRuns(129))},
        {"more than 128 pending, twice", FromRunLengths(twice, rng)},
    };
    for (const auto& [name, values] : cases) {
        SCOPED_TRACE(name);
        const ModelResult model = SortModel::sort(values, true);
        ASSERT_GE(model.maxDepth, 128u);
        const Outcome got = RunTessikSort(values, std::less<>{});
        EXPECT_EQ(got.ids, std::vector<int32_t>(model.ids.begin(), model.ids.end()));
        EXPECT_EQ(got.comparisons, uint64_t(model.comparisons));
        EXPECT_EQ(got.moves, uint64_t(model.moves));
        const Outcome engine = EngineOutcome(values, true);
        EXPECT_EQ(got.ids, engine.ids);
        EXPECT_EQ(got.comparisons, engine.comparisons);
        EXPECT_EQ(got.moves, engine.moves);
    }
}

// ---------------------------------------------------------------------------
// power_sort: at most n ceil(log2 n) + n comparisons on any input, and
// within the powersort bound for the runs the input has: merges cost at most
// (H + 2) n, H the entropy of the run lengths, plus n - 1 for finding the runs.

::testing::AssertionResult WithinPowerSortBounds(const std::vector<int32_t>& values, const sort_stats& stats) {
    const uint64_t n = values.size();
    const auto runs = PowerRunLengths(values);
    double entropy = 0;
    for (size_t len : runs) entropy += double(len) / double(n) * std::log2(double(n) / double(len));
    if (stats.runs != runs.size())
        return ::testing::AssertionFailure() << stats.runs << " runs, expected " << runs.size();
    if (stats.comparisons > n * CeilLog2(n) + n)
        return ::testing::AssertionFailure() << stats.comparisons << " comparisons > n ceil(log2 n) + n = "
                                             << n * CeilLog2(n) + n;
    if (double(stats.comparisons) > (entropy + 3) * double(n))
        return ::testing::AssertionFailure() << stats.comparisons << " comparisons > (H + 3) n = "
                                             << (entropy + 3) * double(n) << " with H = " << entropy;
    return ::testing::AssertionSuccess();
}

void CheckPowerSort(const std::vector<int32_t>& values) {
    auto list = KeyedList(values);
    const sort_stats stats = Sort(Algo::kPower, list, ByKey{});
    ASSERT_EQ(Ids(list), StableIds(values, true));
    EXPECT_TRUE(WithinPowerSortBounds(values, stats));
}

std::vector<int32_t> Shape(int shape, size_t n, std::mt19937& rng) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(i);
    switch (shape) {
        case 0: return Uniform(n, 0, static_cast<int32_t>(n), rng);
        case 1:
            return Uniform(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), rng);
        case 2: return v;
        case 3: std::reverse(v.begin(), v.end()); return v;
        case 4: return Uniform(n, 0, 3, rng);
        case 5:
            for (size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(std::min(i, n - 1 - i));
            return v;
        case 6:
            for (size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(i % 1000);
            return v;
        case 7: {
            std::uniform_int_distribution<size_t> pos(0, n - 1);
            for (size_t s = 0; s < n / 100; ++s) std::swap(v[pos(rng)], v[pos(rng)]);
            return v;
        }
        default: {
            int k = 2;
            while (size_t(k) * size_t(k + 1) / 2 - 1 < n) ++k;
            auto shrinking = ShrinkingRuns(k);
            shrinking.resize(n);
            return shrinking;
        }
    }
}

TEST(GenericSortTest, PowerSortWithinItsBoundOnManyShapes) {
    const char* names[] = {"random",    "full 32-bit random", "sorted",          "reversed",      "four values",
                           "organ pipe", "sawtooth of 1000",   "1% swaps",        "shrinking runs"};
    std::mt19937 rng(99);
    // Sizes just under a power of two leave the bound the least slack.
    for (size_t n : {1u, 2u, 3u, 1023u, 10007u, 65535u})
        for (int shape = 0; shape < 9; ++shape) {
            SCOPED_TRACE(std::string(names[shape]) + ", n " + std::to_string(n));
            CheckPowerSort(Shape(shape, n, rng));
        }
}

// A run that starts descending is reversed as it is found: a move a node, no
// merge; equal elements in it end a strict descent, so they never pass each other.
TEST(GenericSortTest, PowerSortReversesDescendingRuns) {
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        uint64_t runs;
        std::optional<uint64_t> steps;  // comparisons, and as many moves
    };
    std::vector<int32_t> down(1000), ties, upDown;
    for (size_t i = 0; i < down.size(); ++i) down[i] = static_cast<int32_t>(down.size() - i);
    for (int32_t v = 9; v >= 0; --v) ties.insert(ties.end(), {v, v});
    for (int32_t v = 0; v < 6; ++v) upDown.push_back(v);
    for (int32_t v = 5; v >= 0; --v) upDown.push_back(v);
    const Case cases[] = {
        {"strictly descending", down, 1, 999},
        // 9 9 | 8 8 | ...: each pair a run, in its order.
        {"descending pairs of equals", ties, 10, {}},
        // 0 .. 5 5 | 4 .. 0 reversed (4 moves, the first a swap), then one merge.
        {"up, then down", upDown, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = KeyedList(c.values);
        const sort_stats stats = Sort(Algo::kPower, list, ByKey{});
        ASSERT_EQ(Ids(list), StableIds(c.values, true));
        EXPECT_EQ(stats.runs, c.runs);
        EXPECT_EQ(PowerRunLengths(c.values).size(), c.runs);
        if (c.steps) {
            EXPECT_EQ(stats.comparisons, *c.steps);
            EXPECT_EQ(stats.moves, *c.steps);
        }
    }
}

TEST(GenericSortTest, PowerSortWithinItsBoundOnAdversarialRunLengths) {
    constexpr size_t kN = 20000;
    std::mt19937 rng(17);
    auto fill = [](std::vector<size_t> lengths) {
        // Cut or pad with the pattern's own cycle up to kN elements.
        std::vector<size_t> out;
        size_t total = 0;
        for (size_t i = 0; total < kN; i = (i + 1) % lengths.size()) {
            const size_t len = std::min(lengths[i], kN - total);
            out.push_back(len);
            total += len;
        }
        return out;
    };
    std::vector<size_t> geometric, fibonacci, randomLengths;
    for (size_t len = 2; len <= kN / 2; len *= 2) geometric.push_back(len);
    for (size_t a = 2, b = 3; a <= kN / 2; b += a, a = b - a) fibonacci.push_back(a);
    std::uniform_int_distribution<size_t> len(2, 64);
    for (int i = 0; i < 1000; ++i) randomLengths.push_back(len(rng));
    auto reversed = [](std::vector<size_t> v) {
        std::reverse(v.begin(), v.end());
        return v;
    };
    const std::vector<std::pair<std::string, std::vector<size_t>>> patterns = {
        {"long, short", fill({1000, 2})},
        {"short, long", fill({2, 1000})},
        {"long, two short", fill({500, 2, 3})},
        {"runs of 2", fill({2})},
        {"runs of 3", fill({3})},
        {"geometric up", fill(geometric)},
        {"geometric down", fill(reversed(geometric))},
        {"geometric up, repeated", fill({2, 4, 8, 16, 32, 64, 128, 256})},
        {"geometric down, repeated", fill({256, 128, 64, 32, 16, 8, 4, 2})},
        {"Fibonacci up", fill(fibonacci)},
        {"Fibonacci down", fill(reversed(fibonacci))},
        {"Fibonacci down, repeated", fill({89, 55, 34, 21, 13, 8, 5, 3, 2})},
        {"random lengths 2..64", fill(randomLengths)},
        {"one long run, then runs of 2", [&] {
             std::vector<size_t> v(1001, 2);
             v[0] = kN - 2000;
             return v;
         }()},
        {"runs of 2, then one long run", [&] {
             std::vector<size_t> v(1000, 2);
             v.push_back(kN - 2000);
             return v;
         }()},
        {"shrinking k..2", [] {
             std::vector<size_t> v;
             for (size_t k = 199; k >= 2; --k) v.push_back(k);
             return v;
         }()},
    };
    for (const auto& [name, lengths] : patterns) {
        SCOPED_TRACE(name);
        const auto values = FromRunLengths(lengths, rng);
        // The pattern has exactly the runs it was built with.
        ASSERT_EQ(NaturalRunLengths(values, std::less<>{}), lengths);
        CheckPowerSort(values);
    }
}

// ---------------------------------------------------------------------------
// User types, comparators and allocators.

// Neither copyable nor movable: a sort that copied, moved or swapped an
// element would not compile.
struct Record {
    Record(int k, std::string p) : key(k), payload(std::move(p)) {}
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    int key;
    std::string payload;
};

TEST(GenericSortTest, UserTypeSortedByAKeyLambda) {
    std::mt19937 rng(23);
    const auto keys = Uniform(500, 0, 20, rng);
    const auto want = StableIds(keys, false);
    for (Algo algo : kAllAlgos) {
        SCOPED_TRACE(Name(algo));
        std::list<Record> list;
        std::map<const Record*, std::string> payloadAt;
        for (size_t i = 0; i < keys.size(); ++i) {
            list.emplace_back(keys[i], std::to_string(i));
            payloadAt[&list.back()] = list.back().payload;
        }
        Sort(algo, list, [](const Record& a, const Record& b) { return a.key > b.key; });
        ASSERT_EQ(list.size(), keys.size());
        std::vector<int32_t> ids;
        for (const Record& r : list) {
            EXPECT_EQ(payloadAt.at(&r), r.payload);  // the same element at the same address
            EXPECT_EQ(keys[std::stoul(r.payload)], r.key);
            ids.push_back(static_cast<int32_t>(std::stoi(r.payload)));
        }
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                                   [](const Record& a, const Record& b) { return a.key > b.key; }));
        if (algo != Algo::kTessik) {
            EXPECT_EQ(ids, want);
        }
    }
}

struct AllocationCount {
    int64_t allocations = 0;
    int64_t deallocations = 0;
};

template <class T>
struct CountingAllocator {
    using value_type = T;
    AllocationCount* count;

    explicit CountingAllocator(AllocationCount* c) : count(c) {}
    template <class U>
    CountingAllocator(const CountingAllocator<U>& other) : count(other.count) {}

    T* allocate(size_t n) {
        ++count->allocations;
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, size_t n) {
        ++count->deallocations;
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const CountingAllocator<U>& other) const {
        return count == other.count;
    }
};

TEST(GenericSortTest, ListWithACustomAllocatorIsSortedWithoutAllocating) {
    std::mt19937 rng(29);
    const std::vector<std::pair<std::string, std::vector<int32_t>>> inputs = {
        {"random", Uniform(3000, 0, 1000, rng)},
        {"more than 128 runs pending", ShrinkingRuns(150)},
    };
    for (const auto& [name, values] : inputs)
        for (Algo algo : kAllAlgos) {
            SCOPED_TRACE(Name(algo) + ", " + name);
            AllocationCount count;
            std::list<int32_t, CountingAllocator<int32_t>> list(values.begin(), values.end(),
                                                                CountingAllocator<int32_t>(&count));
            const AllocationCount before = count;
            ASSERT_GE(before.allocations, static_cast<int64_t>(values.size()));
            Sort(algo, list, std::less<>{});
            EXPECT_EQ(count.allocations, before.allocations);
            EXPECT_EQ(count.deallocations, before.deallocations);
            auto want = values;
            std::sort(want.begin(), want.end());
            EXPECT_TRUE(std::equal(list.begin(), list.end(), want.begin(), want.end()));
        }
}

// ---------------------------------------------------------------------------
// The concept.

template <class L>
concept SortableByTessik = requires(L& list) { tessik_sort(list); };

static_assert(splice_list<std::list<int>>);
static_assert(splice_list<std::list<Record>>);
static_assert(splice_list<std::list<int32_t, CountingAllocator<int32_t>>>);
static_assert(!splice_list<std::vector<int>>);
static_assert(!splice_list<std::forward_list<int>>);
static_assert(SortableByTessik<std::list<int>>);
static_assert(!SortableByTessik<std::vector<int>>);
static_assert(!SortableByTessik<std::forward_list<int>>);
// A list of elements the comparator cannot order is refused too.
static_assert(!SortableByTessik<std::list<Record>>);

// ---------------------------------------------------------------------------
// A checked list: libstdc++'s debug list verifies every iterator the
// sorts use, so a read past the end of the list or an invalid splice aborts.

#ifdef TESSIK_HAVE_CHECKED_LIST
TEST(GenericSortTest, CheckedListSortsWithoutIteratorFaults) {
    static_assert(splice_list<__gnu_debug::list<int32_t>>);
    std::mt19937 rng(31);
    const std::vector<std::pair<std::string, std::vector<int32_t>>> inputs = {
        {"random", Uniform(5000, 0, 50, rng)},
        {"random, long enough to read ahead", Uniform(100000, 0, 1000000, rng)},
        {"reversed", Shape(3, 300, rng)},
        {"organ pipe", Shape(5, 300, rng)},
        {"runs of 2, then one long run", FromRunLengths({2, 2, 2, 2, 2, 2, 2, 2, 500}, rng)},
    };
    for (const auto& [name, values] : inputs)
        for (Algo algo : kAllAlgos)
            for (bool ascending : {true, false}) {
                SCOPED_TRACE(Name(algo) + ", " + name + (ascending ? ", ascending" : ", descending"));
                __gnu_debug::list<int32_t> list(values.begin(), values.end());
                auto want = values;
                if (ascending) {
                    Sort(algo, list, std::less<>{});
                    std::sort(want.begin(), want.end());
                } else {
                    Sort(algo, list, std::greater<>{});
                    std::sort(want.begin(), want.end(), std::greater<>{});
                }
                EXPECT_TRUE(std::equal(list.begin(), list.end(), want.begin(), want.end()));
            }
}
#endif

}  // namespace
}  // namespace tessik
