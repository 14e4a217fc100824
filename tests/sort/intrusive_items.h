#pragma once

// Objects for the intrusive-list tests: each in a Boost.Intrusive list
// through its base hook, or in a C-style list_head ring through its link
// member, and the way back from a link to its object (a container_of).

#include <cstddef>
#include <cstdint>

#include <boost/intrusive/list.hpp>

namespace tessik::test {

struct list_head {
    list_head* next;
    list_head* prev;
};

struct Item : boost::intrusive::list_base_hook<> {
    int32_t key = 0;
    int32_t id = 0;  // place in the input
    list_head link{};
};

inline const Item& OwnerOf(const list_head& h) {
    return *reinterpret_cast<const Item*>(reinterpret_cast<const char*>(&h) - offsetof(Item, link));
}

}  // namespace tessik::test
