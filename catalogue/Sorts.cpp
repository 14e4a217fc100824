/*
 * Holds one constant table of sort records and answers questions about it by id, by name and by
 * use. A compile-time check ties each record's position to its id, so SortInfoOf can index the
 * array directly, while lookups by name go through a NameTable laid over the same array. What
 * AllSorts, SortNames and SortInfoOf hand out refers to constants that live as long as the
 * program. SortsFor copies the matching records instead, and SortsHelp builds its text from such a
 * copy.
 */
#include "catalogue/Sorts.h"

#include <array>
#include <stdexcept>

namespace tessik::program {

namespace {

// Also given to the top-down merge sort, which is not the library's but updates the same three
// counters of sort_stats.
constexpr std::uint8_t kLibraryCounts = kCountsComparisons | kCountsMoves | kCountsRuns;
constexpr std::uint8_t kProduct = kUsedBySort | kUsedByBench;
// Adds the trace bit to kProduct's two: the engine, with mask 3, gives 3 & 4 = 0 and is not
// offered for tracing, while a sort with mask 7 is.
constexpr std::uint8_t kTraced = kUsedBySort | kUsedByBench | kUsedByTrace;

// The order is that of SortId and also the order of every help list, so an "about" reading "the
// same with..." must stay right after the record it refers to. A new SortId needs its record at
// the same position, and the array's size raised with it.
constexpr std::array<SortInfo, 16> kSorts{{
    {SortId::Engine, "engine", {}, "Tessik sort", "the program's engine", false,
     kCountsComparisons | kCountsMoves | kCountsDataCount, true, Container::EngineList, kProduct},
    {SortId::Tessik, "tessik", {}, "tessik_sort", "the library's Tessik sort, tessik_sort", false,
     kLibraryCounts, false, Container::StdList, kTraced},
    {SortId::TessikStable, "stable", "tessik-stable", "stable_tessik_sort",
     "the library's stable Tessik sort, stable_tessik_sort", true, kLibraryCounts, false,
     Container::StdList, kTraced},
    {SortId::Power, "power", {}, "power_sort", "the library's powersort, which has no bad case",
     true, kLibraryCounts, false, Container::StdList, kTraced},
    {SortId::StdList, "std-list", {}, "std::list::sort", "std::list::sort", true, 0, false,
     Container::StdList, kUsedByBench},
    {SortId::StdSort, "std-sort", {}, "std::sort vector", "std::sort on a std::vector", false, 0,
     false, Container::StdVector, kUsedByBench},
    {SortId::StdStableSort, "std-stable-sort", {}, "std::stable_sort vector",
     "std::stable_sort on a std::vector", true, 0, false, Container::StdVector, kUsedByBench},
    {SortId::VectorRelink, "vector-relink", {}, "std::sort iterators, relink",
     "the list's iterators copied to a vector, std::sort, the list relinked", false, 0, false,
     Container::StdList, kUsedByBench},
    {SortId::VectorRelinkStable, "vector-relink-stable", {}, "std::stable_sort iterators, relink",
     "the same with std::stable_sort", true, 0, false, Container::StdList, kUsedByBench},
    {SortId::VectorKeyRelink, "vector-key-relink", {}, "std::sort (key, iterator), relink",
     "the same on (key, iterator) pairs, std::sort", false, 0, false, Container::StdList,
     kUsedByBench},
    {SortId::VectorKeyRelinkStable, "vector-key-relink-stable", {},
     "std::stable_sort (key, iterator), relink", "the same with std::stable_sort", true, 0, false,
     Container::StdList, kUsedByBench},
    {SortId::Fast, "fast", {}, "tessik::sort",
     "the library's fastest sort, tessik::sort, stable, with a pointer per value of memory", true,
     0, false, Container::StdList, kTraced},
    {SortId::FastKey, "fast-key", {}, "tessik::sort by key",
     "tessik::sort with the element's key as its projection", true, 0, false, Container::StdList,
     kUsedByBench},
    {SortId::FastLambda, "fast-lambda", {}, "tessik::sort by a lambda",
     "tessik::sort with a lambda comparing the keys", true, 0, false, Container::StdList,
     kUsedByBench},
    {SortId::Floor, "floor", {}, "fill, key sort, relink",
     "what any relinking sort pays: the fill from both ends, a key sort, the relink, each timed "
     "apart; it adds an x floor column",
     true, 0, false, Container::StdList, kUsedByBench},
    {SortId::TopDown, "top-down", {}, "top-down merge sort",
     "the textbook merge sort of a list, to hold the others against", true, kLibraryCounts, false,
     Container::StdList, kUsedByTrace},
}};

constexpr NameTable<SortInfo, &SortInfo::id> kNames{kSorts};

// The table is indexed by SortId.
constexpr bool InIdOrder() {
    // A forgotten record is caught too: the last element would be zero-filled, its id would read
    // as Engine (0), and 0 differs from its index 15.
    for (std::size_t i = 0; i < kSorts.size(); ++i)
        if (static_cast<std::size_t>(kSorts[i].id) != i) return false;
    return true;
}
static_assert(InIdOrder());

}  // namespace

std::span<const SortInfo> AllSorts() { return kSorts; }

const NameTable<SortInfo, &SortInfo::id>& SortNames() { return kNames; }

const SortInfo& SortInfoOf(SortId id) {
    const auto i = static_cast<std::size_t>(id);
    // Guards against an enumerator added at the end without a record, which the compile-time check
    // does not notice: with 16 records, id 16 throws instead of reading past the array.
    if (i >= kSorts.size()) throw std::logic_error("no such sort");
    return kSorts[i];
}

const SortInfo* SortNamed(std::string_view name) { return kNames.Find(name); }

std::vector<SortInfo> SortsFor(SortUses use) {
    std::vector<SortInfo> sorts;
    // One shared bit is enough for a record to be taken, and walking the table in order keeps the
    // catalogue's order in the result.
    for (const SortInfo& s : kSorts)
        if (s.uses & use) sorts.push_back(s);
    return sorts;
}

std::string SortsHelp(SortUses use, std::string_view lastJoint) {
    // Kept in a local so that the records outlive the temporary table that Help reads them
    // through.
    const std::vector<SortInfo> sorts = SortsFor(use);
    return NameTable<SortInfo, &SortInfo::id>(sorts).Help(lastJoint);
}

}  // namespace tessik::program
