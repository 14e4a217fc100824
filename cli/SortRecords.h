#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/InputReader.h"
#include "cli/RecordList.h"
#include "cli/SortAlgorithms.h"
#include "cli/SortKeys.h"

namespace tessik::cli {

// The lines of the inputs put in order by one of the sorts of -a.
class SortedLines {
public:
    // Sorts the lines of `input` (which must outlive this) by `order`.
    // countSteps: count what --stats shows (fast then compares by calls,
    // not by the keys' digits).
    SortedLines(const InputReader& input, const LineOrder& order, program::SortId kind, bool countSteps);

    // The line indices in order.
    const std::vector<uint32_t>& Order() const { return fOrdered; }

    // What --stats shows, in order: "comparisons", "moves", ...
    std::vector<std::pair<std::string_view, int64_t>> Counts() const { return fCounts; }
    double milliseconds = 0;  // the sort alone

private:
    std::string_view LineOf(const RecordNode& n) const {
        return fInput.Line(static_cast<size_t>(&n - fNodes.get()));
    }
    void SortFast(bool countSteps);
    void SortWithEngine();
    // Walks the sorted list into fOrdered, putting each stretch of
    // neighbours that `same` says tie in order by the whole order on the way
    // (same: nullptr where none can be out of order).
    template <class Same>
    void TakeOrder(Same same);
    template <class Same>
    void ListOrder(Same same, std::vector<uint64_t>& ties);
    void PlainOrder();

    const InputReader& fInput;
    const LineOrder& fOrder;
    program::SortId fKind;
    size_t fCount;
    struct Free {
        void operator()(RecordNode* p) const;
    };
    // A node a line, then two sentinels; freed once the order is taken.
    std::unique_ptr<RecordNode[], Free> fNodes;
    RecordList fList;
    std::vector<uint32_t> fOrdered;
    std::vector<std::pair<std::string_view, int64_t>> fCounts;
};

// The number of bytes fast's array takes beside the lines for this order.
uint64_t FastSortBytes(size_t lines, const LineOrder& order);

}  // namespace tessik::cli
