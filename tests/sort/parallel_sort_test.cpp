// tessik::sort on several threads against the sort on one: node for node
// the same list on every shape, size, element type, comparator, projection,
// thread count, node layout and kind of list; a throw from any thread
// carried to the caller with the list untouched; refused arrays; every
// policy. Built on its own under ThreadSanitizer too (test.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <execution>
#include <forward_list>
#include <functional>
#include <list>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/intrusive/list.hpp>

#include <tessik/parallel_sort.h>
#include <tessik/ring_list.h>
#include "ring_links.h"

// The sorts' arrays are taken with new (std::nothrow): the k-th such
// allocation from gRefuseAt on is refused, on request.
namespace {
std::atomic<long> gNothrowCalls{0};
std::atomic<long> gRefuseAt{-1};
bool Refused() {
    const long at = gRefuseAt.load();
    return at >= 0 && gNothrowCalls.fetch_add(1) >= at;
}
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (size >= 1024 && Refused()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (size >= 1024 && Refused()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    if (size >= 1024 && Refused()) return nullptr;
    try {
        return ::operator new(size, align);
    } catch (...) {
        return nullptr;
    }
}

namespace {

enum class Shape { kRandom, kWide, kSorted, kReversed, kFewDistinct, kNearlySorted, kOrganPipe, kSawtooth, kEqual };
constexpr Shape kShapes[] = {Shape::kRandom,       Shape::kWide,      Shape::kSorted,
                             Shape::kReversed,     Shape::kFewDistinct, Shape::kNearlySorted,
                             Shape::kOrganPipe,    Shape::kSawtooth,  Shape::kEqual};

const char* Name(Shape s) {
    switch (s) {
        case Shape::kRandom: return "random (ties)";
        case Shape::kWide: return "random over 32 bits";
        case Shape::kSorted: return "sorted";
        case Shape::kReversed: return "reversed";
        case Shape::kFewDistinct: return "few distinct";
        case Shape::kNearlySorted: return "nearly sorted";
        case Shape::kOrganPipe: return "organ pipe";
        case Shape::kSawtooth: return "sawtooth";
        case Shape::kEqual: return "all equal";
    }
    return "?";
}

std::vector<int32_t> Values(Shape shape, std::size_t n, uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v(n);
    const auto range = static_cast<int32_t>(std::max<std::size_t>(n / 2, 1));
    std::uniform_int_distribution<int32_t> in(0, range - 1);
    switch (shape) {
        case Shape::kRandom:
            for (auto& x : v) x = in(rng);
            break;
        case Shape::kWide:
            for (auto& x : v) x = static_cast<int32_t>(rng());
            break;
        case Shape::kSorted:
        case Shape::kReversed:
        case Shape::kNearlySorted:
            for (auto& x : v) x = in(rng);
            std::sort(v.begin(), v.end());
            if (shape == Shape::kReversed) std::reverse(v.begin(), v.end());
            if (shape == Shape::kNearlySorted)
                for (std::size_t k = 0; k < n / 100 + 1 && n > 1; ++k) std::swap(v[rng() % n], v[rng() % n]);
            break;
        case Shape::kFewDistinct:
            for (auto& x : v) x = static_cast<int32_t>(rng() % 4);
            break;
        case Shape::kOrganPipe:
            for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(std::min(i, n - i));
            break;
        case Shape::kSawtooth:
            for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(i % 1000);
            break;
        case Shape::kEqual:
            std::fill(v.begin(), v.end(), 5);
            break;
    }
    return v;
}

// A list of these values; scattered: the nodes allocated in a random order,
// then linked in list order.
template <class T, class Make>
std::list<T> MakeList(const std::vector<int32_t>& values, bool scattered, Make make) {
    std::list<T> list;
    std::vector<typename std::list<T>::iterator> at(values.size());
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    if (scattered) std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (std::size_t i : order) at[i] = list.insert(list.end(), make(values[i]));
    if (scattered)
        for (auto it : at) list.splice(list.end(), list, it);
    return list;
}

// Where each node came from: its place in the list before the sort.
template <class L>
std::vector<std::size_t> Places(const L& list, const std::unordered_map<const void*, std::size_t>& place) {
    std::vector<std::size_t> v;
    for (const auto& x : list) v.push_back(place.at(&x));
    return v;
}
template <class L>
std::unordered_map<const void*, std::size_t> PlaceOf(const L& list) {
    std::unordered_map<const void*, std::size_t> place;
    for (const auto& x : list) place.emplace(&x, place.size());
    return place;
}

// Both ways the links agree, and size() counts them.
template <class L>
::testing::AssertionResult LinksSound(const L& list) {
    std::vector<const void*> forward, backward;
    for (const auto& x : list) forward.push_back(&x);
    for (auto it = list.rbegin(); it != list.rend(); ++it) backward.push_back(&*it);
    std::reverse(backward.begin(), backward.end());
    if (forward != backward) return ::testing::AssertionFailure() << "links disagree";
    if (forward.size() != list.size()) return ::testing::AssertionFailure() << "size() " << list.size();
    return ::testing::AssertionSuccess();
}

// The list sorted with `threads` threads gives the same nodes in the same
// order as the same list sorted on one thread.
template <class T, class Make, class Comp, class Proj>
void ExpectAsSequential(const std::vector<int32_t>& values, bool scattered, unsigned threads, Make make, Comp comp,
                        Proj proj) {
    std::list<T> one = MakeList<T>(values, scattered, make);
    std::list<T> many = MakeList<T>(values, scattered, make);
    const auto placeOne = PlaceOf(one), placeMany = PlaceOf(many);
    tessik::sort(one, comp, proj);
    tessik::sort(tessik::threads(threads, 0), many, comp, proj);
    ASSERT_TRUE(LinksSound(many));
    ASSERT_EQ(Places(many, placeMany), Places(one, placeOne));
}

struct Record {
    int32_t key;
    std::string name;
};

// Each element type with the comparators and projections that choose each
// of the sort's entry layouts: a small key packed beside its node's
// offset, a key of 8 bytes beside the iterator, a text's head, the nodes
// themselves; and a comparator that ties often, where only stability
// decides the order.
void ExpectAsSequentialForEveryType(const std::vector<int32_t>& v, bool scattered, unsigned threads) {
    const auto same = [](int32_t x) { return x; };
    ExpectAsSequential<int32_t>(v, scattered, threads, same, std::less<>{}, std::identity{});
    ExpectAsSequential<int32_t>(v, scattered, threads, same, std::greater<>{}, std::identity{});
    const auto wide = [](int32_t x) { return static_cast<int64_t>(x) * 3; };
    ExpectAsSequential<int64_t>(v, scattered, threads, wide, [](int64_t a, int64_t b) { return a % 10 < b % 10; },
                                std::identity{});
    ExpectAsSequential<double>(v, scattered, threads, [](int32_t x) { return x * 0.5; }, std::less<>{},
                               std::identity{});
    const auto text = [](int32_t x) { return "item " + std::to_string(x); };
    ExpectAsSequential<std::string>(v, scattered, threads, text, std::less<>{}, std::identity{});
    const auto record = [](int32_t x) { return Record{x / 3, "r" + std::to_string(x % 50)}; };
    ExpectAsSequential<Record>(v, scattered, threads, record, std::less<>{}, &Record::key);
    ExpectAsSequential<Record>(v, scattered, threads, record, std::greater<>{},
                               [](const Record& r) -> const std::string& { return r.name; });
    ExpectAsSequential<Record>(v, scattered, threads, record,
                               [](const Record& a, const Record& b) { return a.key % 7 < b.key % 7; },
                               std::identity{});
}

// Sizes from just past the short path through the array sort's boundaries
// (drop-merge from parts of 1,024, the splice by key from 8,192 elements),
// thread counts that divide them evenly and not.
TEST(ParallelSort, SameOrderAsOneThreadOnEveryShapeTypeAndLayout) {
    for (Shape shape : kShapes)
        for (std::size_t n : {33u, 100u, 1500u, 9000u})
            for (unsigned threads : {2u, 3u, 4u, 7u})
                for (bool scattered : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << Name(shape) << ", n " << n << ", " << threads << " threads"
                                                      << (scattered ? ", scattered" : ", in memory order"));
                    ExpectAsSequentialForEveryType(Values(shape, n), scattered, threads);
                }
}

// Long enough that each thread's stretch is sorted by digits (parts of
// 16,384 entries and more) and merged from several parts.
TEST(ParallelSort, SameOrderAsOneThreadOnLongLists) {
    for (Shape shape : {Shape::kRandom, Shape::kWide, Shape::kFewDistinct, Shape::kNearlySorted, Shape::kReversed})
        for (unsigned threads : {2u, 4u})
            for (bool scattered : {false, true}) {
                SCOPED_TRACE(::testing::Message() << Name(shape) << ", " << threads << " threads"
                                                  << (scattered ? ", scattered" : ", in memory order"));
                const std::vector<int32_t> v = Values(shape, 120000);
                const auto same = [](int32_t x) { return x; };
                ExpectAsSequential<int32_t>(v, scattered, threads, same, std::less<>{}, std::identity{});
                ExpectAsSequential<int64_t>(v, scattered, threads, [](int32_t x) { return int64_t{x} << 20; },
                                            std::greater<>{}, std::identity{});
            }
}

// ---------------------------------------------------------------------------
// Lists other than std::list: a ring of C-style links and Boost's intrusive
// list have their links written by the threads; a list that only offers
// splice is relinked by one; a singly linked list is sorted on one thread.

struct RingNode {
    RingNode* next = nullptr;
    RingNode* prev = nullptr;
    int32_t value = 0;
};

struct Item : boost::intrusive::list_base_hook<> {
    int32_t value = 0;
};

// std::list seen only through what a tessik::splice_list offers.
template <class T>
class SpliceOnly {
public:
    using value_type = T;
    using iterator = typename std::list<T>::iterator;
    explicit SpliceOnly(std::list<T>& list) : list_(&list) {}
    iterator begin() const { return list_->begin(); }
    iterator end() const { return list_->end(); }
    void splice(iterator pos, SpliceOnly&, iterator first, iterator last) { list_->splice(pos, *list_, first, last); }

private:
    std::list<T>* list_;
};

TEST(ParallelSort, OtherListsAsOneThread) {
    for (Shape shape : {Shape::kRandom, Shape::kFewDistinct, Shape::kNearlySorted, Shape::kReversed})
        for (std::size_t n : {40u, 5000u, 30000u}) {
            SCOPED_TRACE(::testing::Message() << Name(shape) << ", n " << n);
            const std::vector<int32_t> v = Values(shape, n);
            const auto by = [](const RingNode& r) { return r.value; };
            // Rings: the nodes' places in one vector are their identity.
            std::vector<RingNode> ringOne(n), ringMany(n);
            RingNode headOne, headMany;
            tessik::test::MakeEmptyRing(headOne);
            tessik::test::MakeEmptyRing(headMany);
            for (std::size_t i = 0; i < n; ++i) {
                ringOne[i].value = ringMany[i].value = v[i];
                tessik::test::AppendToRing(headOne, ringOne[i]);
                tessik::test::AppendToRing(headMany, ringMany[i]);
            }
            tessik::ring_list<RingNode> one(headOne), many(headMany);
            tessik::sort(one, std::less<>{}, by);
            tessik::sort(tessik::threads(4, 0), many, std::less<>{}, by);
            std::vector<std::ptrdiff_t> atOne, atMany;
            for (auto& r : one) atOne.push_back(&r - ringOne.data());
            for (auto& r : many) atMany.push_back(&r - ringMany.data());
            for (const RingNode* p = headMany.next; p != &headMany; p = p->next) ASSERT_EQ(p->next->prev, p);
            EXPECT_EQ(atMany, atOne) << "ring";

            std::vector<Item> itemsOne(n), itemsMany(n);
            boost::intrusive::list<Item> bOne, bMany;
            for (std::size_t i = 0; i < n; ++i) {
                itemsOne[i].value = itemsMany[i].value = v[i];
                bOne.push_back(itemsOne[i]);
                bMany.push_back(itemsMany[i]);
            }
            tessik::sort(bOne, std::less<>{}, &Item::value);
            tessik::sort(tessik::threads(3, 0), bMany, std::less<>{}, &Item::value);
            atOne.clear();
            atMany.clear();
            for (auto& r : bOne) atOne.push_back(&r - itemsOne.data());
            for (auto& r : bMany) atMany.push_back(&r - itemsMany.data());
            EXPECT_TRUE(LinksSound(bMany));
            EXPECT_EQ(atMany, atOne) << "boost::intrusive::list";
            bOne.clear();
            bMany.clear();

            const auto same = [](int32_t x) { return x; };
            std::list<int32_t> lOne = MakeList<int32_t>(v, true, same), lMany = MakeList<int32_t>(v, true, same);
            const auto placeOne = PlaceOf(lOne), placeMany = PlaceOf(lMany);
            SpliceOnly<int32_t> viewMany(lMany);
            tessik::sort(lOne, std::greater<>{});
            tessik::sort(tessik::threads(2, 0), viewMany, std::greater<>{});
            EXPECT_TRUE(LinksSound(lMany));
            EXPECT_EQ(Places(lMany, placeMany), Places(lOne, placeOne)) << "a list that only splices";

            std::forward_list<int32_t> fOne(v.begin(), v.end()), fMany(v.begin(), v.end());
            tessik::sort(fOne);
            tessik::sort(std::execution::par, fMany);
            EXPECT_EQ(fMany, fOne) << "forward_list";
        }
}

// Stretches that do not interleave are put in order without a merge: in
// turn (each stretch out of order inside, the stretches rising), backwards
// (descending blocks), and the near misses that must still be merged: a
// tie across a junction of descending stretches, one entry over a
// junction. Through every list kind's relink: links written by the
// threads, and spliced by one.
TEST(ParallelSort, StretchesInOrderAsOneThread) {
    constexpr std::size_t n = 24000;  // four stretches of 6000, three of 8000
    const auto make = [&](int which) {
        std::vector<int32_t> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto k = static_cast<int32_t>(i);
            switch (which) {
                case 0: v[i] = k / 6000 * 6000 + (5999 - k % 6000); break;   // rising, each reversed
                case 1: v[i] = (23 - k / 1000) * 1000 + k % 1000; break;        // blocks of 1000 descending
                case 2: v[i] = (static_cast<int32_t>(n) - k) / 2; break;       // descending, ties
                case 3: v[i] = static_cast<int32_t>(n) - k; break;             // descending
            }
        }
        if (which == 0) std::swap(v[5999], v[6000]);  // rising, but for one pair over the first junction
        return v;
    };
    for (int which : {0, 1, 2, 3})
        for (unsigned threads : {2u, 3u, 4u})
            for (bool scattered : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "input " << which << ", " << threads << " threads"
                                                  << (scattered ? ", scattered" : ", in memory order"));
                const std::vector<int32_t> v = make(which);
                const auto same = [](int32_t x) { return x; };
                ExpectAsSequential<int32_t>(v, scattered, threads, same, std::less<>{}, std::identity{});
                ExpectAsSequential<int32_t>(v, scattered, threads, [](int32_t x) { return x / 7; }, std::less<>{},
                                            std::identity{});
                std::list<int32_t> one = MakeList<int32_t>(v, scattered, same),
                                   many = MakeList<int32_t>(v, scattered, same);
                const auto placeOne = PlaceOf(one), placeMany = PlaceOf(many);
                SpliceOnly<int32_t> view(many);
                tessik::sort(one);
                tessik::sort(tessik::threads(threads, 0), view);
                EXPECT_TRUE(LinksSound(many));
                EXPECT_EQ(Places(many, placeMany), Places(one, placeOne)) << "a list that only splices";
            }
}

// Every standard policy, and a thread count of one or none, gives the same.
TEST(ParallelSort, EveryPolicySortsTheSame) {
    const std::vector<int32_t> v = Values(Shape::kRandom, 200000);
    const auto same = [](int32_t x) { return x; };
    std::list<int32_t> expected = MakeList<int32_t>(v, false, same);
    tessik::sort(expected);
    const auto check = [&](const auto& policy, const char* what) {
        std::list<int32_t> list = MakeList<int32_t>(v, false, same);
        tessik::sort(policy, list);
        EXPECT_EQ(list, expected) << what;
    };
    check(std::execution::seq, "seq");
    check(std::execution::unseq, "unseq");
    check(std::execution::par, "par");
    check(std::execution::par_unseq, "par_unseq");
    check(tessik::threads(0), "no threads");
    check(tessik::threads(1), "one thread");
    check(tessik::threads(200), "more threads than it runs");
}

// ---------------------------------------------------------------------------
// Failures: a throw from comp or proj in any thread, and refused arrays.

struct Thrown {
    long at;
};

// Throws at its k-th call, counted over every thread.
struct ThrowAt {
    std::atomic<long>* calls;
    long at;
    bool operator()(int64_t a, int64_t b) const {
        if (calls->fetch_add(1) + 1 == at) throw Thrown{at};
        return a < b;
    }
};

// A throw at any point (the check for order, the fill, a thread's stretch,
// a cut, a merge round) reaches the caller once every thread is joined,
// and the list is as it was: every comparison comes before it is relinked.
TEST(ParallelSort, AThrowInAnyThreadLeavesTheListUntouched) {
    constexpr std::size_t kN = 40000;
    const auto wide = [](int32_t x) { return int64_t{x}; };
    for (Shape shape : {Shape::kRandom, Shape::kNearlySorted, Shape::kReversed})
        for (bool scattered : {false, true}) {
            // How many calls the whole sort makes, to throw at points through it.
            std::atomic<long> calls{0};
            std::list<int64_t> probe = MakeList<int64_t>(Values(shape, kN), scattered, wide);
            tessik::sort(tessik::threads(4, 0), probe, ThrowAt{&calls, -1});
            const long total = calls.load();
            ASSERT_GT(total, static_cast<long>(kN));
            for (long at : {1L, 2L, total / 10, total / 3, total / 2, total * 9 / 10, total - 1, total}) {
                SCOPED_TRACE(::testing::Message() << Name(shape) << ", throw at call " << at << " of " << total
                                                  << (scattered ? ", scattered" : ""));
                std::list<int64_t> list = MakeList<int64_t>(Values(shape, kN), scattered, wide);
                std::vector<const int64_t*> before;
                for (const auto& x : list) before.push_back(&x);
                calls = 0;
                try {
                    tessik::sort(tessik::threads(4, 0), list, ThrowAt{&calls, at});
                    ADD_FAILURE() << "no throw";
                } catch (const Thrown& t) {
                    EXPECT_EQ(t.at, at);
                }
                std::vector<const int64_t*> after;
                for (const auto& x : list) after.push_back(&x);
                EXPECT_EQ(after, before);
                EXPECT_TRUE(LinksSound(list));
            }
        }
}

TEST(ParallelSort, AThrowingProjectionIsCarriedToo) {
    std::list<int32_t> list = MakeList<int32_t>(Values(Shape::kWide, 50000), true, [](int32_t x) { return x; });
    const std::list<int32_t> before = list;
    std::atomic<int> calls{0};
    const auto key = [&](int32_t x) {
        if (calls.fetch_add(1) == 30000) throw Thrown{30000};  // in the fill
        return x;
    };
    EXPECT_THROW(tessik::sort(tessik::threads(2, 0), list, std::less<>{}, key), Thrown);
    EXPECT_EQ(list, before);
}

// Where either array (or both) is refused, the sort on one thread runs:
// the same order.
TEST(ParallelSort, RefusedArraysGiveTheSameOrder) {
    const std::vector<int32_t> v = Values(Shape::kRandom, 30000);
    const auto same = [](int32_t x) { return x; };
    for (long refuse : {0L, 1L})
        for (bool scattered : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "refused from allocation " << refuse);
            std::list<int32_t> one = MakeList<int32_t>(v, scattered, same);
            std::list<int32_t> many = MakeList<int32_t>(v, scattered, same);
            const auto placeOne = PlaceOf(one), placeMany = PlaceOf(many);
            tessik::sort(one);
            gNothrowCalls = 0;
            gRefuseAt = refuse;
            tessik::sort(tessik::threads(4, 0), many);
            gRefuseAt = -1;
            EXPECT_TRUE(LinksSound(many));
            EXPECT_EQ(Places(many, placeMany), Places(one, placeOne));
        }
}

}  // namespace
