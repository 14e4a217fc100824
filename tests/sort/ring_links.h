#pragma once

// A C-style circular list for the tests: a head link that is no element,
// and links with next and prev members appended behind it.

namespace tessik::test {

template <class Link>
void MakeEmptyRing(Link& head) {
    head.next = head.prev = &head;
}

// Links `link` in at the back of the ring whose head is `head`.
template <class Link>
void AppendToRing(Link& head, Link& link) {
    link.prev = head.prev;
    link.next = &head;
    head.prev->next = &link;
    head.prev = &link;
}

}  // namespace tessik::test
