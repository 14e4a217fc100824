#pragma once

// tessik::sort: the fastest stable sort of a linked list here, for when a
// buffer of one pointer per element may be spent on it.
//
//   tessik::sort(list)
//   tessik::sort(list, comp)          comp(a, b): a must come strictly before b
//   tessik::sort(list, comp, proj)    compares comp(proj(a), proj(b))
//
// comp defaults to std::less<>, proj to std::identity, as for
// std::ranges::sort; comp must be a strict weak order on the projected
// values. The list is std::list or any tessik::splice_list. Elements are never
// copied, moved or swapped: nodes are relinked, so iterators and references
// stay valid. The sort is stable (tessik::sort.is_stable).
//
// Which sort to use:
// - tessik::sort when memory allows: it is the fastest, about as fast as or
//   faster than copying the iterators into a std::vector, std::sort-ing them
//   and relinking, and much faster on input that is partly in order.
// - tessik::power_sort when no buffer may be taken: in place, stable,
//   n log2 n + O(n) comparisons, but it walks the list's nodes, which is
//   slower once they no longer fit in cache.
// - tessik::tessik_sort when the program's exact order and counts matter.
//
// How it works. The list is first walked while it is in order: input already
// in order (non-descending) costs n - 1 comparisons, no relinking and no
// allocation; input strictly descending from end to end is reversed by
// relinking, without a buffer either. Otherwise one array of entries is taken
// and filled in list order, in parts: the first part takes about 2/3 of the
// array and is sorted by natural-run powersort (Munro and Wild, 2018;
// non-descending runs kept, strictly descending ones reversed, short ones
// lengthened by binary insertion) with the still empty last third of the
// array as the merge buffer; the next part takes 2/3 of what is left, and so
// on, down to a short tail sorted by insertion. Then one merge of these
// parts, weighted by their sizes (a part of the first 2/3 of the elements
// costs one comparison an element, the next two, ...; ties to the earlier
// part), relinks the list in a single pass, leaving every node that is
// already in place where it is. Merges prefetch the nodes they are about to
// compare, which the array makes known in advance: this hides most of the
// memory latency a list sort otherwise waits on.
//
// Memory: one entry per element, taken with new (std::nothrow): the list's
// iterator (a pointer, 8 bytes) without a projection; with a projection
// whose result is a trivially copyable value of at most 16 bytes (an integer
// member, a string_view), the entry also holds that key, so comparisons read
// only the array. If the buffer cannot be had, the list is sorted in place
// by tessik::power_sort instead (same result, slower); nothing else is
// allocated, and the list's allocator is never used.
//
// Complexity: O(n log n) comparisons in the worst case (about n log2 n + 1.5n
// for random input), fewer for input with long runs in order; O(n) for input
// in order or strictly descending.
//
// Exceptions: comp and proj are only ever called before the list is first
// relinked, except in the final merge. So if one of them throws while the
// list is walked or its parts sorted, the list is unchanged (the strong
// guarantee). If one throws during the final merge, the basic guarantee
// holds: every element is still in the list exactly once, the list is sound,
// and the order is unspecified. The in-place fallback gives the basic
// guarantee. With a projection, the fallback calls proj on const elements.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <tessik/tessik_sort.h>

namespace tessik {
namespace detail {

template <class It>
inline void relink_prefetch([[maybe_unused]] It it) {
#if defined(__GNUC__)
    __builtin_prefetch(std::addressof(*it));
#endif
}

// Entries that are the list's iterators: every comparison reads two nodes.
template <class It, class Comp, class Proj>
struct node_entries {
    using entry = It;
    static constexpr bool kReadsNodes = true;

    Comp& comp;
    Proj& proj;

    entry make(It it) { return it; }
    static It node(const entry& e) { return e; }
    bool less(const entry& a, const entry& b) {
        return std::invoke(comp, std::invoke(proj, *a), std::invoke(proj, *b));
    }
};

// Entries that hold the projected key next to the iterator: comparisons read
// only the array.
template <class It, class Key, class Comp, class Proj>
struct keyed_entries {
    struct entry {
        Key key;
        It at;
    };
    static constexpr bool kReadsNodes = false;

    Comp& comp;
    Proj& proj;

    entry make(It it) { return entry{std::invoke(proj, *it), it}; }
    static It node(const entry& e) { return e.at; }
    bool less(const entry& a, const entry& b) { return std::invoke(comp, a.key, b.key); }
};

template <class It, class Proj>
using projected_key = std::remove_cvref_t<std::invoke_result_t<Proj&, std::iter_reference_t<It>>>;

// A projection's key is kept in the entry when it is a small plain value.
template <class It, class Proj>
constexpr bool keep_keys() {
    if constexpr (std::is_same_v<Proj, std::identity>) {
        return false;
    } else {
        using key = projected_key<It, Proj>;
        return std::is_trivially_copyable_v<key> && std::is_default_constructible_v<key> &&
               sizeof(key) <= 16;
    }
}

template <class L>
std::size_t relink_list_size(L& list) {
    if constexpr (requires { { list.size() } -> std::convertible_to<std::size_t>; })
        return list.size();
    else
        return static_cast<std::size_t>(std::distance(list.begin(), list.end()));
}

// Moves the node at `it` in front of `pos` within the list.
template <class L>
void relink_before(L& list, typename L::iterator pos, typename L::iterator it) {
    if constexpr (requires { list.splice(pos, list, it); })
        list.splice(pos, list, it);
    else
        list.splice(pos, list, it, std::next(it));
}

// The power of the boundary between neighbouring runs [s, s + n1) and
// [s + n1, s + n1 + n2) of a sequence of n: the first bit in which the binary
// fractions of the runs' midpoints differ (powersort's merge priority).
inline unsigned relink_power(std::size_t s, std::size_t n1, std::size_t n2, std::size_t n) {
    std::size_t a = 2 * s + n1;
    std::size_t b = a + n1 + n2;
    unsigned power = 1;
    for (;; ++power) {
        if (a >= n) {
            a -= n;
            b -= n;
        } else if (b >= n) {
            return power;
        }
        a *= 2;
        b *= 2;
    }
}

template <class L, class Entries>
class relink_sorter {
public:
    using It = typename L::iterator;
    using entry = typename Entries::entry;

    static constexpr std::size_t kMinRun = 24;   // shorter runs are lengthened by insertion
    static constexpr std::size_t kAhead = 16;    // prefetch distance in a run, in entries
    static constexpr std::size_t kMaxParts = 64;

    relink_sorter(L& list, Entries entries, entry* a, std::size_t n)
        : list_(list), e_(entries), a_(a), n_(n), cur_(list.begin()) {}

    // Fills and sorts the array in parts, then relinks the list.
    void run() {
        std::size_t bounds[kMaxParts + 1];
        std::size_t parts = 0;
        std::size_t s = 0;
        bounds[0] = 0;
        while (s < n_) {
            const std::size_t free = n_ - s;
            std::size_t len;
            if (free <= kMinRun) {
                len = extend(a_ + s, 0, free);
            } else {
                const std::size_t target = free - (free + 2) / 3;
                len = sort_part(a_ + s, free, target, a_ + s + target);
            }
            s += len;
            bounds[++parts] = s;
        }
        relink(bounds, parts);
    }

private:
    bool less(const entry& x, const entry& y) { return e_.less(x, y); }

    void prefetch(const entry& x) {
        if constexpr (Entries::kReadsNodes) relink_prefetch(Entries::node(x));
    }

    entry take() {
        entry e = e_.make(cur_);
        ++cur_;
        return e;
    }

    // Reads the natural run from the cursor into d, at most `most` (>= 1)
    // entries; a strictly descending run is reversed.
    std::size_t collect(entry* d, std::size_t most) {
        d[0] = take();
        if (most == 1) return 1;
        d[1] = take();
        std::size_t k = 2;
        if (less(d[1], d[0])) {
            while (k < most) {
                entry e = e_.make(cur_);
                if (!less(e, d[k - 1])) break;
                d[k++] = e;
                ++cur_;
            }
            std::reverse(d, d + k);
        } else {
            while (k < most) {
                entry e = e_.make(cur_);
                if (less(e, d[k - 1])) break;
                d[k++] = e;
                ++cur_;
            }
        }
        return k;
    }

    // d[0, have) is sorted: reads entries up to d[want) and inserts each
    // after the equal ones before it.
    std::size_t extend(entry* d, std::size_t have, std::size_t want) {
        for (std::size_t i = have; i < want; ++i) {
            entry e = take();
            std::size_t lo = 0, hi = i;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (less(e, d[mid])) hi = mid;
                else lo = mid + 1;
            }
            std::move_backward(d + lo, d + i, d + i + 1);
            d[lo] = e;
        }
        return std::max(have, want);
    }

    // Sorts the next part into d: `free` entries are left in the list, the
    // part aims at `target` of them; buf holds at least target / 2 entries.
    // A first run reaching past target makes the part alone. Returns the
    // part's length.
    std::size_t sort_part(entry* d, std::size_t free, std::size_t target, entry* buf) {
        std::size_t len = collect(d, free);
        if (len >= target) return len;
        len = extend(d, len, std::min(kMinRun, target));

        struct pending {
            std::size_t start;
            std::size_t len;
            unsigned power;
        };
        pending stack[66];
        std::size_t depth = 0;
        std::size_t start = 0;
        while (start + len < target) {
            const std::size_t next = start + len;
            std::size_t nextLen = collect(d + next, target - next);
            nextLen = extend(d + next, nextLen, std::min(kMinRun, target - next));
            const unsigned p = relink_power(start, len, nextLen, target);
            while (depth > 0 && stack[depth - 1].power > p) {
                const pending& below = stack[--depth];
                merge(d + below.start, below.len, len, buf);
                start = below.start;
                len += below.len;
            }
            stack[depth++] = pending{start, len, p};
            start = next;
            len = nextLen;
        }
        while (depth > 0) {
            const pending& below = stack[--depth];
            merge(d + below.start, below.len, len, buf);
            start = below.start;
            len += below.len;
        }
        return target;
    }

    // Merges the sorted d[0, na) and d[na, na + nb); buf holds min(na, nb).
    void merge(entry* d, std::size_t na, std::size_t nb, entry* buf) {
        entry* mid = d + na;
        entry* end = mid + nb;
        if (!less(*mid, mid[-1])) return;  // already in order
        // Entries of the first run not after the second's first, and of the
        // second run not before the first's last, stay where they are.
        d = std::upper_bound(d, mid, *mid, [this](const entry& x, const entry& y) { return less(x, y); });
        end = std::lower_bound(mid, end, mid[-1], [this](const entry& x, const entry& y) { return less(x, y); });
        if (mid - d <= end - mid) merge_forward(d, mid, end, buf);
        else merge_backward(d, mid, end, buf);
    }

    // The first run is the shorter: it goes to buf. The second run's last
    // entry comes before the first's, so the second runs out first.
    void merge_forward(entry* d, entry* mid, entry* end, entry* buf) {
        entry* p = buf;
        entry* const pEnd = std::copy(d, mid, buf);
        entry* q = mid;
        entry* out = d;
        for (std::size_t i = 0; i < kAhead && p + i < pEnd; ++i) prefetch(p[i]);
        for (std::size_t i = 0; i < kAhead && q + i < end; ++i) prefetch(q[i]);
        while (q < end) {
            if (less(*q, *p)) {
                if (q + kAhead < end) prefetch(q[kAhead]);
                *out++ = *q++;
            } else {
                if (p + kAhead < pEnd) prefetch(p[kAhead]);
                *out++ = *p++;
            }
        }
        std::copy(p, pEnd, out);
    }

    // The second run is the shorter: it goes to buf, and the merge runs from
    // the back. The first run's first entry comes after the second's, so the
    // first runs out first.
    void merge_backward(entry* d, entry* mid, entry* end, entry* buf) {
        entry* const pEnd = std::copy(mid, end, buf);
        entry* p = pEnd;  // buf[.., p) left
        entry* q = mid;   // d[.., q) left
        entry* out = end;
        for (std::size_t i = 1; i <= kAhead && p - i >= buf; ++i) prefetch(p[-static_cast<std::ptrdiff_t>(i)]);
        for (std::size_t i = 1; i <= kAhead && q - i >= d; ++i) prefetch(q[-static_cast<std::ptrdiff_t>(i)]);
        while (q > d) {
            if (less(p[-1], q[-1])) {
                if (q - d > static_cast<std::ptrdiff_t>(kAhead)) prefetch(q[-1 - static_cast<std::ptrdiff_t>(kAhead)]);
                *--out = *--q;
            } else {
                if (p - buf > static_cast<std::ptrdiff_t>(kAhead)) prefetch(p[-1 - static_cast<std::ptrdiff_t>(kAhead)]);
                *--out = *--p;
            }
        }
        std::copy(buf, p, d);
    }

    // The final merge of the sorted parts a_[bounds[k], bounds[k + 1]),
    // straight into the list. win[k] is the part whose head comes first
    // among parts k, k + 1, ... (ties to the earlier part), or -1 when they
    // are all done; taking an entry of part j costs j + 1 comparisons.
    void relink(const std::size_t* bounds, std::size_t parts) {
        unplaced_ = list_.begin();
        end_ = list_.end();
        entry* head[kMaxParts];
        entry* stop[kMaxParts];
        int win[kMaxParts + 1];
        for (std::size_t k = 0; k < parts; ++k) {
            head[k] = a_ + bounds[k];
            stop[k] = a_ + bounds[k + 1];
            for (std::size_t i = 0; i < kAhead && head[k] + i < stop[k]; ++i) read_ahead(head[k] + i, i);
        }
        const auto better = [&](std::size_t k, int w) -> int {
            if (head[k] == stop[k]) return w;
            if (w < 0) return static_cast<int>(k);
            return less(*head[w], *head[k]) ? w : static_cast<int>(k);
        };
        win[parts] = -1;
        for (std::size_t k = parts; k-- > 0;) win[k] = better(k, win[k + 1]);

        for (;;) {
            const int j = win[0];
            if (j < 0) return;
            entry* h = head[j];
            place(Entries::node(*h));
            if (h + kAhead < stop[j]) read_ahead(h + kAhead, kAhead);
            head[j] = h + 1;
            for (std::size_t k = static_cast<std::size_t>(j) + 1; k-- > 0;) win[k] = better(k, win[k + 1]);
        }
    }

    // Entry e is due in `distance` steps of its part: prefetch its node, and
    // when it is half way there, the neighbours its relinking will write.
    void read_ahead(entry* e, std::size_t distance) {
        relink_prefetch(Entries::node(*e));
        if (distance >= kAhead / 2) {
            const It at = Entries::node(e[-static_cast<std::ptrdiff_t>(kAhead / 2)]);
            if (at != list_.begin()) relink_prefetch(std::prev(at));
            const It after = std::next(at);
            if (after != end_) relink_prefetch(after);
        }
    }

    // The list is the placed nodes in sorted order, then the others in their
    // first order, from unplaced_ on: x is placed next.
    void place(It x) {
        if (x == unplaced_) ++unplaced_;
        else relink_before(list_, unplaced_, x);
    }

    L& list_;
    Entries e_;
    entry* const a_;
    const std::size_t n_;
    It cur_;
    It unplaced_{};
    It end_{};
};

struct relink_sort_fn {
    static constexpr bool is_stable = true;

    template <splice_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>>
    void operator()(L& list, Comp comp = {}, Proj proj = {}) const {
        using It = typename L::iterator;
        const It first = list.begin();
        const It end = list.end();
        if (first == end) return;
        const auto less = [&](It x, It y) {
            return std::invoke(comp, std::invoke(proj, *x), std::invoke(proj, *y));
        };

        // The first run: in order to the end costs n - 1 comparisons and
        // nothing else; strictly descending to the end is reversed in place.
        It at = first;
        It next = std::next(at);
        if (next == end) return;
        if (less(next, at)) {
            do {
                at = next;
                ++next;
            } while (next != end && less(next, at));
            if (next == end) {
                for (It it = std::next(list.begin()); it != end;) {
                    const It move = it++;
                    relink_before(list, list.begin(), move);
                }
                return;
            }
        } else {
            do {
                at = next;
                ++next;
            } while (next != end && !less(next, at));
            if (next == end) return;
        }

        const std::size_t n = relink_list_size(list);
        if constexpr (keep_keys<It, Proj>()) {
            using entries = keyed_entries<It, projected_key<It, Proj>, Comp, Proj>;
            run_with<entries>(list, n, entries{comp, proj}, comp, proj);
        } else {
            using entries = node_entries<It, Comp, Proj>;
            run_with<entries>(list, n, entries{comp, proj}, comp, proj);
        }
    }

private:
    template <class Entries, class L, class Comp, class Proj>
    static void run_with(L& list, std::size_t n, Entries entries, Comp& comp, Proj& proj) {
        using entry = typename Entries::entry;
        std::unique_ptr<entry[]> buf(new (std::nothrow) entry[n]);
        if (!buf) {
            using value = std::iter_value_t<typename L::iterator>;
            tessik::power_sort(list, [&](const value& x, const value& y) {
                return std::invoke(comp, std::invoke(proj, x), std::invoke(proj, y));
            });
            return;
        }
        relink_sorter<L, Entries>(list, entries, buf.get(), n).run();
    }
};

}  // namespace detail

inline constexpr detail::relink_sort_fn sort{};

}  // namespace tessik
