#include "cli/SortRecords.h"

#include <sys/mman.h>

#include <chrono>
#include <cstdlib>
#include <new>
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

// Large arrays on huge pages: a sort touches them all over, and with 4 KiB
// pages nearly every step would miss the TLB.
constexpr size_t kHugePage = size_t{1} << 21;

RecordNode* MakeNodes(size_t lines) {
    // Offsets between nodes are 32-bit.
    if (lines >= INT32_MAX - 2) throw CliError("tessik sort: more than 2^31 - 3 lines");
    const size_t bytes = (lines + 2) * sizeof(RecordNode);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return new (p) RecordNode[lines + 2];
}

// Stretches at most this long are put in order by insertion.
constexpr size_t kShortTies = 16;

}  // namespace

void SortedLines::Free::operator()(RecordNode* p) const { std::free(p); }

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
    struct NoTies {
        bool operator()(const RecordNode&, const RecordNode&) const { return false; }
    };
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
    TakeOrder(NoTies{});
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
        });
        milliseconds += MillisecondsOf(
            [&] { TakeOrder([](const RecordNode& a, const RecordNode& b) { return a.key == b.key; }); });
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
        });
        milliseconds += MillisecondsOf([&] {
            // Equal keys are equal lines when the key is the whole line.
            if (fOrder.keys.size() > 1 || !(fOrder.stable || first.WholeLineText()))
                TakeOrder([&](const RecordNode& a, const RecordNode& b) { return key(a) == key(b); });
            else
                TakeOrder([](const RecordNode&, const RecordNode&) { return false; });
        });
    }
    fCounts = {{"comparisons", static_cast<int64_t>(comparisons)}};
}

template <class Same>
void SortedLines::TakeOrder(Same same) {
    const auto less = [this](const RecordNode& a, const RecordNode& b) {
        return fOrder.Compare(LineOf(a), LineOf(b)) < 0;
    };
    RecordNode* const base = fNodes.get();
    RecordNode* const end = fList.end().get();
    RecordNode* first = RecordList::Next(end);
    RecordNode* stretch[kShortTies];
    fOrdered.reserve(fCount);
    const auto take = [&](const RecordNode* p) { fOrdered.push_back(static_cast<uint32_t>(p - base)); };
    while (first != end) {
        // [first, last] tie on the first key.
        RecordNode* last = first;
        size_t n = 1;
        for (RecordNode* next; (next = RecordList::Next(last)) != end && same(*last, *next); last = next) ++n;
        RecordNode* const after = RecordList::Next(last);
        if (n == 1) {
            take(first);
        } else if (n <= kShortTies) {
            // By insertion, stable.
            size_t k = 0;
            for (RecordNode* p = first; k < n; p = RecordList::Next(p)) {
                size_t j = k++;
                while (j > 0 && less(*p, *stretch[j - 1])) {
                    stretch[j] = stretch[j - 1];
                    --j;
                }
                stretch[j] = p;
            }
            for (size_t i = 0; i < n; ++i) take(stretch[i]);
        } else {
            // Taken out into a list of its own, sorted there, and put back.
            RecordList apart(base + fCount + 1);
            apart.splice(apart.end(), fList, RecordList::iterator(first), RecordList::iterator(after));
            tessik::sort(apart, less);
            for (auto it = apart.begin(); it != apart.end(); ++it) take(it.get());
            fList.splice(RecordList::iterator(after), apart, apart.begin(), apart.end());
        }
        first = after;
    }
    // The order is all that is needed from here on.
    fNodes.reset();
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
    fOrdered.reserve(fCount);
    while (TLinkedListItem<TInteger>* p = list.extractFirst()) {
        std::vector<uint32_t>& of = lines[p->Data()->Value()];
        fOrdered.push_back(of.back());
        of.pop_back();
        delete p;
    }
    fCounts = {{"comparisons", counts.comparisons}, {"moves", counts.moves}, {"data count", counts.dataCount}};
}

}  // namespace tessik::cli
