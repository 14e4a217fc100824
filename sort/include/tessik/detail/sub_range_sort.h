#pragma once

// tessik::sort(list, first, last, comp, proj): sorts [first, last) of the
// list in place, the rest untouched. The range is spliced into an empty
// list of the same type (made with the list's allocator), sorted there with
// all of tessik::sort's means, and spliced back in front of `last`:
// iterators stay valid, and `first` may no longer be the range's first
// node. For std::list each of the two splices walks the range once (to
// count it). If comp or proj throws, the range's nodes go back all the
// same: every element is in the list once, the range in an unspecified
// order (tessik::sort's own guarantee).

#include <functional>
#include <type_traits>

#include <tessik/detail/singly_linked.h>

namespace tessik::detail {

// A list of L's type can be made empty beside it, and take a range from it.
template <class L>
concept makes_empty_like = (has_allocator<L> || std::is_default_constructible_v<L>) &&
                           requires(L& a, L& b, typename L::iterator it) { a.splice(it, b, it, it); };

template <class L, class Sort, class Comp, class Proj>
void sort_sub_range(L& list, typename L::iterator first, typename L::iterator last, Sort& sort, Comp& comp,
                    Proj& proj) {
    if (first == last) return;
    auto range = [&] {
        if constexpr (has_allocator<L>) return L(list.get_allocator());
        else return L();
    }();
    range.splice(range.end(), list, first, last);
    struct put_back {
        L& list;
        L& range;
        typename L::iterator last;
        ~put_back() { list.splice(last, range, range.begin(), range.end()); }
    } guard{list, range, last};
    sort(range, comp, proj);
}

}  // namespace tessik::detail
