#include "cli/SortRecords.h"

#include <chrono>
#include <climits>
#include <functional>
#include <unordered_map>

#include <tessik/tessik_sort.h>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "engine/Engine.h"

namespace tessik::cli {

namespace {

double MillisecondsOf(const auto& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

int64_t CachedKey(const SortKey& key, std::string_view text) {
    switch (key.order) {
        case KeyOrder::Numeric: return CachedNumeric(text);
        case KeyOrder::General: return CachedGeneral(text);
        case KeyOrder::Human: return CachedHuman(text);
        case KeyOrder::Text: break;
    }
    return 0;
}

RecordNode* MakeNodes(size_t lines) {
    // Offsets between nodes are 32-bit.
    if (lines >= INT32_MAX - 2) throw CliError("tessik sort: more than 2^31 - 3 lines");
    return new RecordNode[lines + 2];
}

// Stretches at most this long are put in order by insertion.
constexpr size_t kShortTies = 16;

}  // namespace

uint64_t FastSortBytes(size_t lines, const LineOrder& order) {
    // A (key, iterator) entry; a text key is held with its first 8 bytes.
    return static_cast<uint64_t>(lines) * (order.keys.front().order == KeyOrder::Text ? 32 : 16);
}

SortedLines::SortedLines(const InputReader& input, const LineOrder& order, SortKind kind,
                         bool countSteps)
    : fInput(input),
      fOrder(order),
      fKind(kind),
      fCount(input.Lines()),
      fNodes(MakeNodes(fCount)),
      fList(fNodes.get() + fCount) {
    if (kind == SortKind::Engine) {
        SortWithEngine();
        return;
    }
    for (size_t i = 0; i < fCount; ++i) fList.push_back(fNodes.get() + i);
    const auto less = [this](const RecordNode& a, const RecordNode& b) {
        return fOrder.Compare(LineOf(a), LineOf(b)) < 0;
    };
    sort_stats stats;
    switch (kind) {
        case SortKind::Fast: SortFast(countSteps); return;
        case SortKind::Tessik: milliseconds = MillisecondsOf([&] { tessik::tessik_sort(fList, less, stats); }); break;
        case SortKind::Stable: milliseconds = MillisecondsOf([&] { tessik::stable_tessik_sort(fList, less, stats); }); break;
        case SortKind::Power: milliseconds = MillisecondsOf([&] { tessik::power_sort(fList, less, stats); }); break;
        case SortKind::Engine: break;
    }
    fCounts = {{"comparisons", static_cast<int64_t>(stats.comparisons)},
               {"moves", static_cast<int64_t>(stats.moves)},
               {"runs", static_cast<int64_t>(stats.runs)}};
}

// By the first key alone, cached where it is a number (so that the library
// sorts the numbers by their digits), then each stretch that ties on it by
// the whole order: the same order as sorting by the whole order at once,
// since a cached key never contradicts it.
void SortedLines::SortFast(bool countSteps) {
    const SortKey& first = fOrder.keys.front();
    uint64_t comparisons = 0;
    const auto counted = [&](auto comp) {
        return [&comparisons, comp](const auto& a, const auto& b) {
            ++comparisons;
            return comp(a, b);
        };
    };
    if (first.order != KeyOrder::Text) {
        for (size_t i = 0; i < fCount; ++i)
            fNodes[i].key = CachedKey(first, fOrder.KeyOf(fInput.Line(i), first));
        milliseconds = MillisecondsOf([&] {
            if (countSteps) {
                if (first.reverse) tessik::sort(fList, counted(std::greater<int64_t>{}), &RecordNode::key);
                else tessik::sort(fList, counted(std::less<int64_t>{}), &RecordNode::key);
            } else if (first.reverse) {
                tessik::sort(fList, std::greater<>{}, &RecordNode::key);
            } else {
                tessik::sort(fList, std::less<>{}, &RecordNode::key);
            }
            SortTies([](const RecordNode& a, const RecordNode& b) { return a.key == b.key; });
        });
    } else {
        const auto key = [this, &first](const RecordNode& n) { return fOrder.KeyOf(LineOf(n), first); };
        milliseconds = MillisecondsOf([&] {
            if (countSteps) {
                if (first.reverse) tessik::sort(fList, counted(std::greater<std::string_view>{}), key);
                else tessik::sort(fList, counted(std::less<std::string_view>{}), key);
            } else if (first.reverse) {
                tessik::sort(fList, std::greater<>{}, key);
            } else {
                tessik::sort(fList, std::less<>{}, key);
            }
            // Equal keys are equal lines when the key is the whole line.
            if (fOrder.keys.size() > 1 || !(fOrder.stable || first.WholeLineText()))
                SortTies([&](const RecordNode& a, const RecordNode& b) { return key(a) == key(b); });
        });
    }
    fCounts = {{"comparisons", static_cast<int64_t>(comparisons)}};
}

template <class Same>
void SortedLines::SortTies(Same same) {
    const auto less = [this](const RecordNode& a, const RecordNode& b) {
        return fOrder.Compare(LineOf(a), LineOf(b)) < 0;
    };
    RecordNode* const end = fList.end().get();
    RecordNode* first = RecordList::Next(end);
    RecordNode* stretch[kShortTies];
    while (first != end) {
        // [first, last] tie on the first key.
        RecordNode* last = first;
        size_t n = 1;
        while (RecordList::Next(last) != end && same(*last, *RecordList::Next(last))) {
            last = RecordList::Next(last);
            ++n;
        }
        RecordNode* const after = RecordList::Next(last);
        if (n >= 2 && n <= kShortTies) {
            // Insertion, stable, then relinked between the neighbours.
            RecordNode* before = RecordList::Prev(first);
            size_t k = 0;
            for (RecordNode* p = first; k < n; p = RecordList::Next(p)) {
                size_t j = k++;
                while (j > 0 && less(*p, *stretch[j - 1])) {
                    stretch[j] = stretch[j - 1];
                    --j;
                }
                stretch[j] = p;
            }
            for (size_t i = 0; i < n; ++i) {
                RecordList::Link(before, stretch[i]);
                before = stretch[i];
            }
            RecordList::Link(before, after);
        } else if (n > kShortTies) {
            // Taken out into a list of its own, sorted there, and put back.
            RecordList apart(fNodes.get() + fCount + 1);
            apart.splice(apart.end(), fList, RecordList::iterator(first), RecordList::iterator(after));
            tessik::sort(apart, less);
            fList.splice(RecordList::iterator(after), apart, apart.begin(), apart.end());
        }
        first = after;
    }
}

void SortedLines::SortWithEngine() {
    // The engine sorts boxed integers: each line must be one, as tessik
    // writes one (so that a value gives back its line's bytes exactly).
    TLinkedList<TInteger> list;
    const auto& inputs = fInput.Inputs();
    size_t input = 0;
    for (size_t i = 0; i < fCount; ++i) {
        while (input + 1 < inputs.size() && inputs[input + 1].firstLine <= i) ++input;
        const std::string_view line = fInput.Line(i);
        const bool negative = !line.empty() && line[0] == '-';
        const std::string_view digits = line.substr(negative ? 1 : 0);
        bool plain = !digits.empty() && digits.size() <= 10 && (digits[0] != '0' || (digits.size() == 1 && !negative));
        int64_t v = 0;
        for (char c : digits) {
            plain = plain && c >= '0' && c <= '9';
            v = v * 10 + (c - '0');
        }
        if (negative) v = -v;
        if (!plain || v < INT32_MIN || v > INT32_MAX)
            throw CliError("tessik: " + Escaped(inputs[input].name) + ":" +
                           std::to_string(i - inputs[input].firstLine + 1) +
                           ": not a 32-bit integer as -a engine takes one: '" + ShownToken(line) + "'");
        list.add(new TInteger(static_cast<int32_t>(v)));
        list.Last()->setOwnsData(true);
    }
    EngineCounts counts{};
    const bool descending = fOrder.keys.front().reverse;
    milliseconds = MillisecondsOf([&] { counts = RunEngine(list, !descending); });
    // Equal values are equal lines: each value takes the next line of its own.
    std::unordered_map<int32_t, std::vector<uint32_t>> lines;
    for (size_t i = fCount; i-- > 0;) {
        const std::string_view line = fInput.Line(i);
        lines[static_cast<int32_t>(std::stoll(std::string(line)))].push_back(static_cast<uint32_t>(i));
    }
    fEngineOrder.reserve(fCount);
    while (TLinkedListItem<TInteger>* p = list.extractFirst()) {
        std::vector<uint32_t>& of = lines[p->Data()->Value()];
        fEngineOrder.push_back(of.back());
        of.pop_back();
        delete p;
    }
    fCounts = {{"comparisons", counts.comparisons}, {"moves", counts.moves}, {"data count", counts.dataCount}};
}

}  // namespace tessik::cli
