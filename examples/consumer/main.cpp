// Sorts a std::list of the program's own records by a key with the installed
// library, keeping records of equal price in the order they were placed.

#include <cstdio>
#include <list>
#include <string>

#include <tessik/tessik_sort.h>

struct Order {
    std::string customer;
    int priceCents;
};

int main() {
    std::list<Order> orders{{"ada", 1250}, {"bo", 990}, {"cy", 1250}, {"di", 300},
                            {"ed", 990},   {"fu", 4100}, {"gi", 300}};
    tessik::sort_stats stats;
    tessik::stable_tessik_sort(
        orders, [](const Order& a, const Order& b) { return a.priceCents < b.priceCents; },
        stats);
    for (const Order& o : orders) std::printf("%s %d\n", o.customer.c_str(), o.priceCents);
    std::printf("comparisons %llu, moves %llu, runs %llu\n",
                static_cast<unsigned long long>(stats.comparisons),
                static_cast<unsigned long long>(stats.moves),
                static_cast<unsigned long long>(stats.runs));
}
