// Sorts of the list kinds beyond std::list against each kind's own sort:
// std::forward_list<int32_t> (forward_list::sort, tessik::sort,
// tessik::forward_merge_sort) and Boost's intrusive list of objects held in
// one vector (list::sort, tessik::sort). Each round builds every
// contender's list afresh and times its sort once, contenders in turn
// (their order rotated each round); the figures are medians over the
// rounds, each ratio the median of the per-round ratios to the kind's own
// sort in that round, with its spread (lowest and highest). The pooled
// sort (every node in the one vector) is timed against tessik::sort on the
// same Boost list and on a list_head ring (tessik::ring_list); --pool runs
// those alone.
//
//   list_kinds_bench [--pool] [n] [rounds] [shape ...]
//   list_kinds_bench --partial [n] [rounds]
//
// The second form times tessik::partial_sort of the 100 smallest of a
// std::list<int32_t> of n random values against one walk of the list
// (summing it), in both layouts, the same way.
//
// shapes: random nearly-sorted few-distinct reversed (the defaults).
// Pin it (taskset -c) on a shared machine.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <forward_list>
#include <memory_resource>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <boost/intrusive/list.hpp>
#include <list>

#include <tessik/partial_sort.h>

#include <tessik/forward_merge_sort.h>
#include <tessik/pool_sort.h>
#include <tessik/ring_list.h>
#include <tessik/tessik_sort.h>
#include "shapes/Shapes.h"

namespace {

namespace bi = boost::intrusive;
using clock_type = std::chrono::steady_clock;

struct Item : bi::list_base_hook<> {
    int32_t key = 0;
};
using ItemList = bi::list<Item>;

// The node order: as allocated (ordered), or a random permutation of it.
std::vector<std::size_t> Placement(std::size_t n, bool scattered) {
    std::vector<std::size_t> p(n);
    std::iota(p.begin(), p.end(), std::size_t{0});
    if (scattered) std::shuffle(p.begin(), p.end(), std::mt19937_64(42));
    return p;
}

// A forward_list holding v, its nodes allocated in list order from an
// arena (so that the heap's reuse of freed nodes does not scatter them), or
// scattered: allocated in order holding their final places, then sorted by
// them.
using Forward = std::pmr::forward_list<int32_t>;
void MakeForward(Forward& list, const std::vector<int32_t>& v, const std::vector<std::size_t>& place) {
    auto tail = list.before_begin();
    for (std::size_t p : place) tail = list.insert_after(tail, static_cast<int32_t>(p));
    if (!std::is_sorted(place.begin(), place.end())) tessik::sort(list);
    std::size_t i = 0;
    for (int32_t& x : list) x = v[i++];
}

void LinkItems(std::vector<Item>& pool, ItemList& list, const std::vector<int32_t>& v,
               const std::vector<std::size_t>& place) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        Item& it = pool[place[i]];
        it.key = v[i];
        list.push_back(it);
    }
}

template <class L>
bool Ordered(const L& list) {
    return std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if constexpr (requires { a.key; }) return a.key < b.key;
        else return a < b;
    });
}

double Median(std::vector<double> x) {
    std::sort(x.begin(), x.end());
    const std::size_t m = x.size() / 2;
    return x.size() % 2 ? x[m] : (x[m - 1] + x[m]) / 2;
}

struct Contender {
    const char* kind;
    const char* name;
    bool baseline;
    std::function<double(const std::vector<int32_t>&, const std::vector<std::size_t>&)> run;  // seconds
};

template <class F>
double Timed(F&& f) {
    const auto t0 = clock_type::now();
    f();
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

std::vector<Contender> Contenders() {
    const auto forward = [](auto sort) {
        return [sort](const std::vector<int32_t>& v, const std::vector<std::size_t>& place) {
            std::pmr::monotonic_buffer_resource arena(v.size() * 16 + 4096);
            Forward list(&arena);
            MakeForward(list, v, place);
            const double s = Timed([&] { sort(list); });
            if (!Ordered(list)) std::abort();
            return s;
        };
    };
    const auto intrusive = [](auto sort) {
        return [sort](const std::vector<int32_t>& v, const std::vector<std::size_t>& place) {
            std::vector<Item> pool(v.size());
            ItemList list;
            LinkItems(pool, list, v, place);
            const double s = Timed([&] { sort(list); });
            if (!Ordered(list)) std::abort();
            list.clear();
            return s;
        };
    };
    const auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
    return {
        {"forward_list", "forward_list::sort", true, forward([](auto& l) { l.sort(); })},
        {"forward_list", "tessik::sort", false, forward([](auto& l) { tessik::sort(l); })},
        {"forward_list", "forward_merge_sort", false, forward([](auto& l) { tessik::forward_merge_sort(l); })},
        {"boost list", "list::sort", true, intrusive([byKey](auto& l) { l.sort(byKey); })},
        {"boost list", "tessik::sort", false,
         intrusive([](auto& l) { tessik::sort(l, std::less<>{}, &Item::key); })},
    };
}

// The pooled sort (every node in one vector) against tessik::sort on the
// same list: Boost's intrusive list and a list_head ring through
// tessik::ring_list, the objects linked as the placement says.
struct RingLink {
    RingLink* next;
    RingLink* prev;
};
struct RingItem {
    int32_t key = 0;
    RingLink link{};
};
const RingItem& RingOwner(const RingLink& h) {
    return *reinterpret_cast<const RingItem*>(reinterpret_cast<const char*>(&h) - offsetof(RingItem, link));
}

std::vector<Contender> PoolContenders() {
    const auto intrusive = [](bool pooled) {
        return [pooled](const std::vector<int32_t>& v, const std::vector<std::size_t>& place) {
            std::vector<Item> pool(v.size());
            ItemList list;
            LinkItems(pool, list, v, place);
            const double s = Timed([&] {
                if (pooled) tessik::sort(list, tessik::pool(pool.data(), pool.size()), std::less<>{}, &Item::key);
                else tessik::sort(list, std::less<>{}, &Item::key);
            });
            if (!Ordered(list)) std::abort();
            list.clear();
            return s;
        };
    };
    const auto ring = [](bool pooled) {
        return [pooled](const std::vector<int32_t>& v, const std::vector<std::size_t>& place) {
            std::vector<RingItem> pool(v.size());
            RingLink head{&head, &head};
            for (std::size_t i = 0; i < v.size(); ++i) {
                RingItem& it = pool[place[i]];
                it.key = v[i];
                it.link.prev = head.prev;
                it.link.next = &head;
                head.prev->next = &it.link;
                head.prev = &it.link;
            }
            tessik::ring_list<RingLink> list(head);
            const auto key = [](const RingLink& h) { return RingOwner(h).key; };
            const double s = Timed([&] {
                if (pooled) tessik::sort(list, tessik::pool(pool.data(), pool.size()), std::less<>{}, key);
                else tessik::sort(list, std::less<>{}, key);
            });
            if (!std::is_sorted(list.begin(), list.end(), [&](const RingLink& a, const RingLink& b) {
                    return key(a) < key(b);
                }))
                std::abort();
            return s;
        };
    };
    return {
        {"boost list", "tessik::sort", true, intrusive(false)},
        {"boost list", "pool sort", false, intrusive(true)},
        {"ring_list", "tessik::sort", true, ring(false)},
        {"ring_list", "pool sort", false, ring(true)},
    };
}

// The k = 100 smallest to the front, against one walk of the same list.
int Partial(std::size_t n, int rounds) {
    std::printf("n=%zu rounds=%d\n%-8s %-24s %10s %8s %17s\n", n, rounds, "layout", "what", "median ms", "ratio",
                "ratio lo..hi");
    const auto v = tessik::MakeValues(tessik::Shape::Random32, static_cast<int32_t>(n), 20240601u, 0u);
    for (bool scattered : {false, true}) {
        std::list<int32_t> list;
        std::vector<std::list<int32_t>::iterator> at;
        for (int32_t x : v) at.push_back(list.insert(list.end(), x));
        if (scattered) {
            std::shuffle(at.begin(), at.end(), std::mt19937_64(42));
            for (auto it : at) list.splice(list.end(), list, it);
        }
        std::vector<double> walk, partial, ratio;
        long long sink = 0;
        for (int r = 0; r < rounds; ++r) {
            const double w = Timed([&] { sink += std::accumulate(list.begin(), list.end(), 0LL); });
            const double p = Timed([&] { tessik::partial_sort(list, 100); });
            // The front back to where it was: the next round sorts the same list.
            for (auto it : at) list.splice(list.end(), list, it);
            walk.push_back(w);
            partial.push_back(p);
            ratio.push_back(p / w);
        }
        const char* layout = scattered ? "scatter" : "ordered";
        std::printf("%-8s %-24s %10.1f %8.3f %8.3f..%-8.3f\n", layout, "one walk", 1e3 * Median(walk), 1.0, 1.0, 1.0);
        std::printf("%-8s %-24s %10.1f %8.3f %8.3f..%-8.3f\n", layout, "partial_sort k=100", 1e3 * Median(partial),
                    Median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                    *std::max_element(ratio.begin(), ratio.end()));
        if (sink == 42) std::puts("");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--partial")
        return Partial(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000000, argc > 3 ? std::atoi(argv[3]) : 5);
    // --pool: the pooled kinds alone (the lists' own sorts take minutes at 10^7).
    const bool poolOnly = argc > 1 && std::string_view(argv[1]) == "--pool";
    if (poolOnly) {
        --argc;
        ++argv;
    }
    const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<std::string> shapes;
    for (int i = 3; i < argc; ++i) shapes.emplace_back(argv[i]);
    if (shapes.empty()) shapes = {"random", "nearly-sorted", "few-distinct", "reversed"};
    auto contenders = poolOnly ? std::vector<Contender>{} : Contenders();
    for (auto& c : PoolContenders()) contenders.push_back(std::move(c));
    std::printf("n=%zu rounds=%d\n%-8s %-10s %-13s %-20s %10s %8s %17s\n", n, rounds, "layout", "shape", "kind",
                "sort", "median ms", "ratio", "ratio lo..hi");
    for (bool scattered : {false, true}) {
        const auto place = Placement(n, scattered);
        for (const std::string& name : shapes) {
            const auto shape = tessik::ShapeNamed(name);
            if (!shape) {
                std::fprintf(stderr, "unknown shape %s\n", name.c_str());
                return 2;
            }
            const auto v = tessik::MakeValues(*shape, static_cast<int32_t>(n), 20240601u, 1000000u);
            std::vector<std::vector<double>> t(contenders.size());
            for (int r = 0; r < rounds; ++r)
                for (std::size_t k = 0; k < contenders.size(); ++k) {
                    const std::size_t c = (k + static_cast<std::size_t>(r)) % contenders.size();
                    t[c].push_back(contenders[c].run(v, place));
                }
            for (std::size_t c = 0; c < contenders.size(); ++c) {
                std::size_t b = c;
                while (!contenders[b].baseline) --b;
                std::vector<double> ratio;
                for (int r = 0; r < rounds; ++r) ratio.push_back(t[c][r] / t[b][r]);
                std::printf("%-8s %-10.10s %-13s %-20s %10.1f %8.3f %8.3f..%-8.3f\n",
                            scattered ? "scatter" : "ordered", name.c_str(), contenders[c].kind,
                            contenders[c].name, 1e3 * Median(t[c]), Median(ratio),
                            *std::min_element(ratio.begin(), ratio.end()),
                            *std::max_element(ratio.begin(), ratio.end()));
            }
            std::fflush(stdout);
        }
    }
}
