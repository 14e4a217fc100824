#pragma once

// Where the relinking sort's phases can be watched. An entry layout (the
// Entries of entries.h) that names a type `phase_watch` is told each step
// below by the parts, through the members listed; the library's own layouts
// name none, and each call then sits in a discarded `if constexpr`: the
// plain sort compiles to the very same code. A layout chosen for a watching
// caller's comparator (the program's trace) has them. Nothing a hook does
// may change what the sort does (docs/relinking-sort.md, "Watching the
// phases").
//
//   on_filled(a, i)               the fill wrote a[i]
//   on_entry_run(a, at, len)      the array sort took a run, a[at, at + len)
//                                 as it now stands (reversed, lengthened)
//   on_entry_merge(a, at, na, nb) a[at, at + na) and the next nb merged
//   on_entry_part(a, at, len)     a part of the array, a[at, at + len), is
//                                 in order, and a[at + len, n) holds the
//                                 list's order again (the part's buffer
//                                 read back)
//   on_place(x, pos)              node x goes in front of pos (x == pos: it
//                                 stays where it is)
//   on_reverse()                  the list is about to be reversed whole by
//                                 its own reverse()

namespace tessik::detail {

template <class Entries>
concept watches_phases = requires { typename Entries::phase_watch; };

}  // namespace tessik::detail
