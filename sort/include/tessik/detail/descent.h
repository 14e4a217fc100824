#pragma once

// The check for descent: a list whose first pair strictly descends is
// checked for descending wholly, one comparison a pair and two a tie, by two
// walks from either end; ties are noted (the first 64 where they lie, then
// one bit a pair). A list wholly descending is reversed in place where its
// nodes lie close together; once they are seen to lie scattered, the check
// goes on in the array, in the same order, so that the comparisons do not
// depend on the layout (docs/relinking-sort.md, "Descent").

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>

#include <tessik/detail/config.h>
#include <tessik/detail/entries.h>
#include <tessik/detail/key_digits.h>
#include <tessik/detail/list_ops.h>
#include <tessik/detail/phase_hooks.h>
#include <tessik/detail/prefetch.h>

namespace tessik::detail {

inline constexpr std::size_t kDescentAhead = 16;  // prefetch distance of the check in the array

// Which pairs of neighbours in a descending list tie (pair p: nodes p and
// p + 1): the first kFew where they were found, then one bit a pair, taken
// when more come (n / 8 bytes). Where the bits cannot be had, any() still
// says whether two neighbours tie, and the ties are found again by
// comparing.
class tie_marks {
public:
    static constexpr std::size_t kFew = 64;

    explicit tie_marks(std::size_t n) : n_(n) {}
    void mark(std::size_t p) {
        if (count_ < kFew) {
            few_[count_] = p;
        } else if (count_ == kFew) {
            bits_.reset(new (std::nothrow) std::uint64_t[(n_ + 63) / 64]());
            if (bits_)
                for (std::size_t q : few_) set(q);
            // The pairs the two walks (from either end) have passed.
            std::size_t front = 0, back = n_;
            for (std::size_t q : few_) {
                if (q < n_ / 2) front = std::max(front, q + 1);
                else back = std::min(back, q);
            }
            dense_ = bits_ && kFew * 8 > front + (n_ - back);
        }
        if (bits_) set(p);
        ++count_;
    }
    // mark(p) where tie. Where the first kFew + 1 ties came one pair in
    // eight or more, without a branch: ties found at random cost a
    // mispredicted branch each, while writing the bits at every pair chains
    // the walks' steps through memory, which costs a list with few ties
    // more than its branch (10^6 descending values, ties 1 pair in 3:
    // 13.0 -> 9.2 ms; 1 in 20: 8.6 -> 10.5 ms without the test). The count
    // is then no longer kept: only few() and any() are asked, and they stay
    // false and true.
    void mark_if(std::size_t p, bool tie) {
        if (dense_) bits_[p / 64] |= std::uint64_t{tie} << (p % 64);
        else if (tie) mark(p);
    }
    bool any() const { return count_ > 0; }
    // Only the first kFew: no bits taken.
    bool few() const { return count_ <= kFew; }
    bool known() const { return few() || bits_ != nullptr; }
    // The ties, where few(), in order: at most kFew, as two walks found
    // them, so an insertion sort, which costs the sort's every caller no
    // std::sort to compile.
    const std::size_t* sorted_few() {
        TESSIK_ASSERT(few());
        for (std::size_t i = 1; i < count_; ++i) {
            const std::size_t p = few_[i];
            std::size_t j = i;
            for (; j > 0 && few_[j - 1] > p; --j) few_[j] = few_[j - 1];
            few_[j] = p;
        }
        return few_;
    }
    // The ties marked, where few() (past it, at least kFew + 1).
    std::size_t count() const { return count_; }
    bool bit(std::size_t p) const { return (bits_[p / 64] >> (p % 64) & 1) != 0; }

private:
    void set(std::size_t p) { bits_[p / 64] |= std::uint64_t{1} << (p % 64); }

    std::size_t n_;
    std::size_t count_ = 0;
    std::size_t few_[kFew];
    std::unique_ptr<std::uint64_t[]> bits_;
    bool dense_ = false;  // bits taken, ties one pair in eight or more
};

// Tells whether pair p ties, for p asked in increasing order (where the
// marks are known).
class tie_reader {
public:
    explicit tie_reader(tie_marks& t) : t_(t), few_(t.few() ? t.sorted_few() : nullptr) {}
    bool tie(std::size_t p) {
        if (!few_) return t_.bit(p);
        while (at_ < t_.count() && few_[at_] < p) ++at_;
        return at_ < t_.count() && few_[at_] == p;
    }

private:
    tie_marks& t_;
    const std::size_t* few_;
    std::size_t at_ = 0;
};

// Whether y, just after x in the list as pair p, comes before x or ties
// with it (and is marked so): false where it rises. One comparison, two for
// a tie.
// Integer keys under std::less or std::greater (comp is then not called):
// compared as numbers, a tie marked without a branch once the bits are
// taken (a descent with many ties, found at random, otherwise spends most
// of its time on mispredicted branches).
template <class Entries, class entry>
bool descends_or_ties(Entries& e, const entry& x, const entry& y, tie_marks& ties, std::size_t p) {
    if constexpr (requires { requires Entries::kDigits != 0; }) {
        const std::uint64_t dx = digits<Entries>(x), dy = digits<Entries>(y);
        if (dy > dx) return false;
        ties.mark_if(p, dx == dy);
        return true;
    } else {
        if (e.less(y, x)) return true;
        if (e.less(x, y)) return false;
        ties.mark(p);
        return true;
    }
}

// Nodes more than this apart in memory are far: a walk over them waits on
// memory, rather than on the hardware prefetcher.
inline constexpr std::uintptr_t kNearBytes = 4096;

// How far walk_down went: whether the whole list descends, and whether
// it stopped where the nodes lie far apart, with the array taken and the
// pairs between nodes i and j unchecked.
struct descent {
    bool whole;
    bool far;
    std::size_t i;
    std::size_t j;
};

// The list's first pair strictly descends: two walks, from either end to
// the middle, check whether every pair descends or ties (one comparison
// a pair, two a tie), and stop at the first that rises. Nothing is
// relinked or kept but the marks of ties: where the nodes lie close
// together, a list wholly descending is then reversed in place, and any
// other walked again cheaply. Once more than one step in eight (of 256
// or more) is farther than a page, and as long as the ties are known
// (the first 64, or their bits), the walks stop where they are and take
// the array, which is filled and checked from there on, in
// the same order: the comparisons do not depend on where the nodes lie.
// Where the list opens instead with `tied` pairs that tie (the order check
// saw them), those are marked and the front walk starts at the pair after
// them, which it checks: descending keys drawn from fewer values than the
// list is long open so.
template <class L, class Entries, class Buffer>
descent walk_down(L& list, std::size_t n, Entries& e, Buffer& buf, tie_marks& ties, std::size_t tied = 0) {
    TESSIK_ASSERT(n >= 2 && tied <= n / 2);
    using It = typename L::iterator;
    const auto address = [](It it) { return reinterpret_cast<std::uintptr_t>(std::addressof(*it)); };
    const auto far = [](std::uintptr_t x, std::uintptr_t y) { return (x > y ? x - y : y - x) > kNearBytes; };
    for (std::size_t p = 0; p < tied; ++p) ties.mark(p);
    // Node i at f, node j at b; the pairs between them are unchecked.
    std::size_t i = tied > 0 ? tied : 1, j = n - 1;
    It f = std::next(list.begin(), static_cast<std::ptrdiff_t>(i));
    It b = std::prev(list.end());
    auto fe = e.make(f), be = e.make(b);
    std::uintptr_t fa = address(f), ba = address(b);
    std::size_t steps = 1, farSteps = far(address(list.begin()), fa);
    bool tried = false;
    while (j - i >= 2) {
        // Judged over 256 steps at least: the first nodes of a list
        // built in order may be blocks the heap had just taken back.
        if (!tried && steps >= 256 && farSteps * 8 > steps && ties.known()) {
            // Where the array is refused, the walks go on.
            tried = true;
            if (buf.take(n, true)) return {false, true, i, j};
        }
        const It nf = std::next(f);
        const auto ne = e.make(nf);
        if (!descends_or_ties(e, fe, ne, ties, i)) return {false, false, i, j};
        f = nf;
        fe = ne;
        ++i;
        const It nb = std::prev(b);
        const auto pe = e.make(nb);
        if (!descends_or_ties(e, pe, be, ties, j - 1)) return {false, false, i, j};
        b = nb;
        be = pe;
        --j;
        const std::uintptr_t nfa = address(f), nba = address(b);
        farSteps += static_cast<std::size_t>(far(fa, nfa)) + static_cast<std::size_t>(far(ba, nba));
        fa = nfa;
        ba = nba;
        steps += 2;
    }
    const bool whole = j - i != 1 || descends_or_ties(e, fe, be, ties, i);
    return {whole, false, i, j};
}

// The array is filled, and the list's pairs before node i and after
// node j descend, with the few ties marked: checks the pairs between as
// the walks of a check for descent on the list would, in the same order
// (so with the same comparisons), and says whether all descend or tie.
// Each block of equal entries is reversed as its end is found, so that
// a list wholly descending is then in order once reversed whole; where
// the check stops, the entries it moved are read again from the list,
// and the array holds the list as it stands.
template <class L, class Entries>
bool descends_in_array(L& list, Entries& e, typename Entries::entry* a, std::size_t n, std::size_t i, std::size_t j,
                       tie_marks& ties) {
    using It = typename L::iterator;
    constexpr std::size_t kAhead = kDescentAhead;
    TESSIK_ASSERT(n >= 2 && i < j && j < n && e.fits());
    const auto descent_step = [&](const auto& x, const auto& y) {  // 1 descends, 0 ties, -1 rises
        if (e.less(y, x)) return 1;
        return e.less(x, y) ? -1 : 0;
    };
    std::size_t frontMoved = 0, backMoved = n - 1;  // a[0, frontMoved) and a(backMoved, n) moved
    const auto close = [&](std::size_t from, std::size_t to) {  // a[from, to] one block
        if (to > from) std::reverse(a + from, a + to + 1);
    };
    const auto close_front = [&](std::size_t from, std::size_t to) {
        close(from, to);
        frontMoved = std::max(frontMoved, to + 1);
    };
    const auto close_back = [&](std::size_t from, std::size_t to) {
        close(from, to);
        backMoved = std::min(backMoved, from - 1);
    };
    // The blocks the walks passed: a[frontBlock, i] and a[j, backBlock] are open.
    std::size_t frontBlock = 0, backBlock = n - 1;
    {
        tie_reader marked(ties);
        for (std::size_t p = 0; p < i; ++p)
            if (!marked.tie(p)) {
                close_front(frontBlock, p);
                frontBlock = p + 1;
            }
    }
    if (!ties.few()) {
        for (std::size_t p = n - 1; p-- > j;)
            if (!ties.bit(p)) {
                close_back(p + 1, backBlock);
                backBlock = p;
            }
    } else {
        const std::size_t* few = ties.sorted_few();
        std::size_t at = ties.count();  // the ties at or after j: few[.., at) from the back
        for (std::size_t p = n - 1; p-- > j;) {
            while (at > 0 && few[at - 1] > p) --at;
            if (!(at > 0 && few[at - 1] == p)) {
                close_back(p + 1, backBlock);
                backBlock = p;
            }
        }
    }
    bool down = true;
    for (; j - i >= 2; ++i, --j) {
        prefetch_ahead(e, a + i + kAhead, a, a + n, kAhead);
        if (j >= kAhead) prefetch_behind(e, a + j - kAhead, kAhead);
        const int front = descent_step(a[i], a[i + 1]);
        if (front < 0) {
            down = false;
            break;
        }
        if (front > 0) {
            close_front(frontBlock, i);
            frontBlock = i + 1;
        }
        const int back = descent_step(a[j - 1], a[j]);
        if (back < 0) {
            down = false;
            break;
        }
        if (back > 0) {
            close_back(j, backBlock);
            backBlock = j - 1;
        }
    }
    if (down && j - i == 1) {
        const int middle = descent_step(a[i], a[j]);
        down = middle >= 0;
        if (middle == 0) {
            close(frontBlock, backBlock);
        } else if (middle > 0) {
            close(frontBlock, i);
            close(j, backBlock);
        }
    } else if (down) {
        close(frontBlock, backBlock);  // the walks met at one entry, in both blocks
    }
    if (down) return true;
    It f = list.begin();
    for (std::size_t k = 0; k < frontMoved; ++k, ++f) a[k] = entry_at(e, f, k);
    It b = std::prev(list.end());
    for (std::size_t k = n - 1; k > backMoved; --k, --b) a[k] = entry_at(e, b, k);
    return false;
}


// Reverses a descending list by relinking alone: std::list's own reverse(),
// or, for another list, each node spliced to the front in turn. Where two
// neighbours tie, each node equal to the one before it goes right behind
// that one instead, which keeps each block of equal neighbours in its order.
template <class L, class Entries>
void reverse_nodes(L& list, Entries& e, tie_marks& ties) {
    if constexpr (is_std_list<L>) {
        if (!ties.any()) {
            if constexpr (watches_phases<Entries>) e.on_reverse();
            list.reverse();
            return;
        }
    }
    using It = typename L::iterator;
    const It end = list.end();
    It prev = list.begin();
    // Without the marks, each node is compared with the one before it.
    const bool compare = ties.any() && !ties.known();
    tie_reader marked(ties);
    auto pe = e.make(prev);
    std::size_t k = 1;
    for (It x = std::next(prev); x != end; ++k) {
        const It next = std::next(x);
        bool tie = ties.any() && !compare && marked.tie(k - 1);
        if (compare) {
            const auto xe = e.make(x);
            tie = !e.less(xe, pe);
            pe = xe;
        }
        const It pos = tie ? std::next(prev) : list.begin();
        if (pos != x) {
            if constexpr (watches_phases<Entries>) e.on_place(x, pos);
            relink_before(list, pos, x);
        }
        prev = x;
        x = next;
    }
}

}  // namespace tessik::detail
