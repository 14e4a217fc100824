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
    SortedLines(const InputReader& input, const LineOrder& order, SortKind kind, bool countSteps);

    // Calls f(line index) for each line in order.
    template <class F>
    void ForEach(F&& f) const {
        if (fKind == SortKind::Engine) {
            for (uint32_t i : fEngineOrder) f(i);
            return;
        }
        const RecordNode* base = fNodes.get();
        for (auto it = fList.begin(); it != fList.end(); ++it) f(static_cast<size_t>(it.get() - base));
    }

    // What --stats shows, in order: "comparisons", "moves", ...
    std::vector<std::pair<std::string_view, int64_t>> Counts() const { return fCounts; }
    double milliseconds = 0;  // the sort alone

private:
    std::string_view LineOf(const RecordNode& n) const {
        return fInput.Line(static_cast<size_t>(&n - fNodes.get()));
    }
    void SortFast(bool countSteps);
    void SortWithEngine();
    // Sorts each stretch of neighbours that `same` says tie by the whole order.
    template <class Same>
    void SortTies(Same same);

    const InputReader& fInput;
    const LineOrder& fOrder;
    SortKind fKind;
    size_t fCount;
    std::unique_ptr<RecordNode[]> fNodes;  // a node a line, then two sentinels
    RecordList fList;
    std::vector<uint32_t> fEngineOrder;
    std::vector<std::pair<std::string_view, int64_t>> fCounts;
};

// The number of bytes fast's array takes beside the lines for this order.
uint64_t FastSortBytes(size_t lines, const LineOrder& order);

}  // namespace tessik::cli
