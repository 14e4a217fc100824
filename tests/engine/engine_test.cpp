// The run-merge sort engine: the count tables, a randomized comparison with
// an independent model, and the limits of the pool of run records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/IntegerClassComparator.h"
#include "engine/LinkedListTessikSort.h"
#include "ValueLists.h"
#include "list_check.h"
#include "sort_model.h"

namespace tessik::program {
namespace {

using testing::ModelResult;
using testing::Nodes;
using testing::SortModel;
using testing::WellLinked;

using Engine = TLinkedListTessikSort<TInteger>;

// A list of boxed values that remembers each element's original position and
// node, so a sorted list can be checked against them.
class Fixture {
public:
    explicit Fixture(const std::vector<int32_t>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            auto* v = new TInteger(values[i]);
            fIds[v] = static_cast<int>(i);
            list.add(v);
            fNodeData.emplace_back(list.Last(), v);
        }
    }
    ~Fixture() {
        for (auto& [node, data] : fNodeData) delete data;
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    std::vector<int> ids() const {
        std::vector<int> out;
        for (auto* p = list.First(); p; p = p->Next()) out.push_back(fIds.at(p->Data()));
        return out;
    }

    // Every original node is in the list exactly once and still holds its own
    // element; the links are consistent.
    ::testing::AssertionResult nodesIntact() const {
        if (auto r = WellLinked(list, fNodeData.size()); !r) return r;
        auto nodes = Nodes(list);
        if (nodes.size() != fNodeData.size())
            return ::testing::AssertionFailure()
                   << nodes.size() << " nodes in the list, " << fNodeData.size() << " made";
        std::sort(nodes.begin(), nodes.end());
        for (auto& [node, data] : fNodeData) {
            if (!std::binary_search(nodes.begin(), nodes.end(), node))
                return ::testing::AssertionFailure() << "a node was lost";
            if (node->Data() != data)
                return ::testing::AssertionFailure() << "a node holds another element";
        }
        return ::testing::AssertionSuccess();
    }

    // The pool's first record describes the whole sorted list.
    ::testing::AssertionResult firstRecordDescribesList(const Engine& e) const {
        const auto* pool = e.DataPool();
        if (!pool || !pool->First()) return ::testing::AssertionFailure() << "no pool";
        const auto* r = pool->First()->Data();
        if (r->First != list.First() || r->Last != list.Last() ||
            r->Count != static_cast<int32_t>(fNodeData.size()))
            return ::testing::AssertionFailure()
                   << "first record: Count " << r->Count << ", First/Last "
                   << (r->First == list.First() ? "" : "not ") << "the list's / "
                   << (r->Last == list.Last() ? "" : "not ") << "the list's";
        return ::testing::AssertionSuccess();
    }

    TLinkedList<TInteger> list;

private:
    std::map<const TInteger*, int> fIds;
    std::vector<std::pair<TLinkedListItem<TInteger>*, TInteger*>> fNodeData;
};

std::vector<int32_t> increasing(int n) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}
std::vector<int32_t> decreasing(int n) {
    auto v = increasing(n);
    std::reverse(v.begin(), v.end());
    return v;
}
std::vector<int> reversedIds(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.rbegin(), v.rend(), 0);
    return v;
}
std::vector<int> sameIds(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

struct CountCase {
    std::string name;
    std::vector<int32_t> values;
    bool ascending;
    int32_t comparisons;
    int64_t moves;
    std::vector<int> ids;  // original positions in the resulting order
};

TEST(TessikSortTest, CountTable) {
    const std::vector<CountCase> cases = {
        {"empty", {}, true, 0, 0, {}},
        {"one", {7}, true, 0, 0, {0}},
        {"1 2", {1, 2}, true, 1, 0, {0, 1}},
        {"2 1", {2, 1}, true, 1, 1, {1, 0}},
        {"equal pair keeps its order", {4, 4}, true, 1, 0, {0, 1}},
        {"1 2 descending", {1, 2}, false, 1, 1, {1, 0}},
        {"1 2 3", {1, 2, 3}, true, 2, 0, {0, 1, 2}},
        {"3 2 1", {3, 2, 1}, true, 3, 2, {2, 1, 0}},
        {"2 1 3", {2, 1, 3}, true, 2, 1, {1, 0, 2}},
        {"1 3 2", {1, 3, 2}, true, 4, 1, {0, 2, 1}},
        {"2 3 1", {2, 3, 1}, true, 3, 1, {2, 0, 1}},
        {"3 1 2", {3, 1, 2}, true, 4, 2, {1, 2, 0}},
        {"3 2 1 descending", {3, 2, 1}, false, 2, 0, {0, 1, 2}},
        {"1 2 3 descending", {1, 2, 3}, false, 3, 2, {2, 1, 0}},
        {"1 5 2 6: the last move changes nothing", {1, 5, 2, 6}, true, 6, 2, {0, 2, 1, 3}},
        {"5 6 3 5: the later 5 goes first", {5, 6, 3, 5}, true, 5, 1, {2, 3, 0, 1}},
        {"1 2 3 0 1 0 1: the 1s reverse", {1, 2, 3, 0, 1, 0, 1}, true, 13, 2,
         {3, 5, 6, 4, 0, 1, 2}},
        {"in order", increasing(10), true, 9, 0, sameIds(10)},
        {"all equal", std::vector<int32_t>(6, 3), true, 5, 0, sameIds(6)},
        {"in order descending", decreasing(10), false, 9, 0, sameIds(10)},
        {"decreasing 4", decreasing(4), true, 5, 3, reversedIds(4)},
        {"decreasing 10", decreasing(10), true, 19, 9, reversedIds(10)},
        {"decreasing 16", decreasing(16), true, 39, 15, reversedIds(16)},
        {"decreasing 100", decreasing(100), true, 365, 99, reversedIds(100)},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.values);
        TIntegerClassComparator cmp(c.ascending);
        Engine e;
        e.movesCount = 42;  // must be reset by every sort, an empty one included
        e.sort(&f.list, &cmp);
        EXPECT_EQ(cmp.count, c.comparisons);
        EXPECT_EQ(e.movesCount, c.moves);
        EXPECT_EQ(f.ids(), c.ids);
        EXPECT_TRUE(f.nodesIntact());
        if (c.values.empty()) {
            EXPECT_EQ(e.DataPool(), nullptr);
            EXPECT_EQ(e.getDataCount(), 0);
        } else {
            EXPECT_EQ(e.getDataCount(), 100);
            EXPECT_TRUE(f.firstRecordDescribesList(e));
        }
    }
}

// Lists whose shape matters to the engine: random over narrow and wide
// ranges, nearly sorted, descending, sawtooth and organ pipe.
std::vector<int32_t> makeList(int pattern, int n, std::mt19937& rng) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    auto uniform = [&](int32_t lo, int32_t hi) {
        std::uniform_int_distribution<int32_t> d(lo, hi);
        for (auto& x : v) x = d(rng);
    };
    switch (pattern) {
        case 0: uniform(0, 3); break;
        case 1: uniform(-50, 50); break;
        case 2:
            uniform(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
            break;
        case 3: {
            v = increasing(n);
            std::uniform_int_distribution<int> pos(0, std::max(0, n - 1));
            for (int k = 0; k < n / 20; ++k) std::swap(v[size_t(pos(rng))], v[size_t(pos(rng))]);
            break;
        }
        case 4: v = decreasing(n); break;
        case 5:
            for (int i = 0; i < n; ++i) v[size_t(i)] = i % (1 + n / 7);
            break;
        default:
            for (int i = 0; i < n; ++i) v[size_t(i)] = std::min(i, n - 1 - i);
            break;
    }
    return v;
}

TEST(TessikSortTest, MatchesTheModelOnManyLists) {
    std::mt19937 rng(12345);
    // 100000 has merges that read ahead.
    const int sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 16, 31, 64, 100, 257, 1000, 2048, 3001, 100000};
    int lists = 0;
    for (int n : sizes)
        for (int pattern = 0; pattern < 7; ++pattern)
            for (bool ascending : {true, false}) {
                const auto values = makeList(pattern, n, rng);
                SCOPED_TRACE("n " + std::to_string(n) + ", pattern " + std::to_string(pattern) +
                             (ascending ? ", ascending" : ", descending"));
                const ModelResult want = SortModel::sort(values, ascending);
                Fixture f(values);
                TIntegerClassComparator cmp(ascending);
                cmp.count = 1000;  // the engine only ever adds to it
                Engine e;
                e.sort(&f.list, &cmp);
                ++lists;

                ASSERT_TRUE(f.nodesIntact());
                EXPECT_EQ(f.ids(), want.ids);
                EXPECT_EQ(cmp.count, 1000 + want.comparisons);
                EXPECT_EQ(e.movesCount, want.moves);
                // Independently of the model: no neighbours out of order.
                TIntegerClassComparator check(ascending);
                for (auto* p = f.list.First(); p && p->Next(); p = p->Next()) {
                    check.Compare(p->Data(), p->Next()->Data());
                    ASSERT_NE(check.Result, -1);
                }
                if (n == 0) {
                    EXPECT_EQ(e.getDataCount(), 0);
                    continue;
                }
                EXPECT_EQ(e.getDataCount(), 100);
                EXPECT_TRUE(f.firstRecordDescribesList(e));

                // A second sort on the same engine starts afresh: in order
                // already, it costs n - 1 comparisons and no move.
                cmp.count = 0;
                e.sort(&f.list, &cmp);
                EXPECT_EQ(cmp.count, n - 1);
                EXPECT_EQ(e.movesCount, 0);
                EXPECT_EQ(f.ids(), want.ids);
                EXPECT_EQ(e.getDataCount(), 100);
            }
    EXPECT_EQ(lists, static_cast<int>(std::size(sizes)) * 7 * 2);
}

// 100 runs of 101, 100, ..., 2 nodes, each starting below the end of the run
// before, keep 100 runs pending; one more node needs a 101st record.
std::vector<int32_t> contrivedRuns(bool extraNode) {
    std::vector<int32_t> v = testing::ShrinkingRuns(101);
    if (extraNode) v.push_back(0);
    return v;
}

TEST(TessikSortTest, PoolLimits) {
    for (bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "101 records needed" : "100 records needed");
        const auto values = contrivedRuns(extra);
        const ModelResult want = SortModel::sort(values, true);
        ASSERT_EQ(want.maxDepth, extra ? 101u : 100u);  // the order does what it should
        Fixture f(values);
        TIntegerClassComparator cmp(true);
        Engine e;
        e.sort(&f.list, &cmp);
        ASSERT_TRUE(f.nodesIntact());
        EXPECT_EQ(f.ids(), want.ids);
        EXPECT_EQ(cmp.count, want.comparisons);
        EXPECT_EQ(e.movesCount, want.moves);
        // The pool grows by the record it lacked, and reports its real size.
        EXPECT_EQ(e.getDataCount(), extra ? 101 : 100);
        EXPECT_TRUE(f.firstRecordDescribesList(e));
    }
}

TEST(TessikSortTest, DataCountWithoutAPoolAndAfterAnEmptySort) {
    Engine e;
    EXPECT_EQ(e.getDataCount(), 0);
    Fixture f({3, 1, 2});
    TIntegerClassComparator cmp(true);
    e.sort(&f.list, &cmp);
    EXPECT_EQ(e.getDataCount(), 100);
    // An empty list changes nothing but movesCount: the last pool stays.
    TLinkedList<TInteger> empty;
    e.sort(&empty, &cmp);
    EXPECT_EQ(e.movesCount, 0);
    EXPECT_EQ(cmp.count, 4);
    EXPECT_EQ(e.getDataCount(), 100);
}

}  // namespace
}  // namespace tessik::program
