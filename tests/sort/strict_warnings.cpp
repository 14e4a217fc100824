// Compiled, never run: every public entry point instantiated on a few
// element types, with the headers given by -I (not as system headers) and
// warnings as errors, since users who vendor the headers build that way.
#include <cstddef>
#include <cstdint>
#include <execution>
#include <forward_list>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <tessik/forward_merge_sort.h>
#include <tessik/merge.h>
#include <tessik/parallel_sort.h>
#include <tessik/partial_sort.h>
#include <tessik/pool_sort.h>
#include <tessik/ring_list.h>
#include <tessik/sort.h>
#include <tessik/tessik_sort.h>

namespace strict_warnings {

// No operator< is declared here, so each call that sorts records has to bring its own projection
// or comparator.
struct Record {
    std::string name;
    std::int64_t price = 0;
};

// A node with links and no value: a key can only come from the object that the node is embedded
// in.
struct list_head {
    list_head *next, *prev;
};
// The link sits after priority, at an offset above zero, so getting from a link back to its Job
// takes a real subtraction, not just a cast.
struct Job {
    int priority;
    list_head link;
};

void InstantiateEveryEntryPoint(std::list<int>& ints, std::list<std::int64_t>& longs, std::list<double>& doubles,
                                std::list<Record>& records, std::forward_list<int>& forward,
                                std::forward_list<Record>& forwardRecords, list_head& head, std::vector<Job>& jobs) {
    tessik::sort(ints);
    tessik::sort(longs, std::greater<>{});
    tessik::sort(doubles, [](double a, double b) { return a < b; });
    tessik::sort(records, std::less<>{}, &Record::name);
    tessik::sort(records, [](const Record& a, const Record& b) { return a.price < b.price; });
    tessik::sort(forward);
    tessik::sort(forwardRecords, std::less<>{}, &Record::price);
    tessik::forward_merge_sort(forward);
    // The range form leaves the first element out; std::next on begin() needs a list that is not
    // empty.
    tessik::sort(ints, std::next(ints.begin()), ints.end());
    tessik::partial_sort(longs, 3);
    std::list<int> other{3, 1, 2};
    tessik::merge(ints, other);
    tessik::sort(std::execution::par, records, std::less<>{}, &Record::price);
    tessik::sort(tessik::threads(2), ints);
    tessik::sort_stats stats;
    // The projection comes before the stats argument, so std::identity is spelled out to reach it.
    tessik::sort(longs, std::less<>{}, std::identity{}, stats);
    tessik::tessik_sort(ints, stats);
    tessik::stable_tessik_sort(longs);
    tessik::power_sort(doubles);
    // Steps back from the embedded link to its Job. The cast to const char* makes the subtraction
    // count bytes, as offsetof does; on a list_head pointer it would count whole nodes. It holds
    // only for a node that is the link of a Job.
    const auto priority = [](const list_head& h) {
        return reinterpret_cast<const Job*>(reinterpret_cast<const char*>(&h) - offsetof(Job, link))->priority;
    };
    tessik::ring_list<list_head> ring(head);
    tessik::sort(ring, std::less<>{}, priority);
    // Same order and projection as the call before; only the pool, given as the array's start and
    // its element count, is added.
    tessik::sort(ring, tessik::pool(jobs.data(), jobs.size()), std::less<>{}, priority);
}

}  // namespace strict_warnings
