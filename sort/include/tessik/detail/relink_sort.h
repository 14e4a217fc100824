#pragma once

// tessik::sort: the fastest stable sort of a linked list here, for when a
// buffer of one entry per element (8 bytes, or 16-24 with a projection to a
// larger key: see Memory) may be spent on it.
//
//   tessik::sort(list)
//   tessik::sort(list, comp)          comp(a, b): a must come strictly before b
//   tessik::sort(list, comp, proj)    compares comp(proj(a), proj(b))
//
// comp defaults to std::less<>, proj to std::identity, as for
// std::ranges::sort; comp must be a strict weak order on the projected
// values. The list is std::list or any tessik::splice_list. Elements are never
// copied, moved or swapped: nodes are relinked, so iterators and references
// stay valid. The sort is stable (tessik::sort.is_stable). A list other than
// std::list is counted with one walk first: its size() is not trusted, since
// the array is made to fit the count.
//
// Which sort to use:
// - tessik::sort when memory allows: it is the fastest, faster than copying
//   the iterators into a std::vector, std::sort-ing them and relinking (on
//   every input shape, node layout and element type measured), and much
//   faster on input that is partly in order. With a projection to a key it
//   is also faster than std::sort on (key, iterator) pairs, and integer keys
//   kept in its array (see Memory) and ordered by std::less or std::greater
//   are sorted by their digits where that is quicker.
// - tessik::power_sort when no buffer may be taken: in place, stable,
//   n log2 n + O(n) comparisons, but it walks the list's nodes, which is
//   slower once they no longer fit in cache.
// - tessik::tessik_sort when the program's exact order and counts matter.
//
// How it works. Two walks, from either end of the list to its middle, first
// check whether it is already in order: if so, that costs n - 1
// comparisons, no relinking and no allocation. Where its first pair
// strictly descends, two such walks go on to check whether every pair
// descends or ties (one comparison a pair, two a tie), and stop at the
// first that rises; ties are noted as they are found (the first 64 where
// they lie, then one bit a pair). A
// list wholly descending whose nodes lie close together is then reversed in
// place, without the array: std::list's reverse(), or each node spliced to
// the front (with ties, each node marked equal to the one before it goes
// right behind that one, so that equal neighbours keep their order). Once
// more than one step in eight is farther than a page (judged from 256
// steps on, and while at most 64 ties have been found), the walks stop
// there and take the array: it
// is filled, and the check goes on in it, in the same order, so that
// scattered nodes are read once and the comparisons do not depend on where
// the nodes lie; each block of equal entries is reversed there as its end
// is found, a list wholly descending is relinked from it in reverse, and
// any other (the entries moved read again from the list) sorted from it.
// Otherwise one array of
// entries is taken, and two such walks fill it in list order (two walks
// load two nodes at a time; a list whose nodes lie scattered in memory is
// read at the speed of its cache misses). The array is then sorted in
// parts: the first takes about 2/3 of it and is sorted by natural-run
// powersort (Munro and Wild, 2018; non-descending runs kept, descending
// ones reversed, with each block of equal neighbours kept in its order;
// short runs lengthened by insertion) with the last third of the array as
// the merge buffer. A part of 1,024 entries or more that is in order but
// for a few entries out of place (about one in twenty after its first run,
// at most) is not merged run by run, which would move nearly every entry once
// for each doubling of its runs: one pass keeps the entries in order where
// they are and takes the others out into the buffer (the last few kept,
// where the next entries show them to stand too high, or else the entry
// itself), those are sorted apart, and one pass from the back puts them
// back in, each found by a search from the back (where more are taken out,
// the pass stops, as a rule within a few dozen entries, and what it sorted
// is merged with the rest of the part). The entries a merge overwrote in
// the buffer are then read again
// from the list, along 16 nodes noted beforehand, 16 walks at a time. The
// next part takes 2/3 of what is left, and so on, down to a short tail
// sorted by insertion. Where the keys in the array are integers ordered by
// std::less or std::greater (any of their forms: std::less<>,
// std::less<Key>, std::ranges::less), a part of 16,384 entries or more
// whose runs are many and overlap (of a sample of pairs at random places, a
// tenth or more in order and a tenth or more out of order) is sorted by its
// keys' digits instead: each half of the part, in passes of up to 11 bits
// from the lowest, through the merge buffer, and one merge joins the
// halves; comp is then not called for those passes, and the order is the
// same. Where such keys, in a list of 8,192 or more whose runs are many
// and overlap, span at most 2,048 values (few distinct ones, a sawtooth),
// the array is not sorted at all: each node in turn, in list order, is
// spliced in behind the last one placed with a key not after its own,
// which sorts the list, stably, in one pass without a comparison. A merge
// in which one run keeps winning searches ahead in it by steps of 1, 2, 4,
// ... and takes the stretch whole, so that long stretches in order, and
// few distinct values, merge at the speed of copying. Last,
// one merge of these parts relinks the list in a single pass, leaving every
// node that is already in place where it is. It is a chain of two-way
// merges, each the length of a short buffer at a time: the first part with
// what the merge of the others gives, that with the third and the rest, and
// so on (an element of the first part costs one comparison, of the next
// two, ...; ties go to the earlier part; a stretch of one input that comes
// whole before the other's next entry is copied at once). Those merges run
// without a branch on the keys, and relinking then knows its next entries
// well in advance. Every pass over the array prefetches the nodes it is
// about to compare or relink, which the array makes known in advance: this
// hides most of the memory latency a list sort otherwise waits on.
//
// Memory: one entry per element (n entries), taken with new (std::nothrow);
// from 4 MiB on it is aligned to 2 MiB and, on Linux, advised to be backed
// by huge pages. An entry is 8 bytes: the list's iterator; or, for a key of
// at most 4 bytes (the element itself when it is a number such as int32_t
// or float, or a projected plain value), the key and where its node is, as
// a 32-bit offset from the first node (std::list's iterator is a plain
// 8-byte value; a list whose nodes lie more than 16 GiB from its first, as
// nodes allocated by different threads may, is found out while the array
// is filled, and then sorted with whole iterators), so that comparisons
// read only the array; comp is then given copies of those keys. Otherwise,
// with a projection whose result is a trivially copyable value of at most
// 16 bytes (an int64 member, a string_view), the entry holds that key and
// the iterator (16 to 24 bytes; a key with data(), such as a string_view,
// is prefetched where it points). A text key ordered by std::less or
// std::greater (any of their forms), that is a projection's
// std::string_view or a reference to a std::string (&Person::name), is
// held as a string_view with its first 8 bytes beside it, as a number in
// their order (32 bytes an entry): two keys whose first 8 bytes differ are
// ordered by those, without reading the text, and comp is not called (the
// string_views' comparison gives its order). If the buffer cannot be had,
// the list is sorted in place by tessik::power_sort instead (the same
// order, slower).
// A check for descent that meets more than 64 ties takes one bit a pair
// to mark them (n / 8 bytes; where they cannot be had, ties are told apart
// again by one comparison a pair as the list is reversed), never while the
// array is held: they are given back before it is taken, and the check
// goes on in the array only while there are none. Nothing
// else is allocated, and the list's allocator is never used; the
// final merge's buffers take 16 KiB of the stack, as do the counters of a
// sort by digits, and the last node of each key when few distinct keys are
// spliced into place (plus 256 bytes); the first 64 ties a check for
// descent notes take 512 bytes.
//
// Complexity: O(n log n) comparisons in the worst case (for a million
// random values 0.98 n log2 n, or 1.14 where numbers are kept in the array:
// there short runs are lengthened by a linear search, more comparisons in
// less time; by digits, O(n) for each part, plus one merge; spliced by
// key, none), fewer for input with long runs in order: n - 1 for input in
// order or strictly descending, about 1.7 n for a million values in order
// but for 1 % of them swapped. The pairs a check for descent passed are
// compared again by the sort where it stops (a list descending but for its
// last pair: about 2n), and a tie in a descending run costs two.
// Relinking moves each node at most once.
//
// Where the key is kept in the array, proj is called at most about 1.5
// times an element: once as the array is filled, and again for the entries
// a merge's buffer overwrote; a check for descent adds one call for each
// node it passed on the list (all of them where the nodes lie close
// together), and reversing a list wholly descending with ties in place one
// more a node. Otherwise twice a
// comparison, and where proj returns a reference to something with data()
// (a std::string under a comparator of its own), up to twice more a
// comparison, to prefetch what data() points at.
//
// Exceptions: comp and proj are called only before the list is first
// relinked, and in the final merge (and where a descending list's tie marks
// could not be had, while it is reversed). If one of them throws before, the list
// is unchanged (the strong guarantee); in the final merge, the basic
// guarantee holds: every element is still in the list exactly once, the
// list is sound, and the order is unspecified. The in-place fallback gives
// the basic guarantee, and calls proj on const elements.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <tessik/tessik_sort.h>
#include <tessik/detail/singly_linked.h>
#include <tessik/detail/sub_range_sort.h>

#if defined(__linux__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#if defined(MADV_HUGEPAGE)
#define TESSIK_HAVE_MADVISE 1
#endif
#endif

namespace tessik {
namespace detail {

template <class It>
TESSIK_PREFETCHES void relink_prefetch([[maybe_unused]] It it) {
#if defined(__GNUC__)
    __builtin_prefetch(std::addressof(*it));
#endif
}

// A condition as likely true as false (which run a merge takes from, on
// random input): the compiler is told so, which keeps it from branching on it.
inline bool coin(bool b) {
#if defined(__clang__)
    return __builtin_unpredictable(b);
#elif defined(__GNUC__)
    return __builtin_expect_with_probability(b, 1, 0.5);
#else
    return b;
#endif
}

// An integer key ordered by std::less or std::greater, in any of their
// forms, is in the order of its bits once a signed key's sign bit is
// flipped (and, for greater, every bit): such keys can be sorted digit by
// digit. 1 for less, -1 for greater, else 0. Not enumerations: a program
// may give its own an operator< or a specialisation of std::less, which
// these function objects then call.
//
// standard_order: 1 where Comp is std::less in any of its forms, -1 where
// std::greater, else 0.
template <class Comp, class Key>
constexpr int standard_order() {
    using C = std::remove_cv_t<Comp>;
    if constexpr (std::is_same_v<C, std::less<>> || std::is_same_v<C, std::less<Key>> ||
                  std::is_same_v<C, std::ranges::less>)
        return 1;
    else if constexpr (std::is_same_v<C, std::greater<>> || std::is_same_v<C, std::greater<Key>> ||
                       std::is_same_v<C, std::ranges::greater>)
        return -1;
    else
        return 0;
}

template <class Comp, class Key>
constexpr int digit_order() {
    if constexpr (!std::is_integral_v<Key> || std::is_same_v<Key, bool> || sizeof(Key) > sizeof(std::uint64_t))
        return 0;
    else
        return standard_order<Comp, Key>();
}

// The key as an unsigned number in the order `order` (of digit_order) asks.
template <int order, class Key>
std::uint64_t digits_of(Key key) {
    using U = std::make_unsigned_t<Key>;
    U u = static_cast<U>(key);
    if constexpr (std::is_signed_v<Key>) u = static_cast<U>(u ^ (U{1} << (8 * sizeof(U) - 1)));
    if constexpr (order < 0) u = static_cast<U>(~u);
    return u;
}

// Entries that are the list's iterators: every comparison reads two nodes.
template <class It, class Comp, class Proj>
struct node_entries {
    using entry = It;
    static constexpr bool kPrefetches = true;  // comparisons read memory outside the array
    static constexpr bool kCheap = false;      // comparisons cost about as much as moves

    Comp& comp;
    Proj& proj;

    // An element that refers to memory of its own (a std::string's
    // characters) is compared there too: once its node has come, that
    // memory is prefetched as well. Only where proj gives a reference, so
    // that reading it copies nothing.
    using projected = std::invoke_result_t<Proj&, std::iter_reference_t<It>>;
    static constexpr bool kDeep = std::is_reference_v<projected> && requires(projected v) {
        { v.data() } -> std::convertible_to<const void*>;
    };

    static constexpr bool fits() { return true; }
    entry make(It it) { return it; }
    static It node(const entry& e) { return e; }
    TESSIK_PREFETCHES static void prefetch(const entry& e) { relink_prefetch(e); }
    TESSIK_PREFETCHES void prefetch_deep([[maybe_unused]] const entry& e) {
#if defined(__GNUC__)
        if constexpr (kDeep) __builtin_prefetch(std::invoke(proj, *e).data());
#endif
    }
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
    // A key that refers to memory (a string_view, say) is compared there.
    static constexpr bool kPrefetches = requires(const Key& k) {
        { k.data() } -> std::convertible_to<const void*>;
    };
    static constexpr bool kCheap = std::is_arithmetic_v<Key> || std::is_enum_v<Key> || std::is_pointer_v<Key>;
    static constexpr int kDigits = digit_order<Comp, Key>();

    Comp& comp;
    Proj& proj;

    static constexpr bool fits() { return true; }
    entry make(It it) { return entry{std::invoke(proj, *it), it}; }
    static It node(const entry& e) { return e.at; }
    TESSIK_PREFETCHES static void prefetch([[maybe_unused]] const entry& e) {
#if defined(__GNUC__)
        if constexpr (kPrefetches) __builtin_prefetch(e.key.data());
#endif
    }
    bool less(const entry& a, const entry& b) { return std::invoke(comp, a.key, b.key); }
};

template <class T>
inline constexpr bool is_std_string = false;
template <class A>
inline constexpr bool is_std_string<std::basic_string<char, std::char_traits<char>, A>> = true;

// A text key the array may hold as a std::string_view: a projection's
// string_view, or a reference to a std::string (whose characters stay put
// while the nodes are relinked). Ordered by std::less or std::greater, in
// any of their forms, it is in the order of its bytes as unsigned char (as
// char_traits<char> compares them), which the string_views' own comparison
// gives: 1 for less, -1 for greater, else 0.
template <class It, class Comp, class Proj>
constexpr int text_order() {
    if constexpr (std::is_same_v<Proj, std::identity>) {
        return 0;  // the element itself: 8 bytes an entry
    } else {
        using result = std::invoke_result_t<Proj&, std::iter_reference_t<It>>;
        using key = std::remove_cvref_t<result>;
        if constexpr (std::is_same_v<key, std::string_view> ||
                      (is_std_string<key> && std::is_lvalue_reference_v<result>))
            return standard_order<Comp, key>();
        else
            return 0;
    }
}

// The first 8 bytes of a text as a number in their order (the missing ones
// as 0): texts whose heads differ are in the order of their heads.
inline std::uint64_t head_of(std::string_view s) {
    unsigned char b[8] = {};
    if (s.size() >= 8) std::memcpy(b, s.data(), 8);
    else if (!s.empty()) std::memcpy(b, s.data(), s.size());
    std::uint64_t h = 0;
    for (unsigned char c : b) h = h << 8 | c;
    return h;
}

// Entries that hold a text key's head beside a view of the key and the
// iterator: comparisons read only the array unless the heads are equal, and
// only then the text (compared whole, as comp would).
template <class It, class Comp, class Proj>
struct headed_entries {
    struct entry {
        std::uint64_t head;
        std::string_view key;
        It at;
    };
    static constexpr bool kPrefetches = true;  // equal heads read the text
    static constexpr bool kCheap = false;
    static constexpr int kOrder = text_order<It, Comp, Proj>();
    static_assert(kOrder != 0);

    Comp& comp;
    Proj& proj;

    static constexpr bool fits() { return true; }
    entry make(It it) {
        const std::string_view k = std::invoke(proj, *it);
        return entry{head_of(k), k, it};
    }
    static It node(const entry& e) { return e.at; }
    TESSIK_PREFETCHES static void prefetch([[maybe_unused]] const entry& e) {
#if defined(__GNUC__)
        __builtin_prefetch(e.key.data());
#endif
    }
    bool less(const entry& a, const entry& b) {
        if (a.head != b.head) return kOrder > 0 ? a.head < b.head : b.head < a.head;
        return kOrder > 0 ? a.key < b.key : b.key < a.key;
    }
};

// Entries of 8 bytes that hold a small key (at most 4 bytes) and where its
// node is: comparisons read only the array, in half the memory of a key and
// an iterator. Where: the iterator's bytes as a 64-bit number, less the
// first iterator's, in units of 8, which fits in 32 bits for any list whose
// nodes lie within 16 GiB of its first. Whether they do is only known once
// the array is filled: fits() says so, and where it does not, the sort
// starts again with node_entries (the list is not yet touched).
template <class It, class Key, class Comp, class Proj>
struct packed_entries {
    static_assert(std::is_trivially_copyable_v<It> && std::has_unique_object_representations_v<It> &&
                  sizeof(It) == sizeof(std::uint64_t));
    struct entry {
        Key key;
        std::int32_t at;
    };
    // What the same buffer holds instead where the nodes do not fit.
    using fallback = node_entries<It, Comp, Proj>;
    static_assert(sizeof(entry) == sizeof(typename fallback::entry));
    static constexpr bool kPrefetches = false;
    static constexpr bool kCheap = true;
    static constexpr int kDigits = digit_order<Comp, Key>();
    static constexpr unsigned kShift = 3;

    Comp& comp;
    Proj& proj;
    std::uint64_t base;
    std::uint64_t misfit = 0;  // nonzero once an iterator did not fit

    entry make(It it) {
        const std::uint64_t d = std::bit_cast<std::uint64_t>(it) - base;
        const std::int64_t units = static_cast<std::int64_t>(d) >> kShift;
        // Units outside the int32 range leave bits above 32 once offset by 2^31.
        misfit |= (d & ((std::uint64_t{1} << kShift) - 1)) |
                  ((static_cast<std::uint64_t>(units) + (std::uint64_t{1} << 31)) >> 32);
        return entry{std::invoke(proj, *it), static_cast<std::int32_t>(units)};
    }
    It node(const entry& e) const {
        return std::bit_cast<It>(base + (static_cast<std::uint64_t>(static_cast<std::int64_t>(e.at)) << kShift));
    }
    bool fits() const { return misfit == 0; }
    static void prefetch(const entry&) {}
    bool less(const entry& a, const entry& b) { return std::invoke(comp, a.key, b.key); }
};

template <class It, class Proj>
using projected_key = std::remove_cvref_t<std::invoke_result_t<Proj&, std::iter_reference_t<It>>>;

// comp and proj are also called on const elements (the in-place fallback)
// and on const copies of keys (the keys kept in the array), so both must
// take const arguments: the order the signature asks for on the list's
// elements, asked again on const ones, and on const keys. A comparator on
// non-const references is refused here, where it would otherwise fail deep
// inside the sort.
template <class L, class Comp, class Proj>
concept const_order =
    std::indirect_strict_weak_order<Comp, std::projected<const std::iter_value_t<typename L::iterator>*, Proj>> &&
    std::predicate<Comp&, const projected_key<typename L::iterator, Proj>&,
                   const projected_key<typename L::iterator, Proj>&>;

// A key that can be copied into an entry of raw memory, of at most `most` bytes.
template <class Key, std::size_t most>
inline constexpr bool plain_key =
    std::is_trivially_copyable_v<Key> && std::is_default_constructible_v<Key> && sizeof(Key) <= most;

// A projection's key is kept in the entry when it is a small plain value.
template <class It, class Proj>
constexpr bool keep_keys() {
    if constexpr (std::is_same_v<Proj, std::identity>)
        return false;
    else
        return plain_key<projected_key<It, Proj>, 16>;
}

// A key of at most 4 bytes goes in an 8-byte entry with where its node is:
// a projected one of any plain type, or without a projection the element
// itself when it is a number (comparing copies of a number is comparing
// it), all when the iterator is a plain 8-byte value without padding
// (std::list's is).
template <class It, class Comp, class Proj>
constexpr bool pack_keys() {
    if constexpr (!std::is_trivially_copyable_v<It> || !std::has_unique_object_representations_v<It> ||
                  sizeof(It) != sizeof(std::uint64_t)) {
        return false;
    } else {
        using key = projected_key<It, Proj>;
        constexpr bool small = plain_key<key, 4> && std::invocable<Comp&, const key&, const key&>;
        if constexpr (std::is_same_v<Proj, std::identity>)
            return small && (std::is_arithmetic_v<key> || std::is_enum_v<key>);
        else
            return small;
    }
}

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
        }
        if (bits_) set(p);
        ++count_;
    }
    bool any() const { return count_ > 0; }
    // Only the first kFew: no bits taken.
    bool few() const { return count_ <= kFew; }
    bool known() const { return few() || bits_ != nullptr; }
    // The ties, where few(), in order.
    const std::size_t* sorted_few() {
        std::sort(few_, few_ + count_);
        return few_;
    }
    std::size_t count() const { return count_; }
    bool bit(std::size_t p) const { return (bits_[p / 64] >> (p % 64) & 1) != 0; }

private:
    void set(std::size_t p) { bits_[p / 64] |= std::uint64_t{1} << (p % 64); }

    std::size_t n_;
    std::size_t count_ = 0;
    std::size_t few_[kFew];
    std::unique_ptr<std::uint64_t[]> bits_;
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
template <class Entries, class entry>
bool descends_or_ties(Entries& e, const entry& x, const entry& y, tie_marks& ties, std::size_t p) {
    if (e.less(y, x)) return true;
    if (e.less(x, y)) return false;
    ties.mark(p);
    return true;
}

// Moves the node at `it` in front of `pos` within the list.
template <class L>
void relink_before(L& list, typename L::iterator pos, typename L::iterator it) {
    if constexpr (requires { list.splice(pos, list, it); })
        list.splice(pos, list, it);
    else
        list.splice(pos, list, it, std::next(it));
}

template <class L>
inline constexpr bool is_std_list = false;
template <class T, class A>
inline constexpr bool is_std_list<std::list<T, A>> = true;

// A list that says it keeps its size as it goes (Boost.Intrusive's lists
// with constant_time_size, the default) is trusted as std::list is.
template <class L>
concept keeps_size = requires(L& list) {
    requires bool(L::constant_time_size);
    { list.size() } -> std::convertible_to<std::size_t>;
};

template <class L>
std::size_t counted_size(L& list) {
    if constexpr (is_std_list<L> || keeps_size<L>)
        return list.size();
    else
        return static_cast<std::size_t>(std::distance(list.begin(), list.end()));
}

template <class L, class Entries>
class relink_sorter {
public:
    using It = typename L::iterator;
    using entry = typename Entries::entry;

    static constexpr std::size_t kMinRun = 24;   // shorter runs are lengthened by insertion
    static constexpr std::size_t kAhead = 16;    // prefetch distance in a run, in entries
    static constexpr std::size_t kRelinkAhead = 16;  // the same in the final merge
    static constexpr std::size_t kMaxParts = 64;
    static constexpr std::size_t kGallop = 7;    // a run winning more often in a row is searched ahead
    static constexpr std::size_t kChains = 16;   // walks at once when the list is read again
    static constexpr std::size_t kStage = 128;   // most entries a stage of the final merge holds
    static constexpr std::size_t kStreak = 8;    // a final merge searches ahead once stretches are longer
    static constexpr bool kByDigits = requires { requires Entries::kDigits != 0; };
    static constexpr unsigned kDigitBits = 11;           // widest digit: 2048 counters
    static constexpr std::size_t kDigitsFrom = 1 << 14;  // shorter parts are merged
    static constexpr std::size_t kSpliceFrom = 1 << 13;  // shorter lists are not spliced by key
    static constexpr std::size_t kSiftFrom = 1 << 10;    // shorter parts are not sifted
    static constexpr std::size_t kLift = 4;              // most kept entries one entry may lift out
    static constexpr std::size_t kSiftShare = 20;        // a sift stops past about 1 in this taken out
    static constexpr std::size_t kSureRuns = 8;     // with no more runs, the entries are merged
    static constexpr std::size_t kNeverRuns = 256;  // parts with more are sorted by digits
    // All stages' room: 16 KiB of stack, or for an iterator too large for
    // that, room for two entries a stage (four for stage 0).
    static constexpr std::size_t kPool = std::max<std::size_t>(16384 / sizeof(entry), 2 * (kMaxParts + 1));
    static constexpr bool kRaw = std::is_trivially_copyable_v<entry> && std::is_trivially_destructible_v<entry>;

    relink_sorter(L& list, Entries entries, entry* a, std::size_t n)
        : list_(list), e_(entries), a_(a), n_(n) {}

    // Fills the array from the list, which run() then does not.
    void fill_all() {
        fill();
        filled_ = true;
    }

    // The array is filled, and the list's pairs before node i and after
    // node j descend, with the few ties marked: checks the pairs between as
    // the walks of a check for descent on the list would, in the same order
    // (so with the same comparisons), and says whether all descend or tie.
    // Each block of equal entries is reversed as its end is found, so that
    // a list wholly descending is then in order once reversed whole; where
    // the check stops, the entries it moved are read again from the list,
    // and the array holds the list as it stands.
    bool descends_from(std::size_t i, std::size_t j, tie_marks& ties) {
        std::size_t fm = 0, bm = n_ - 1;  // a_[0, fm) and a_(bm, n) moved
        const auto close = [&](std::size_t from, std::size_t to) {  // a_[from, to] one block
            if (to > from) std::reverse(a_ + from, a_ + to + 1);
        };
        const auto close_front = [&](std::size_t from, std::size_t to) {
            close(from, to);
            fm = std::max(fm, to + 1);
        };
        const auto close_back = [&](std::size_t from, std::size_t to) {
            close(from, to);
            bm = std::min(bm, from - 1);
        };
        // The blocks the walks passed: a_[fb, i] and a_[j, bb] are open.
        std::size_t fb = 0, bb = n_ - 1;
        {
            tie_reader marked(ties);
            for (std::size_t p = 0; p < i; ++p)
                if (!marked.tie(p)) {
                    close_front(fb, p);
                    fb = p + 1;
                }
        }
        {
            const std::size_t* few = ties.sorted_few();
            std::size_t at = ties.count();  // the ties at or after j: few[.., at) from the back
            for (std::size_t p = n_ - 1; p-- > j;) {
                while (at > 0 && few[at - 1] > p) --at;
                if (!(at > 0 && few[at - 1] == p)) {
                    close_back(p + 1, bb);
                    bb = p;
                }
            }
        }
        bool down = true;
        for (; j - i >= 2; ++i, --j) {
            prefetch_at(a_ + i + kAhead);
            if (j >= kAhead) prefetch_back_at(a_ + j - kAhead);
            const int front = descent_step(a_[i], a_[i + 1]);
            if (front < 0) {
                down = false;
                break;
            }
            if (front > 0) {
                close_front(fb, i);
                fb = i + 1;
            }
            const int back = descent_step(a_[j - 1], a_[j]);
            if (back < 0) {
                down = false;
                break;
            }
            if (back > 0) {
                close_back(j, bb);
                bb = j - 1;
            }
        }
        if (down && j - i == 1) {
            const int middle = descent_step(a_[i], a_[j]);
            down = middle >= 0;
            if (middle == 0) {
                close(fb, bb);
            } else if (middle > 0) {
                close(fb, i);
                close(j, bb);
            }
        } else if (down) {
            close(fb, bb);  // the walks met at one entry, in both blocks
        }
        if (down) return true;
        It f = list_.begin();
        for (std::size_t k = 0; k < fm; ++k, ++f) put(k, e_.make(f));
        It b = std::prev(list_.end());
        for (std::size_t k = n_ - 1; k > bm; --k, --b) put(k, e_.make(b));
        return false;
    }

    // The array holds the whole list descending, each block of equal
    // entries reversed (as descends_from leaves it): relinks it in the
    // opposite order. Returns false, with the list untouched, where the
    // entries cannot hold it.
    bool relink_reversed() {
        if (!e_.fits()) return false;
        std::reverse(a_, a_ + n_);
        const std::size_t bounds[2] = {0, n_};
        relink(bounds, 1);
        return true;
    }

    // Fills and sorts the array in parts, then relinks the list. Returns
    // false, with the list untouched, where the entries cannot hold it.
    bool run() {
        if (!filled_) fill();
        if (!e_.fits()) return false;
        if constexpr (kByDigits)
            if (n_ >= kSpliceFrom && by_values()) return true;
        std::size_t bounds[kMaxParts + 1];
        std::size_t parts = 0;
        std::size_t s = 0;
        bounds[0] = 0;
        while (s < n_) {
            const std::size_t free = n_ - s;
            std::size_t len;
            if (free <= kMinRun) {
                len = extend(a_ + s, 1, free);
            } else {
                const std::size_t target = free - (free + 2) / 3;
                take_anchors(s + target);
                dirty_ = 0;
                len = sort_part(a_ + s, free, target, a_ + s + target);
                refill(s + target, dirty_);
            }
            s += len;
            bounds[++parts] = s;
        }
        relink(bounds, parts);
        return true;
    }

private:
    bool less(const entry& x, const entry& y) { return e_.less(x, y); }

    // Of y just after x: 1 where it comes before x, 0 where they tie, -1
    // where it rises. One comparison, two for a tie.
    int descent_step(const entry& x, const entry& y) {
        if (less(y, x)) return 1;
        return less(x, y) ? -1 : 0;
    }

    // An entry's key as a number in the order of the comparator, where
    // Entries::kDigits says it has one.
    static std::uint64_t digits(const entry& e) { return digits_of<Entries::kDigits>(e.key); }

    TESSIK_PREFETCHES void prefetch(const entry& x) {
        if constexpr (Entries::kPrefetches) Entries::prefetch(x);
    }

    // Prefetches the node of a_[i] if there is one, and what the element
    // there refers to for the one half as far ahead.
    TESSIK_PREFETCHES void prefetch_at(const entry* p) {
        if constexpr (Entries::kPrefetches)
            if (p < a_ + n_) Entries::prefetch(*p);
        if constexpr (deep) {
            const auto i = static_cast<std::size_t>(p - a_);
            if (i >= kAhead / 2 && i - kAhead / 2 < n_) e_.prefetch_deep(a_[i - kAhead / 2]);
        }
    }

    // The same for a walk towards the front: what the element refers to is
    // fetched half as far ahead of the walk, so behind p.
    TESSIK_PREFETCHES void prefetch_back_at(const entry* p) {
        if constexpr (Entries::kPrefetches) Entries::prefetch(*p);
        if constexpr (deep) e_.prefetch_deep(p[kAhead / 2]);
    }

    static constexpr bool deep = requires { requires Entries::kDeep; };

    // What the element of e refers to, where it has such memory.
    TESSIK_PREFETCHES void prefetch_deep([[maybe_unused]] const entry& e) {
        if constexpr (deep) e_.prefetch_deep(e);
    }

    // Reads the list into the array: two walks, from either end to the
    // middle, so that two nodes are loaded at a time. Stops early, with the
    // array part filled, where the entries cannot hold the list.
    void fill() {
        It front = list_.begin();
        It back = std::prev(list_.end());
        const std::size_t half = n_ / 2;
        for (std::size_t i = 0, j = n_ - 1; i < half; ++i, --j) {
            put(i, e_.make(front));
            ++front;
            put(j, e_.make(back));
            --back;
            // Where the entries cannot hold the list, the rest of the walk
            // would be wasted: it is looked at every 1024 steps.
            if ((i & 1023) == 1023 && !e_.fits()) return;
        }
        if (n_ % 2 != 0) put(half, e_.make(front));
    }

    void put(std::size_t i, const entry& e) {
        if constexpr (kRaw) ::new (static_cast<void*>(a_ + i)) entry(e);
        else a_[i] = e;
    }

    // Notes kChains nodes spread over a_[from, n_) (in list order), from
    // which refill can read that stretch of the list again.
    void take_anchors(std::size_t from) {
        const std::size_t len = n_ - from;
        chains_ = std::min<std::size_t>(kChains, len);
        for (std::size_t c = 0; c <= chains_; ++c) anchorPos_[c] = from + len * c / chains_;
        for (std::size_t c = 0; c < chains_; ++c) anchor_[c] = e_.node(a_[anchorPos_[c]]);
    }

    // A merge used a_[from, from + used) as its buffer: reads it again from
    // the list, along the anchors' stretches at once.
    void refill(std::size_t from, std::size_t used) {
        const std::size_t stop = from + used;
        It at[kChains];
        std::size_t pos[kChains], end[kChains];
        std::size_t live = 0;
        for (std::size_t c = 0; c < chains_; ++c) {
            const std::size_t b = anchorPos_[c];
            const std::size_t e = std::min(anchorPos_[c + 1], stop);
            if (b >= e) break;
            at[live] = anchor_[c];
            pos[live] = b;
            end[live] = e;
            ++live;
        }
        while (live > 0) {
            for (std::size_t c = 0; c < live;) {
                a_[pos[c]] = e_.make(at[c]);
                ++at[c];
                if (++pos[c] == end[c]) {
                    --live;
                    at[c] = at[live];
                    pos[c] = pos[live];
                    end[c] = end[live];
                } else {
                    ++c;
                }
            }
        }
    }

    // Takes the natural run at the start of d, at most `most` (>= 1)
    // entries. A descending run is reversed; it may hold equal neighbours
    // (a strict descent is one comparison, a tie two), and each block of
    // equal ones is reversed first, so that it keeps its order.
    std::size_t collect(entry* d, std::size_t most) {
        if (most == 1) return 1;
        std::size_t k = 2;
        if (less(d[1], d[0])) {
            std::size_t tie = 1;  // the start of the block of equal entries ending at d[k - 1]
            for (; k < most; ++k) {
                prefetch_at(d + k + kAhead);
                if (less(d[k], d[k - 1])) {
                    if (k - tie > 1) std::reverse(d + tie, d + k);
                    tie = k;
                } else if (less(d[k - 1], d[k])) {
                    break;
                }
            }
            if (k - tie > 1) std::reverse(d + tie, d + k);
            std::reverse(d, d + k);
        } else {
            for (; k < most; ++k) {
                prefetch_at(d + k + kAhead);
                if (less(d[k], d[k - 1])) break;
            }
        }
        return k;
    }

    // d[0, have) is sorted: inserts d[have, want) into it, each after the
    // equal ones before it.
    std::size_t extend(entry* d, std::size_t have, std::size_t want) {
        for (std::size_t i = have; i < want; ++i) {
            prefetch_at(d + i + kAhead);
            entry e = d[i];
            if constexpr (Entries::kCheap) {
                // Comparisons cost no more than moves: a linear search.
                std::size_t j = i;
                for (; j > 0 && less(e, d[j - 1]); --j) d[j] = d[j - 1];
                d[j] = e;
            } else {
                std::size_t lo = 0, hi = i;
                while (lo < hi) {
                    const std::size_t mid = lo + (hi - lo) / 2;
                    if (less(e, d[mid])) hi = mid;
                    else lo = mid + 1;
                }
                std::move_backward(d + lo, d + i, d + i + 1);
                d[lo] = e;
            }
        }
        return std::max(have, want);
    }

    // Sorts the next part into d: `free` entries are left in the list, the
    // part aims at `target` of them; buf holds at least (target + 1) / 2
    // entries. A first run reaching past target makes the part alone.
    // Returns the part's length. maySift: whether a nearly sorted part may
    // be sifted (not the entries a sift took out, which it sorts here).
    std::size_t sort_part(entry* d, std::size_t free, std::size_t target, entry* buf, bool maySift = true) {
        for (std::size_t i = 0; i < kAhead; ++i) prefetch_at(d + i);
        std::size_t len = collect(d, free);
        if (len >= target) return len;
        if (maySift && target >= kSiftFrom) {
            len = sift(d, len, target, buf);
            if (len == target) return target;
        }
        if constexpr (kByDigits)
            if (target >= kDigitsFrom && by_digits(d, len, target, buf)) return target;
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
            const unsigned p = node_power(start, len, nextLen, target);  // as power_sort's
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

    // Input in order but for a few entries out of place: merging its many
    // short runs would move nearly every entry once for each doubling of
    // the runs, so instead one pass keeps the entries that are in order
    // where they are, takes out the few others, sorts those apart and puts
    // them back in one pass from the back. d[0, first) is the part's first
    // run, sorted; buf is the part's buffer.
    //
    // An entry not before the last one kept is kept. Otherwise, where at
    // most kLift kept ones come after it, the next entry too comes before
    // them, and it comes after every entry dropped so far, those few kept
    // ones were out of place: they are lifted out, and the entry kept.
    // Else the entry itself is dropped. Stability: the kept entries before
    // a lifted one are not after the entry that lifted it, which is before
    // the lifted one, so the kept ones of its key all came later. Every
    // entry kept after a drop is not before the last one kept then, which
    // is after the dropped one, or not before an entry that lifted, which
    // is after every one dropped, so the kept ones of a dropped entry's key
    // all came earlier. And a lifted entry came before any dropped one of
    // its key (kept after that drop, it would be after it). So for equal
    // keys: the lifted entries, then the kept ones, then the dropped ones,
    // each in the list's order.
    //
    // Stops where more than about one entry in kSiftShare has been taken
    // out (of those after the first run, looked at as it goes, so that a
    // part that is not nearly in order costs a few dozen comparisons), or
    // more than a kSiftShare-th of the part. Either way the entries looked
    // at are sorted: returns how many, the whole part where it did not stop.
    std::size_t sift(entry* d, std::size_t first, std::size_t target, entry* buf) {
        const std::size_t most = target / kSiftShare;
        // buf[0, lifted): lifted, in the order they were lifted; buf[most -
        // dropped, most): dropped, the last first.
        std::size_t lifted = 0, dropped = 0;
        std::size_t w = first;      // d[0, w): kept
        const entry* top = nullptr;  // the greatest entry dropped
        std::size_t i = first;      // d[0, i) looked at
        for (; i < target && (lifted + dropped) * kSiftShare <= i - first + 256; ++i) {
            prefetch_at(d + i + kAhead);
            const entry x = d[i];
            if (!less(x, d[w - 1])) {
                d[w++] = x;
                continue;
            }
            std::size_t t = 1;  // the kept entries after x: d[w - t, w), if at most kLift
            while (t < w && t <= kLift && less(x, d[w - 1 - t])) ++t;
            if (t <= kLift && i + 1 < target && less(d[i + 1], d[w - t]) && (!top || less(*top, x))) {
                if (lifted + dropped + t > most) break;
                std::copy(d + w - t, d + w, buf + lifted);
                lifted += t;
                w -= t;
                d[w++] = x;
            } else {
                if (lifted + dropped + 1 > most) break;
                entry* at = buf + most - ++dropped;
                *at = x;
                if (!top || less(*top, x)) top = at;
            }
        }
        if (lifted + dropped == 0) return i;
        // The dropped ones in order, after the lifted ones; each sorted,
        // with what follows them in buf as the buffer.
        entry* const up = buf;
        entry* const down = buf + lifted;
        std::reverse(buf + most - dropped, buf + most);
        std::copy(buf + most - dropped, buf + most, down);
        entry* const spare = down + dropped;
        if (lifted > 1) sort_part(up, lifted, lifted, spare, false);
        if (dropped > 1) sort_part(down, dropped, dropped, spare, false);
        dirty_ = std::max(dirty_, std::max(most, lifted + dropped + (std::max(lifted, dropped) + 1) / 2));
        // Back in, from the back: of the two greatest taken out, the
        // greater goes next (the dropped one, if equal), after the kept
        // ones after it.
        entry* out = d + i;
        entry* s = d + w;
        const entry* pu = up + lifted;
        const entry* pd = down + dropped;
        while (pu != up || pd != down) {
            const bool drop = pd != down && (pu == up || !less(pd[-1], pu[-1]));
            const entry& y = drop ? *--pd : *--pu;
            entry* from = drop ? gallop_back(d, s, [&](const entry& z) { return less(y, z); })
                               : gallop_back(d, s, [&](const entry& z) { return !less(z, y); });
            out = std::copy_backward(from, s, out);
            s = from;
            *--out = y;
        }
        return i;
    }

    // Where the keys span at most 2^kDigitBits values and the runs are many
    // and overlap, the array need not be sorted: each node, in list order,
    // is spliced in behind the last one placed with a key not after its
    // own, which sorts the list stably in one pass, with no comparison.
    // Says whether it did.
    bool by_values() {
        constexpr std::size_t kValues = std::size_t{1} << kDigitBits;
        // The span first: where it is wide, that is seen within a few
        // entries, as a rule.
        const auto [lo, hi] = key_span(a_, n_, kValues - 1);
        if (hi - lo >= kValues) return false;
        // (A list that starts descending counts one run more.)
        if (overlapping_runs(a_, 1, n_) <= kSureRuns) return false;
        // The list is the placed nodes in sorted order, then the others in
        // their first order: a_[i]'s node is the first of those.
        std::size_t last[kValues];                    // a_'s index of the last node placed with each key
        std::uint64_t placed[kValues / 64] = {};      // the keys placed so far
        // Each step writes the links of its node, of its neighbours, and
        // of the last one placed with its key and that one's next: the
        // first are loaded kRelinkAhead steps ahead (with the next node,
        // one of its neighbours), the last two, where the key has been
        // placed, three quarters as far (a node placed with it meanwhile
        // is then missed).
        constexpr std::size_t ahead = kRelinkAhead, soon = kRelinkAhead - kRelinkAhead / 4;
        for (std::size_t i = 0; i < ahead; ++i) prefetch_node(a_[i]);
        for (std::size_t i = 0; i < n_; ++i) {
            if (i + ahead < n_) prefetch_node(a_[i + ahead]);
            if (i + soon < n_) {
                const auto u = static_cast<std::size_t>(digits(a_[i + soon]) - lo);
                if (placed[u / 64] >> (u % 64) & 1) {
                    // Not end(): a_[i]'s node, not yet placed, follows every placed one.
                    const It t = e_.node(a_[last[u]]);
                    relink_prefetch(t);
                    relink_prefetch(std::next(t));
                }
            }
            const It x = e_.node(a_[i]);
            const auto v = static_cast<std::size_t>(digits(a_[i]) - lo);
            std::uint64_t below = placed[v / 64];
            if ((below >> (v % 64) & 1) == 0) {
                placed[v / 64] |= std::uint64_t{1} << (v % 64);
                // The key is new: behind the last node with the nearest
                // key below, or first.
                below &= (std::uint64_t{1} << (v % 64)) - 1;
                std::size_t w = v / 64;
                while (below == 0 && w > 0) below = placed[--w];
                last[v] = below != 0 ? last[w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(below))] : n_;
            }
            const It pos = last[v] == n_ ? list_.begin() : std::next(e_.node(a_[last[v]]));
            if (pos != x) relink_before(list_, pos, x);
            last[v] = i;
        }
        return true;
    }

    // Sorts d[0, target) by its keys' digits where that is likely quicker
    // than merging its runs (d[0, first) is the first), and says whether it
    // did. Merging costs about a pass over the part for each doubling of
    // its runs, unless the runs hardly overlap, where most of it is
    // copying; by digits, each half of the part costs two passes a digit
    // (one to count, one to move), and one merge joins the halves. Half a
    // part is what buf is sure to hold.
    bool by_digits(entry* d, std::size_t first, std::size_t target, entry* buf) {
        const std::size_t runs = overlapping_runs(d, first, target);
        if (runs <= kSureRuns) return false;
        const auto [lo, hi] = key_span(d, target, ~std::uint64_t{0});
        const unsigned bits = static_cast<unsigned>(std::bit_width(hi - lo));
        const unsigned passes = (bits + kDigitBits - 1) / kDigitBits;
        if (passes == 0 || (runs <= kNeverRuns && runs <= std::size_t{1} << (passes + 2))) return false;
        const std::size_t half = (target + 1) / 2;
        sort_digits(d, half, buf, lo, bits, passes);
        sort_digits(d + half, target - half, buf, lo, bits, passes);
        dirty_ = std::max(dirty_, half);
        merge(d, half, target - half, buf);
        return true;
    }

    // Sorts d[0, m) by the keys less lo, whose bits are under `bits`, in
    // `passes` digits from the lowest, each moving the entries between d
    // and buf (which holds m) in their order within a digit: stable.
    void sort_digits(entry* d, std::size_t m, entry* buf, std::uint64_t lo, unsigned bits, unsigned passes) {
        const unsigned width = (bits + passes - 1) / passes;
        const std::size_t buckets = std::size_t{1} << width;
        std::size_t at[std::size_t{1} << kDigitBits];
        entry* from = d;
        entry* to = buf;
        for (unsigned shift = 0; shift < bits; shift += width) {
            const auto digit = [&](const entry& e) {
                return static_cast<std::size_t>((digits(e) - lo) >> shift) & (buckets - 1);
            };
            std::fill(at, at + buckets, std::size_t{0});
            for (std::size_t i = 0; i < m; ++i) ++at[digit(from[i])];
            if (at[digit(from[0])] == m) continue;  // one digit for all: nothing moves
            std::size_t sum = 0;
            for (std::size_t b = 0; b < buckets; ++b) sum += std::exchange(at[b], sum);
            for (std::size_t i = 0; i < m; ++i) to[at[digit(from[i])]++] = from[i];
            std::swap(from, to);
        }
        if (from != d) std::copy(from, from + m, d);
    }

    // The least and the greatest key of d[0, m) (m >= 1) as numbers, or,
    // once they are seen to lie more than `most` apart, the two seen so far.
    static std::pair<std::uint64_t, std::uint64_t> key_span(const entry* d, std::size_t m, std::uint64_t most) {
        std::uint64_t lo = digits(d[0]), hi = lo;
        for (std::size_t i = 1; i < m && hi - lo <= most; ++i) {
            const std::uint64_t x = digits(d[i]);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        return {lo, hi};
    }

    // The runs of d[0, m) (d[0, first) is the first, ascending), counted
    // until more than kNeverRuns, or 0 where the runs hardly overlap: of
    // pairs at random places (far apart, mostly), chosen without a pattern
    // that a period in the input could match, hardly any out of order
    // (input in order but for a few entries) or hardly any in order (runs
    // each below the one before). Merging such runs is mostly copying.
    static std::size_t overlapping_runs(const entry* d, std::size_t first, std::size_t m) {
        constexpr std::size_t kPairs = 1024;
        std::size_t inverted = 0, ordered = 0;
        std::uint64_t mix = 0x9E3779B97F4A7C15u;
        for (std::size_t k = 0; k < kPairs; ++k) {
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            const std::size_t i = static_cast<std::size_t>((mix >> 16) % m);
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            const std::size_t j = static_cast<std::size_t>((mix >> 16) % m);
            const std::uint64_t x = digits(d[std::min(i, j)]), y = digits(d[std::max(i, j)]);
            inverted += static_cast<std::size_t>(y < x);
            ordered += static_cast<std::size_t>(x < y);
        }
        if (std::min(inverted, ordered) * 10 < kPairs) return 0;
        // Runs counted as the turns between ascending and descending
        // stretches (ties do not turn); without a branch.
        std::size_t turns = 0;
        int last = 1;
        for (std::size_t i = first; i < m && turns / 2 <= kNeverRuns; i += 1024) {
            const std::size_t stop = std::min(m, i + 1024);
            for (std::size_t j = i; j < stop; ++j) {
                const std::uint64_t x = digits(d[j - 1]), y = digits(d[j]);
                const int dir = (x < y) - (y < x);
                turns += static_cast<std::size_t>(dir != 0 && dir != last);
                last = dir != 0 ? dir : last;
            }
        }
        return turns / 2 + 1;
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
        dirty_ = std::max<std::size_t>(dirty_, static_cast<std::size_t>(std::min(mid - d, end - mid)));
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
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kAhead);
        std::size_t wonP = 0, wonQ = 0;  // entries taken in a row from either run
        while (q < end) {
            // Selecting the pointer keeps the loop free of a branch.
            const bool second = coin(less(*q, *p));
            *out++ = *(second ? q : p);
            q += second;
            p += !second;
            wonQ = kept(wonQ, second);
            wonP = kept(wonP, !second);
            prefetch(q[std::min(ahead, end - 1 - q)]);
            prefetch(p[std::min(ahead, pEnd - 1 - p)]);
            prefetch_deep(q[std::min(ahead / 2, end - 1 - q)]);
            prefetch_deep(p[std::min(ahead / 2, pEnd - 1 - p)]);
            if ((wonP | wonQ) > kGallop) [[unlikely]] {
                // One run keeps winning: find how far by doubling steps, and
                // take that stretch whole.
                if (second) {
                    entry* to = gallop(q, end, [&](const entry& x) { return less(x, *p); });
                    out = std::copy(q, to, out);
                    q = to;
                    prefetch_run(q, end);
                } else {
                    entry* to = gallop(p, pEnd, [&](const entry& x) { return !less(*q, x); });
                    out = std::copy(p, to, out);
                    p = to;
                    prefetch_run(p, pEnd);
                }
                wonP = wonQ = 0;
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
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kAhead);
        std::size_t wonP = 0, wonQ = 0;
        while (q > d) {
            const bool first = coin(less(p[-1], q[-1]));
            *--out = (first ? q : p)[-1];
            q -= first;
            p -= !first;
            wonQ = kept(wonQ, first);
            wonP = kept(wonP, !first);
            prefetch(d[std::max<std::ptrdiff_t>(q - d - 1 - ahead, 0)]);
            prefetch(buf[std::max<std::ptrdiff_t>(p - buf - 1 - ahead, 0)]);
            prefetch_deep(d[std::max<std::ptrdiff_t>(q - d - 1 - ahead / 2, 0)]);
            prefetch_deep(buf[std::max<std::ptrdiff_t>(p - buf - 1 - ahead / 2, 0)]);
            if ((wonP | wonQ) > kGallop) [[unlikely]] {
                if (first) {
                    entry* from = gallop_back(d, q, [&](const entry& x) { return less(p[-1], x); });
                    out = std::copy_backward(from, q, out);
                    q = from;
                    prefetch_run_back(d, q);
                } else {
                    entry* from = gallop_back(buf, p, [&](const entry& x) { return !less(x, q[-1]); });
                    out = std::copy_backward(from, p, out);
                    p = from;
                    prefetch_run_back(buf, p);
                }
                wonP = wonQ = 0;
            }
        }
        std::copy(buf, p, d);
    }

    // A run jumped past what was prefetched of it: the merge will next read
    // its entries from `from` on (or before `to`, going back), of which the
    // search ahead has just read the first; the next kAhead - 1 are
    // prefetched, as far as the run goes.
    TESSIK_PREFETCHES void prefetch_run(const entry* from, const entry* to) {
        if constexpr (Entries::kPrefetches) {
            const std::size_t most = std::min(kAhead, static_cast<std::size_t>(to - from));
            for (std::size_t i = 1; i < most; ++i) Entries::prefetch(from[i]);
        }
    }
    TESSIK_PREFETCHES void prefetch_run_back(const entry* from, const entry* to) {
        if constexpr (Entries::kPrefetches) {
            const std::size_t most = std::min(kAhead, static_cast<std::size_t>(to - from));
            for (std::size_t i = 2; i <= most; ++i) Entries::prefetch(to[-static_cast<std::ptrdiff_t>(i)]);
        }
    }

    // A run's streak one longer if it won again, else 0 (only the streak of
    // the run that won is nonzero). Without a branch: which run wins is a
    // coin toss on random input, and a branch on it would be mispredicted
    // half the time.
    static std::size_t kept(std::size_t streak, bool won) {
        return (streak + 1) & (std::size_t{0} - static_cast<std::size_t>(won));
    }

    // The end of the prefix of [from, to) whose entries satisfy `take`
    // (true up to some point, false after): steps of 1, 2, 4, ... and then
    // a binary search, so a stretch of k costs about 2 log2 k comparisons.
    template <class P, class Take>
    static P gallop(P from, P to, Take take) {
        std::size_t step = 1;
        P lo = from;  // take holds before lo
        P hi = from;
        while (hi < to && take(*hi)) {
            lo = hi + 1;
            step *= 2;
            hi = static_cast<std::size_t>(to - lo) > step ? lo + step - 1 : to;
        }
        return std::partition_point(lo, hi, take);
    }

    // The start of the suffix of [from, to) whose entries satisfy `take`
    // (false up to some point, true after), searched from the back.
    template <class Take>
    static entry* gallop_back(entry* from, entry* to, Take take) {
        std::size_t step = 1;
        entry* hi = to;  // take holds from hi on
        entry* lo = to;
        while (lo > from && take(lo[-1])) {
            hi = lo - 1;
            step *= 2;
            lo = static_cast<std::size_t>(hi - from) > step ? hi - step + 1 : from;
        }
        // take is false at lo - 1 (or lo is from), true from hi on.
        return std::partition_point(lo, hi, [&](const entry& x) { return !take(x); });
    }

    // The final merge of the sorted parts a_[bounds[k], bounds[k + 1]),
    // straight into the list, through a chain of two-way merges: stage k
    // merges part k with what stage k + 1 gives (ties to part k) into a
    // short buffer, and stage 0's buffer is relinked in order. An entry of
    // part k passes k + 1 stages, about 1.5 on average. The merges run a
    // buffer's length at a time without a branch on the keys, a stretch of
    // one input that comes whole before the other's head is copied at once,
    // and relinking sees its next entries well in advance.
    void relink(const std::size_t* bounds, std::size_t parts) {
        unplaced_ = list_.begin();
        end_ = list_.end();
        stage st[kMaxParts];
        entry pool[kPool];
        // Stage 0 gets twice the room of the others: its buffer is topped
        // up while it still holds the entries being prefetched.
        const std::size_t room = std::min<std::size_t>(kStage, kPool / (parts + 1));
        entry* free = pool;
        for (std::size_t k = 0; k + 1 < parts; ++k) {
            st[k].at = a_ + bounds[k];
            st[k].stop = a_ + bounds[k + 1];
            st[k].out = free;
            st[k].room = k == 0 ? 2 * room : room;
            free += st[k].room;
            for (std::size_t i = 0; i < kAhead && st[k].at + i < st[k].stop; ++i) prefetch(st[k].at[i]);
        }
        // The last part is the last stage's output as it stands.
        stage& last = st[parts - 1];
        last.at = last.stop = a_ + bounds[parts];
        last.out = a_ + bounds[parts - 1];
        last.wr = bounds[parts] - bounds[parts - 1];
        last.dry = true;
        stage& top = st[0];
        if (!top.dry) pull(st, 0);
        // Relinks stage 0's output; e and end in locals, which relinking's
        // stores cannot be taken to change.
        const entry* e = top.out;
        const entry* end = top.out + top.wr;
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kRelinkAhead);
        for (std::ptrdiff_t i = 0; i < ahead && i < end - e; ++i) prefetch_node(e[i]);
        for (std::ptrdiff_t i = 0; i < ahead / 2 && i < end - e; ++i) prefetch_neighbours(e[i]);
        while (e < end) {
            place(e_.node(*e));
            ++e;
            if (end - e < ahead && !top.dry) {
                top.rd = static_cast<std::size_t>(e - top.out);
                pull(st, 0);
                e = top.out;
                end = top.out + top.wr;
            }
            // The entry due in kRelinkAhead steps, and the neighbours of the
            // one due in half as many.
            if (end - e >= ahead) prefetch_node(e[ahead - 1]);
            if (end - e >= ahead / 2) prefetch_neighbours(e[ahead / 2 - 1]);
        }
    }

    // One stage of the final merge: its part's entries [at, stop) not yet
    // merged, and out[rd, wr) merged but not yet taken, out[0, room) in all.
    // dry: nothing more will come.
    struct stage {
        const entry* at;
        const entry* stop;
        entry* out;
        std::size_t room;
        std::size_t rd = 0;
        std::size_t wr = 0;
        bool dry = false;
        bool streaky = false;  // the inputs last changed seldom: search ahead
    };

    // Tops up the buffer of stage s of st (not the last), keeping what it
    // holds at its front.
    void pull(stage* st, std::size_t s) {
        stage& g = st[s];
        if (g.rd > 0) std::copy(g.out + g.rd, g.out + g.wr, g.out);
        std::size_t w = g.wr - g.rd;
        g.rd = 0;
        const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(kAhead);
        const auto own = [&] {  // the rest of the room from the part alone
            const std::size_t m = std::min(g.room - w, static_cast<std::size_t>(g.stop - g.at));
            if (m == 0) return;
            std::copy(g.at, g.at + m, g.out + w);
            g.at += m;
            w += m;
            prefetch_run(g.at - 1, g.stop);
        };
        stage& r = st[s + 1];
        while (w < g.room) {
            if (r.rd == r.wr) {
                if (!r.dry) pull(st, s + 1);
                if (r.rd == r.wr) {
                    own();
                    break;
                }
            }
            // Neither input can run out within these m steps.
            const std::size_t m =
                std::min({g.room - w, static_cast<std::size_t>(g.stop - g.at), r.wr - r.rd});
            if (m == 0) {  // the part is done: the rest comes from the next stage
                const std::size_t k = std::min(g.room - w, r.wr - r.rd);
                std::copy(r.out + r.rd, r.out + r.rd + k, g.out + w);
                w += k;
                r.rd += k;
                continue;
            }
            const entry* p = g.at;
            const entry* q = r.out + r.rd;
            const entry* const qEnd = r.out + r.wr;
            entry* out = g.out + w;
            if (!less(*q, p[m - 1])) {
                out = std::copy(p, p + m, out);
                p += m;
                prefetch_run(p - 1, g.stop);
            } else if (less(q[m - 1], *p)) {
                out = std::copy(q, q + m, out);
                q += m;
            } else if (g.streaky) {
                // Long stretches from either input: each found by
                // doubling steps. Back to single steps once the inputs
                // change more often than every kStreak entries.
                std::size_t budget = m;  // entries this block may still take
                std::size_t changes = 0;
                for (;;) {
                    const entry* to = gallop(p, p + budget, [&](const entry& x) { return !less(*q, x); });
                    if (to != p) {
                        out = std::copy(p, to, out);
                        budget -= static_cast<std::size_t>(to - p);
                        p = to;
                        prefetch_run(p - 1, g.stop);
                        if (budget == 0) break;
                    }
                    // *q comes before *p: q's stretch before *p goes next.
                    const entry* from = q;
                    q = gallop(q, q + budget, [&](const entry& x) { return less(x, *p); });
                    out = std::copy(from, q, out);
                    budget -= static_cast<std::size_t>(q - from);
                    changes += 2;
                    if (budget == 0) break;
                }
                g.streaky = changes * kStreak <= m;
            } else {
                std::size_t changes = 0;
                bool was = false;
                for (std::size_t i = 0; i < m; ++i) {
                    const bool second = coin(less(*q, *p));
                    *out++ = *(second ? q : p);
                    changes += second != was;
                    was = second;
                    q += second;
                    p += !second;
                    prefetch(p[std::min(ahead, g.stop - 1 - p)]);
                    prefetch(q[std::min(ahead, qEnd - 1 - q)]);
                    prefetch_deep(p[std::min(ahead / 2, g.stop - 1 - p)]);
                    prefetch_deep(q[std::min(ahead / 2, qEnd - 1 - q)]);
                }
                g.streaky = m >= 2 * kStreak && changes * kStreak <= m;
            }
            g.at = p;
            r.rd = static_cast<std::size_t>(q - r.out);
            w = static_cast<std::size_t>(out - g.out);
        }
        g.wr = w;
        g.dry = g.at == g.stop && r.dry && r.rd == r.wr;
    }

    TESSIK_PREFETCHES void prefetch_node(const entry& e) { relink_prefetch(e_.node(e)); }

    // The nodes whose links relinking e's node will write.
    TESSIK_PREFETCHES void prefetch_neighbours(const entry& e) {
        const It at = e_.node(e);
        if (at != list_.begin()) relink_prefetch(std::prev(at));
        const It after = std::next(at);
        if (after != end_) relink_prefetch(after);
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
    bool filled_ = false;
    std::size_t dirty_ = 0;  // entries of the buffer the merges of a part used
    std::size_t chains_ = 0;
    std::size_t anchorPos_[kChains + 1]{};
    It anchor_[kChains]{};
    It unplaced_{};
    It end_{};
};

// A large buffer is taken aligned to a huge page and, on Linux, asked to be
// backed by huge pages: its first touch then costs a few page faults rather
// than one every 4 KiB, which on a virtual machine can cost as much as the
// sort of an input in order (23 ms for 8 MB measured on one).
inline constexpr std::size_t kHugePage = std::size_t{1} << 21;
inline constexpr std::size_t kHugeFrom = 2 * kHugePage;

struct release_buffer {
    std::size_t bytes;
    void operator()(void* p) const {
        if (bytes >= kHugeFrom) ::operator delete(p, std::align_val_t{kHugePage});
        else ::operator delete(p);
    }
};

inline std::unique_ptr<void, release_buffer> take_buffer(std::size_t bytes) {
    if (bytes < kHugeFrom) return {::operator new(bytes, std::nothrow), release_buffer{bytes}};
    void* p = ::operator new(bytes, std::align_val_t{kHugePage}, std::nothrow);
#if defined(TESSIK_HAVE_MADVISE)
    // Advice only: where it is refused, the buffer works as it is.
    if (p) ::madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
#endif
    return {p, release_buffer{bytes}};
}

// The array of entries, taken when first asked for: plain entries in raw
// memory, which the sort constructs as it fills it; others (checked
// iterators) made first.
template <class entry, bool raw>
class entry_buffer {
public:
    entry* take(std::size_t n) {
        if (tried_) return at_;
        tried_ = true;
        if constexpr (raw) {
            raw_ = take_buffer(n * sizeof(entry));
            at_ = static_cast<entry*>(raw_.get());
        } else {
            made_.reset(new (std::nothrow) entry[n]);
            at_ = made_.get();
        }
        return at_;
    }
    entry* get() const { return at_; }
    void* memory() const { return raw_.get(); }

private:
    std::unique_ptr<void, release_buffer> raw_;
    std::unique_ptr<entry[]> made_;
    entry* at_ = nullptr;
    bool tried_ = false;
};

// Reverses a descending list by relinking alone: std::list's own reverse(),
// or, for another list, each node spliced to the front in turn. Where two
// neighbours tie, each node equal to the one before it goes right behind
// that one instead, which keeps each block of equal neighbours in its order.
template <class L, class Entries>
void reverse_nodes(L& list, Entries& e, tie_marks& ties) {
    if constexpr (is_std_list<L>) {
        if (!ties.any()) {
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
        if (pos != x) relink_before(list, pos, x);
        prev = x;
        x = next;
    }
}

// Nodes more than this apart in memory are far: a walk over them waits on
// memory, rather than on the hardware prefetcher.
inline constexpr std::uintptr_t kNearBytes = 4096;

// Singly linked lists: detail/forward_relink_sort.h.
template <class L, class Comp, class Proj>
void sort_singly_linked(L& list, Comp& comp, Proj& proj);

struct relink_sort_fn {
    static constexpr bool is_stable = true;

    template <splice_after_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, Comp comp = {}, Proj proj = {}) const {
        sort_singly_linked(list, comp, proj);
    }

    // A sub-range [first, last) in place: detail/sub_range_sort.h.
    template <splice_list L, class Comp = std::less<>, class Proj = std::identity>
        requires makes_empty_like<L> &&
                 std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, typename L::iterator first, typename L::iterator last, Comp comp = {},
                    Proj proj = {}) const {
        sort_sub_range(list, first, last, *this, comp, proj);
    }

    template <splice_list L, class Comp = std::less<>, class Proj = std::identity>
        requires std::indirect_strict_weak_order<Comp, std::projected<typename L::iterator, Proj>> &&
                 const_order<L, Comp, Proj>
    void operator()(L& list, Comp comp = {}, Proj proj = {}) const {
        using It = typename L::iterator;
        const auto less = [&](It x, It y) {
            return std::invoke(comp, std::invoke(proj, *x), std::invoke(proj, *y));
        };

        // Input in order costs n - 1 comparisons and nothing else. Two walks,
        // from either end to the middle, load two nodes at a time; they stop
        // at the first pair out of order.
        // The array is sized by the count, so a size() that may be wrong is
        // not trusted: only std::list's is taken, other lists are counted.
        const std::size_t n = counted_size(list);
        if (n < 2) return;
        const std::size_t half = n / 2;  // the front walk ends at node half
        const std::size_t backSteps = n - 1 - half;
        It front = list.begin();
        It back = std::prev(list.end());
        bool inOrder = true;
        bool descends = false;  // the first pair strictly descends
        for (std::size_t i = 0; i < backSteps; ++i) {
            const It f = std::next(front);
            const It b = std::prev(back);
            if (less(f, front)) {
                inOrder = false;
                descends = i == 0;
                break;
            }
            if (less(back, b)) {
                inOrder = false;
                break;
            }
            front = f;
            back = b;
        }
        if (inOrder && half > backSteps && less(std::next(front), front)) {
            inOrder = false;
            descends = half == 1;
        }
        if (inOrder) return;

        if constexpr (pack_keys<It, Comp, Proj>()) {
            using entries = packed_entries<It, projected_key<It, Proj>, Comp, Proj>;
            run_with<entries>(list, n, descends, entries{comp, proj, std::bit_cast<std::uint64_t>(list.begin())},
                              comp, proj);
        } else if constexpr (text_order<It, Comp, Proj>() != 0) {
            using entries = headed_entries<It, Comp, Proj>;
            run_with<entries>(list, n, descends, entries{comp, proj}, comp, proj);
        } else if constexpr (keep_keys<It, Proj>()) {
            using entries = keyed_entries<It, projected_key<It, Proj>, Comp, Proj>;
            run_with<entries>(list, n, descends, entries{comp, proj}, comp, proj);
        } else {
            using entries = node_entries<It, Comp, Proj>;
            run_with<entries>(list, n, descends, entries{comp, proj}, comp, proj);
        }
    }

private:
    template <class Entries, class L, class Comp, class Proj>
    static void run_with(L& list, std::size_t n, bool descends, Entries entries, Comp& comp, Proj& proj) {
        using entry = typename Entries::entry;
        using sorter = relink_sorter<L, Entries>;
        using buffer = entry_buffer<entry, sorter::kRaw>;
        static_assert(alignof(entry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        buffer buf;
        if (descends) {
            tie_marks ties(n);
            const descent d = walk_down(list, n, entries, buf, ties);
            if (d.whole) {
                reverse_nodes(list, entries, ties);
                return;
            }
            if (d.far) {
                // The array is taken: the check goes on there, and the sort
                // from there.
                sorter s(list, entries, buf.get(), n);
                s.fill_all();
                if (s.descends_from(d.i, d.j, ties) && s.relink_reversed()) return;
                if (s.run()) return;
                run_fallback<Entries>(list, buf, n, comp, proj);
                return;
            }
        }
        if (!buf.take(n)) {
            using value = std::iter_value_t<typename L::iterator>;
            tessik::power_sort(list, [&](const value& x, const value& y) {
                return std::invoke(comp, std::invoke(proj, x), std::invoke(proj, y));
            });
            return;
        }
        if (sorter(list, entries, buf.get(), n).run()) return;
        run_fallback<Entries>(list, buf, n, comp, proj);
    }

    // The entries could not hold the list (which is untouched): the same
    // buffer takes the fallback's.
    template <class Entries, class L, class Buffer, class Comp, class Proj>
    static void run_fallback(L& list, Buffer& buf, std::size_t n, Comp& comp, Proj& proj) {
        if constexpr (requires { typename Entries::fallback; }) {
            using fallback = typename Entries::fallback;
            using again = relink_sorter<L, fallback>;
            static_assert(again::kRaw);
            again(list, fallback{comp, proj}, static_cast<typename fallback::entry*>(buf.memory()), n).run();
        }
    }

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
    // or more) is farther than a page, and as long as at most 64 neighbours
    // have tied (the array then needs no bits), the walks stop where they
    // are and take the array, which is filled and checked from there on, in
    // the same order: the comparisons do not depend on where the nodes lie.
    template <class L, class Entries, class Buffer>
    static descent walk_down(L& list, std::size_t n, Entries& e, Buffer& buf, tie_marks& ties) {
        using It = typename L::iterator;
        const auto address = [](It it) { return reinterpret_cast<std::uintptr_t>(std::addressof(*it)); };
        const auto far = [](std::uintptr_t x, std::uintptr_t y) { return (x > y ? x - y : y - x) > kNearBytes; };
        // Node i at f, node j at b; the pairs between them are unchecked.
        It f = std::next(list.begin());
        It b = std::prev(list.end());
        std::size_t i = 1, j = n - 1;
        auto fe = e.make(f), be = e.make(b);
        std::uintptr_t fa = address(f), ba = address(b);
        std::size_t steps = 1, farSteps = far(address(list.begin()), fa);
        bool tried = false;
        while (j - i >= 2) {
            // Judged over 256 steps at least: the first nodes of a list
            // built in order may be blocks the heap had just taken back.
            if (!tried && steps >= 256 && farSteps * 8 > steps && ties.few()) {
                // Where the array is refused, the walks go on.
                tried = true;
                if (buf.take(n)) return {false, true, i, j};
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
};

}  // namespace detail

inline constexpr detail::relink_sort_fn sort{};

}  // namespace tessik

#include <tessik/detail/forward_relink_sort.h>
