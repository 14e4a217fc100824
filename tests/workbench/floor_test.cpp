// The floor's parts on their own (the fill from both ends, the radix sort on
// the keys' bits, the relink) and the runner's timing of it beside the others.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "shapes/Shapes.h"
#include "workbench/Floor.h"
#include "workbench/Report.h"
#include "workbench/Runner.h"

namespace tessik::bench {
namespace {

// Forward and back, every link agrees with its neighbour's, and the size holds.
template <class T>
std::vector<T> WalkedBothWays(const std::list<T>& list) {
    std::vector<T> forward(list.begin(), list.end());
    std::vector<T> backward(list.rbegin(), list.rend());
    EXPECT_EQ(forward.size(), list.size());
    EXPECT_EQ(std::vector<T>(backward.rbegin(), backward.rend()), forward);
    return forward;
}

TEST(FloorTest, FillHoldsEveryNodeInListOrderAtAnyLength) {
    for (int n : {0, 1, 2, 3, 4, 7, 64, 65}) {
        SCOPED_TRACE(n);
        std::list<int> list;
        for (int i = 0; i < n; ++i) list.push_back(i * 3);
        const auto entries = floor::FillFromBothEnds(list, [](int v) { return v + 1; });
        ASSERT_EQ(entries.size(), static_cast<size_t>(n));
        auto it = list.begin();
        for (int i = 0; i < n; ++i, ++it) {
            EXPECT_EQ(entries[static_cast<size_t>(i)].key, i * 3 + 1);
            EXPECT_EQ(entries[static_cast<size_t>(i)].node, it);
        }
    }
}

// The images order as the values do, at the edges of each type.
TEST(FloorTest, BitsKeepTheOrder) {
    const std::vector<double> doubles = {-std::numeric_limits<double>::infinity(), -1e300, -2.5,
                                         -0.0, 1e-300, 2.5, 1e300,
                                         std::numeric_limits<double>::infinity()};
    for (size_t i = 1; i < doubles.size(); ++i)
        EXPECT_LT(floor::Bits(doubles[i - 1]), floor::Bits(doubles[i])) << doubles[i];
    const std::vector<int64_t> ints = {std::numeric_limits<int64_t>::min(), -1, 0, 1,
                                       std::numeric_limits<int64_t>::max()};
    for (size_t i = 1; i < ints.size(); ++i)
        EXPECT_LT(floor::Bits(ints[i - 1]), floor::Bits(ints[i]));
    EXPECT_LT(floor::Bits(int32_t{-1}), floor::Bits(int32_t{0}));
    using P = std::pair<int32_t, int32_t>;
    EXPECT_LT(floor::Bits(P{-1, 5}), floor::Bits(P{0, -5}));
    EXPECT_LT(floor::Bits(P{0, -5}), floor::Bits(P{0, 4}));
}

// Sorted both ways on keys that differ in one byte, in several and in none,
// ties in their first order; then relinked, the list in that order.
TEST(FloorTest, RadixSortIsStableAndRelinkIsSound) {
    const std::vector<std::vector<int32_t>> cases = {
        {},
        {5},
        {7, 7, 7, 7},
        {3, 1, 2, 1, 3},
        MakeValues(Shape::Random32, 2000, 5, 0),      // sorted apart from the radix passes
        MakeValues(Shape::Random32, 5000, 5, 0),
        MakeValues(Shape::FewDistinct, 5000, 5, 0),  // ties in every byte but one
        MakeValues(Shape::Reversed, 999, 5, 0),
    };
    for (const std::vector<int32_t>& values : cases)
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::to_string(values.size()) + (descending ? " descending" : ""));
            // Each element its value and where it started, so that ties show their order.
            std::list<std::pair<int32_t, int>> list;
            for (size_t i = 0; i < values.size(); ++i)
                list.emplace_back(values[i], static_cast<int>(i));
            auto entries = floor::FillFromBothEnds(
                list, [](const std::pair<int32_t, int>& e) { return floor::Bits(e.first); });
            floor::RadixSort(entries, descending);
            floor::Relink(list, entries);

            // Ties by where they started: the stable order.
            std::vector<std::pair<int32_t, int>> want;
            for (size_t i = 0; i < values.size(); ++i) want.emplace_back(values[i], static_cast<int>(i));
            std::stable_sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
                return descending ? a.first > b.first : a.first < b.first;
            });
            EXPECT_EQ(WalkedBothWays(list), want);
        }
}

// In a run, the floor is timed in its three parts and every contender is
// told as a multiple of it; short lists are timed in batches.
TEST(FloorTest, RunnerTimesThePartsAndTheMultiple) {
    Plan plan;
    plan.shapes = {Shape::Random, Shape::Sorted};
    plan.sizes = {10, 40000};
    plan.elements = {Element::Int64, Element::String48};
    plan.contenders = {Contender::Fast, Contender::Floor, Contender::VectorKeyRelink};
    plan.repeat = 2;
    const std::vector<Result> results = RunPlan(plan);
    ASSERT_EQ(results.size(), 2u * 2 * 2 * 3);
    for (const Result& r : results) {
        SCOPED_TRACE(std::to_string(r.n) + " " + std::string(InfoOf(r.contender).name));
        ASSERT_TRUE(r.floorRatio);
        EXPECT_GT(*r.floorRatio, 0);
        EXPECT_EQ(r.batch, r.n == 10 ? kBatchValues / 10 : 1);
        if (r.contender != Contender::Floor) {
            EXPECT_TRUE(r.phases.empty());
            continue;
        }
        EXPECT_DOUBLE_EQ(*r.floorRatio, 1.0);
        ASSERT_EQ(r.phases.size(), PhaseNames(Contender::Floor).size());
        double parts = 0;
        for (const Timing& t : r.phases) parts += t.min;
        // The whole of each run is the sum of its parts: no less than the
        // parts' fastest runs together.
        EXPECT_GE(r.ms.min, parts * (1 - 1e-9));
    }
    // The table gives the multiple a column and the parts rows of their own;
    // JSON gives each result its multiple and the floor its parts.
    const Report report{plan, ThisMachine(), results, "test"};
    const std::string table = FormatTable(report);
    EXPECT_NE(table.find(" x floor "), std::string::npos) << table;
    for (std::string_view part : PhaseNames(Contender::Floor))
        EXPECT_NE(table.find("\n  " + std::string(part) + " "), std::string::npos) << part;
    EXPECT_NE(table.find("timed runs, each of 3276 sorts)"), std::string::npos) << table;
    const std::string json = FormatJson(report);
    EXPECT_NE(json.find("\"phases_median_ms\": {\"fill\": "), std::string::npos) << json;
    EXPECT_NE(json.find("\"ratio_to_floor\": "), std::string::npos);

    // Without the floor, no multiple.
    plan.contenders = {Contender::Fast};
    for (const Result& r : RunPlan(plan)) EXPECT_FALSE(r.floorRatio);
    EXPECT_EQ(FormatTable({plan, ThisMachine(), RunPlan(plan), "test"}).find("x floor"),
              std::string::npos);
}

}  // namespace
}  // namespace tessik::bench
