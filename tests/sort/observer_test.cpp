// The observer of the generic sorts: what it is told must be exactly what the
// sort did. Its calls add up to sort_stats, its moves replayed on a copy of
// the input give the sorted list, and its runs and merges describe a run
// stack that holds together from the first run to the last merge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "shapes/Shapes.h"
#include <tessik/tessik_sort.h>

namespace tessik {
namespace {

struct Item {
    int32_t key;
    int32_t id;  // place in the input
};

using List = std::list<Item>;
using It = List::iterator;

struct ByKey {
    bool ascending;
    bool operator()(const Item& a, const Item& b) const { return ascending ? a.key < b.key : a.key > b.key; }
};

struct Run {
    int32_t first, last;
    std::size_t count;
    bool operator==(const Run&) const = default;
};

// Replays every move on a list of ids as it is reported, keeps the run stack
// that the runs and merges imply, and checks each report against both.
class Recorder {
public:
    Recorder(const List& input, const List& sorted, ByKey comp)
        : sorted_(sorted), comp_(comp), where_(input.size()) {
        for (const Item& item : input) {
            keys_.push_back(item.key);
            where_[static_cast<std::size_t>(item.id)] = replay_.insert(replay_.end(), item.id);
        }
    }

    void run(It first, It last, std::size_t count) {
        ++runs;
        Expect(!merging_, "a run found inside a merge");
        Expect(Holds(first->id, last->id, count), "a run that is not [first, last] of count in order");
        stack_.push_back(Run{first->id, last->id, count});
    }
    void compare(It x, It y, bool result) {
        ++comparisons;
        Expect(comp_(*x, *y) == result, "a comparison reported with another result");
    }
    void move(It pos, It first, It last) {
        ++moves;
        const auto to = pos == sorted_.end() ? replay_.end() : where_[Id(pos)];
        const auto from = where_[Id(first)];
        const auto through = where_[Id(last)];
        auto end = from;
        bool into = false;
        for (; end != replay_.end() && end != through; ++end) into = into || end == to;
        Expect(!into && to != through, "a block moved into itself");
        Expect(end == through, "a moved block that is not consecutive");
        if (!into && to != through && end == through) replay_.splice(to, replay_, from, std::next(through));
    }
    void merge_begin(std::size_t level, It aFirst, It aLast, std::size_t aCount, It bFirst, It bLast,
                     std::size_t bCount) {
        ++merges;
        Expect(!merging_, "a merge begun inside another");
        merging_ = true;
        Expect(level + 1 < stack_.size(), "a merge of a level not on the stack");
        if (level + 1 >= stack_.size()) return;
        Expect(stack_[level] == Run{aFirst->id, aLast->id, aCount}, "run a is not the one at its level");
        Expect(stack_[level + 1] == Run{bFirst->id, bLast->id, bCount}, "run b is not the one above a");
        mergeLevel_ = level;
    }
    void merge_end(std::size_t level, It first, It last, std::size_t count) {
        Expect(merging_ && level == mergeLevel_, "a merge ended that was not begun");
        merging_ = false;
        if (level + 1 >= stack_.size()) return;
        Expect(count == stack_[level].count + stack_[level + 1].count, "a merged run of another count");
        Expect(Holds(first->id, last->id, count), "a merged run that is not [first, last] of count in order");
        stack_[level] = Run{first->id, last->id, count};
        stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(level) + 1);
    }
    void power(std::size_t level, unsigned p) {
        ++powers;
        // Told after the next run was found and before the merges it makes.
        Expect(level + 2 == stack_.size(), "a power not between the two top runs");
        Expect(p >= 1 && p <= 64, "a power out of 1..64");
    }

    std::vector<int32_t> Replayed() const { return {replay_.begin(), replay_.end()}; }
    const std::vector<Run>& Stack() const { return stack_; }

    uint64_t runs = 0, comparisons = 0, moves = 0, merges = 0, powers = 0;
    std::vector<std::string> faults;

private:
    static std::size_t Id(It it) { return static_cast<std::size_t>(it->id); }

    void Expect(bool ok, const char* what) {
        if (!ok && faults.size() < 5) faults.emplace_back(what);
    }

    // In the replayed list, [first, last] is count consecutive ids in order.
    bool Holds(int32_t first, int32_t last, std::size_t count) const {
        auto it = where_[static_cast<std::size_t>(first)];
        for (std::size_t i = 1; i < count; ++i) {
            const auto prev = it++;
            if (it == replay_.end()) return false;
            if (comp_(Item{keys_[static_cast<std::size_t>(*it)], 0}, Item{keys_[static_cast<std::size_t>(*prev)], 0}))
                return false;
        }
        return *it == last;
    }

    const List& sorted_;
    ByKey comp_;
    std::vector<int32_t> keys_;
    std::list<int32_t> replay_;
    std::vector<std::list<int32_t>::iterator> where_;
    std::vector<Run> stack_;
    bool merging_ = false;
    std::size_t mergeLevel_ = 0;
};

List Listed(const std::vector<int32_t>& keys) {
    List list;
    for (std::size_t i = 0; i < keys.size(); ++i) list.push_back(Item{keys[i], static_cast<int32_t>(i)});
    return list;
}

std::vector<int32_t> Ids(const List& list) {
    std::vector<int32_t> ids;
    for (const Item& item : list) ids.push_back(item.id);
    return ids;
}

template <class Sort>
void CheckObserved(Sort sort, const char* name, bool isPower) {
    for (const ShapeInfo& shape : AllShapes())
        for (int32_t n : {0, 1, 2, 3, 9, 300, 5000})
            for (bool ascending : {true, false}) {
                SCOPED_TRACE(std::string(name) + ", " + std::string(shape.name) + ", n " + std::to_string(n) +
                             (ascending ? ", ascending" : ", descending"));
                const auto keys = MakeValues(shape.shape, n, 17, shape.shape == Shape::FewDistinct ? 4 : 1000);
                const List input = Listed(keys);
                List list = input;
                Recorder recorder(input, list, ByKey{ascending});
                sort_stats stats;
                sort(list, ByKey{ascending}, stats, recorder);

                EXPECT_EQ(recorder.faults, std::vector<std::string>{});
                EXPECT_EQ(recorder.comparisons, stats.comparisons);
                EXPECT_EQ(recorder.moves, stats.moves);
                EXPECT_EQ(recorder.runs, stats.runs);
                EXPECT_EQ(recorder.Replayed(), Ids(list));
                EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), ByKey{ascending}));
                // Every run found but the last merged into the one run left.
                EXPECT_EQ(recorder.merges, stats.runs == 0 ? 0 : stats.runs - 1);
                if (n > 0) {
                    EXPECT_EQ(recorder.Stack(), (std::vector<Run>{{list.front().id, list.back().id, list.size()}}));
                }
                EXPECT_EQ(recorder.powers, isPower && stats.runs > 0 ? stats.runs - 1 : 0);

                // Watched or not, the sort does the same.
                List plain = input;
                sort_stats plainStats;
                sort(plain, ByKey{ascending}, plainStats);
                EXPECT_EQ(Ids(plain), Ids(list));
                EXPECT_EQ(plainStats.comparisons, stats.comparisons);
                EXPECT_EQ(plainStats.moves, stats.moves);
            }
}

TEST(SortObserverTest, TessikSortReportsWhatItDid) { CheckObserved(tessik_sort, "tessik_sort", false); }
TEST(SortObserverTest, StableTessikSortReportsWhatItDid) {
    CheckObserved(stable_tessik_sort, "stable_tessik_sort", false);
}
TEST(SortObserverTest, PowerSortReportsWhatItDid) { CheckObserved(power_sort, "power_sort", true); }

// Every member is optional: an observer of moves alone sees every move, and
// one taken as a temporary works without statistics.
TEST(SortObserverTest, AnObserverMayHaveAnyMembers) {
    struct MovesOnly {
        uint64_t* moves;
        void move(It, It, It) { ++*moves; }
    };
    struct Nothing {};
    const auto keys = MakeValues(Shape::Random, 2000, 5, 100);
    List list = Listed(keys), quiet = Listed(keys);
    uint64_t moves = 0;
    sort_stats stats;
    power_sort(list, ByKey{true}, stats, MovesOnly{&moves});
    EXPECT_EQ(moves, stats.moves);
    tessik_sort(quiet, ByKey{true}, Nothing{});
    EXPECT_TRUE(std::is_sorted(quiet.begin(), quiet.end(), ByKey{true}));
}

}  // namespace
}  // namespace tessik
