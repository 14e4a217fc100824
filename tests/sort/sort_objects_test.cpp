// The sorts as objects a user passes around: the statistics without a
// comparator, what they say of their stability, which comparators they
// take, and power_sort on a list whose size() cannot be trusted.

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <random>
#include <string>
#include <vector>

#include <tessik/tessik_sort.h>

namespace tessik {
namespace {

// Calls fn(sort, name) for each of the three sorts.
template <class Fn>
void ForEachSort(Fn fn) {
    fn(tessik_sort, "tessik_sort");
    fn(stable_tessik_sort, "stable_tessik_sort");
    fn(power_sort, "power_sort");
}

std::vector<int32_t> Random(std::size_t n, int32_t range, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v(n);
    for (auto& x : v) x = static_cast<int32_t>(rng() % static_cast<unsigned>(range));
    return v;
}

TEST(SortObjectsTest, StatisticsWithoutAComparatorAreThoseOfStdLess) {
    const auto values = Random(5000, 1000, 3);
    ForEachSort([&](const auto& sort, const std::string& name) {
        SCOPED_TRACE(name);
        std::list<int32_t> a(values.begin(), values.end()), b = a;
        sort_stats withLess{9, 9, 9}, without{9, 9, 9};
        sort(a, std::less<>{}, withLess);
        sort(b, without);
        EXPECT_EQ(a, b);
        EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
        EXPECT_EQ(without.comparisons, withLess.comparisons);
        EXPECT_EQ(without.moves, withLess.moves);
        EXPECT_EQ(without.runs, withLess.runs);
        EXPECT_GT(without.comparisons, 0u);
    });
}

TEST(SortObjectsTest, EachSaysWhetherItIsStable) {
    static_assert(!decltype(tessik_sort)::is_stable);
    static_assert(decltype(stable_tessik_sort)::is_stable);
    static_assert(decltype(power_sort)::is_stable);
    // What a sort says must hold: equal keys in input order exactly when
    // it claims to be stable (tessik_sort reorders these).
    struct Keyed {
        int32_t key, id;
    };
    const auto keys = Random(2000, 4, 11);
    ForEachSort([&](const auto& sort, const std::string& name) {
        SCOPED_TRACE(name);
        std::list<Keyed> list;
        for (std::size_t i = 0; i < keys.size(); ++i) list.push_back({keys[i], static_cast<int32_t>(i)});
        sort(list, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        const bool kept = std::is_sorted(list.begin(), list.end(), [](const Keyed& a, const Keyed& b) {
            return a.key < b.key || (a.key == b.key && a.id < b.id);
        });
        EXPECT_EQ(kept, std::remove_cvref_t<decltype(sort)>::is_stable);
    });
}

// The sorts also call the comparator and the projection on const elements
// (tessik::sort on const copies of keys, and in its fallback): one that takes
// non-const references is refused by the signature, not by an error deep
// inside the sort.
TEST(SortObjectsTest, TakeComparatorsAndProjectionsOnConstElementsOnly) {
    using List = std::list<int32_t>;
    const auto onConst = [](const int32_t& a, const int32_t& b) { return a < b; };
    const auto onMutable = [](int32_t& a, int32_t& b) { return a < b; };
    static_assert(std::invocable<decltype(tessik::sort), List&, decltype(onConst)>);
    static_assert(!std::invocable<decltype(tessik::sort), List&, decltype(onMutable)>);

    struct Order {
        int64_t price;
    };
    using Orders = std::list<Order>;
    const auto price = [](const Order& o) { return o.price; };
    const auto mutablePrice = [](Order& o) -> int64_t& { return o.price; };
    static_assert(std::invocable<decltype(tessik::sort), Orders&, std::less<>, decltype(&Order::price)>);
    static_assert(std::invocable<decltype(tessik::sort), Orders&, std::less<>, decltype(price)>);
    static_assert(!std::invocable<decltype(tessik::sort), Orders&, std::less<>, decltype(mutablePrice)>);

    List list{3, 1, 2};
    tessik::sort(list, onConst);
    EXPECT_EQ(list, (List{1, 2, 3}));
}

// A list whose size() says what it is told to, not what it holds.
template <class T>
class LyingList : public std::list<T> {
public:
    std::size_t told = 0;
    std::size_t size() const { return told; }
};

TEST(SortObjectsTest, PowerSortSurvivesASizeThatLies) {
    // Many short runs (random), and runs that all stay pending until the end.
    std::vector<int32_t> shrinking;
    for (int32_t len = 400; len >= 2; --len)
        for (int32_t i = 0; i < len; ++i) shrinking.push_back(i);
    struct Case {
        std::string name;
        std::vector<int32_t> values;
    };
    const Case cases[] = {{"random", Random(100000, 1 << 30, 5)}, {"shrinking runs", shrinking}};
    for (const Case& c : cases) {
        const std::size_t n = c.values.size();
        for (std::size_t told : {std::size_t{0}, std::size_t{1}, n / 1000, n / 2, n - 1, n * 1000}) {
            SCOPED_TRACE(c.name + ", size() says " + std::to_string(told) + " of " + std::to_string(n));
            LyingList<int32_t> list;
            list.assign(c.values.begin(), c.values.end());
            list.told = told;
            sort_stats stats;
            power_sort(list, std::less<>{}, stats);
            std::vector<int32_t> want = c.values;
            std::sort(want.begin(), want.end());
            ASSERT_TRUE(std::equal(list.begin(), list.end(), want.begin(), want.end()));
            ASSERT_EQ(static_cast<std::size_t>(std::distance(list.begin(), list.end())), n);
            // Not the powersort bound when lied to, but nowhere near quadratic.
            EXPECT_LT(stats.comparisons, 4 * n * 20);

            // tessik::sort sizes its array by a count it makes itself.
            LyingList<int32_t> other;
            other.assign(c.values.begin(), c.values.end());
            other.told = told;
            tessik::sort(other);
            ASSERT_TRUE(std::equal(other.begin(), other.end(), want.begin(), want.end()));
        }
    }
}

}  // namespace
}  // namespace tessik
