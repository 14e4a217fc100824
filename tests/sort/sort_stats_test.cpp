// tessik::sort's statistics form: stats.comparisons must be every call of
// comp (against a comparator that counts its own calls), the order the
// plain call's, and the paths the same: under std::less the digits and the
// splice by key still run (far fewer comparisons than an equal lambda).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <tessik/sort.h>
#include "shapes/Shapes.h"

namespace {

using tessik::Shape;

struct Counting {
    uint64_t* calls;
    bool operator()(int32_t a, int32_t b) const {
        ++*calls;
        return a < b;
    }
};

template <class L>
std::vector<int32_t> Values(const L& list) {
    return std::vector<int32_t>(list.begin(), list.end());
}

template <class L>
void ExpectCountsEveryCall(const std::vector<int32_t>& v, const std::string& what) {
    L plain(v.begin(), v.end()), counted(v.begin(), v.end());
    uint64_t calls = 0, plainCalls = 0;
    tessik::sort(plain, Counting{&plainCalls});
    tessik::sort_stats stats;
    stats.moves = 7;  // reset by the sort
    tessik::sort(counted, Counting{&calls}, stats);
    EXPECT_EQ(stats.comparisons, calls) << what;
    EXPECT_EQ(calls, plainCalls) << what << ": the same sort as without statistics";
    EXPECT_EQ(stats.moves, 0u) << what;
    EXPECT_EQ(Values(counted), Values(plain)) << what;
    // With a projection too.
    L projected(v.begin(), v.end());
    uint64_t projectedCalls = 0;
    tessik::sort(projected, Counting{&projectedCalls}, [](int32_t x) { return x; }, stats);
    EXPECT_EQ(stats.comparisons, projectedCalls) << what;
    EXPECT_EQ(Values(projected), Values(plain)) << what;
}

TEST(SortStats, ComparisonsAreEveryCallOfComp) {
    for (Shape shape : {Shape::Random, Shape::Sorted, Shape::Reversed, Shape::FewDistinct, Shape::NearlySorted,
                        Shape::OrganPipe})
        for (std::size_t n : {0u, 1u, 2u, 20u, 33u, 3000u, 100000u}) {
            const auto v = tessik::MakeValues(shape, static_cast<int32_t>(n), 41u, 100000u);
            const std::string what = std::string(tessik::ShapeName(shape)) + " n=" + std::to_string(n);
            ExpectCountsEveryCall<std::list<int32_t>>(v, what + " list");
            ExpectCountsEveryCall<std::forward_list<int32_t>>(v, what + " forward_list");
        }
}

// Random values under std::less are sorted by digits and few distinct ones
// spliced by key, with the statistics as without: a few comparisons where a
// lambda of the same order makes millions.
TEST(SortStats, StdLessKeepsItsDigitPaths) {
    for (Shape shape : {Shape::Random, Shape::FewDistinct}) {
        const auto v = tessik::MakeValues(shape, 200000, 43u, 1000000u);
        std::list<int32_t> byLess(v.begin(), v.end()), byLambda(v.begin(), v.end());
        tessik::sort_stats less, lambda;
        tessik::sort(byLess, less);
        tessik::sort(byLambda, [](int32_t a, int32_t b) { return a < b; }, lambda);
        EXPECT_EQ(Values(byLess), Values(byLambda));
        EXPECT_LT(less.comparisons * 4, lambda.comparisons) << tessik::ShapeName(shape);
        EXPECT_GT(less.comparisons, 0u);
    }
}

}  // namespace
