#include "cli/SortRecords.h"

#include <sys/mman.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <climits>
#include <functional>
#include <memory>
#include <unordered_map>

#include <tessik/detail/config.h>
#include <tessik/tessik_sort.h>

#include "cli/Cli.h"
#include "cli/Text.h"
#include "engine/Engine.h"

namespace tessik::cli {

namespace {

using program::EngineCounts;
using program::RunEngine;
using program::TInteger;
using program::TLinkedList;
using program::TLinkedListItem;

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
    RecordNode* nodes = static_cast<RecordNode*>(p);
    std::uninitialized_default_construct_n(nodes, lines + 2);
    return nodes;
}

// Stretches at most this long are put in order by insertion.
constexpr size_t kShortTies = 16;

}  // namespace

void SortedLines::Free::operator()(RecordNode* p) const { std::free(p); }

uint64_t FastSortBytes(size_t lines, const LineOrder& order) {
    // A (key, iterator) entry; a text key is held with its first 8 bytes.
    return static_cast<uint64_t>(lines) * (order.keys.front().order == KeyOrder::Text ? 32 : 16);
}

SortedLines::SortedLines(const InputReader& input, const LineOrder& order, program::SortId kind,
                         bool countSteps)
    : fInput(input),
      fOrder(order),
      fKind(kind),
      fCount(input.Lines()),
      fNodes(MakeNodes(fCount)),
      fList(fNodes.get() + fCount) {
    if (kind == program::SortId::Engine) {
        SortWithEngine();
        return;
    }
    for (size_t i = 0; i < fCount; ++i) fList.push_back(fNodes.get() + i);

    const auto less = [this](const RecordNode& a, const RecordNode& b) {
        return fOrder.Compare(LineOf(a), LineOf(b)) < 0;
    };
    sort_stats stats;
    switch (kind) {
        case program::SortId::Fast: SortFast(countSteps); return;
        case program::SortId::Tessik: milliseconds = MillisecondsOf([&] { tessik::tessik_sort(fList, less, stats); }); break;
        case program::SortId::TessikStable: milliseconds = MillisecondsOf([&] { tessik::stable_tessik_sort(fList, less, stats); }); break;
        case program::SortId::Power: milliseconds = MillisecondsOf([&] { tessik::power_sort(fList, less, stats); }); break;
        default: throw std::logic_error("tessik sort cannot run this sort");  // -a takes no other
    }
    fCounts = {{"comparisons", static_cast<int64_t>(stats.comparisons)},
               {"moves", static_cast<int64_t>(stats.moves)},
               {"runs", static_cast<int64_t>(stats.runs)}};
    PlainOrder();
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
        // Where each line's key lies, found once, in line order: the sort and
        // the walk for ties ask for a key many times a line, and finding the
        // fields again each time was a third of the run. Offset and length in
        // the unused number slot, for lines under 4 GiB.
        bool located = true;
        for (size_t i = 0; i < fCount && located; ++i) {
            const std::string_view line = fInput.Line(i);
            const std::string_view k = fOrder.KeyOf(line, first);
            located = line.size() <= UINT32_MAX;
            fNodes[i].key = static_cast<int64_t>(static_cast<uint64_t>(k.data() - line.data()) << 32 | k.size());
        }
        const auto key = [this, &first, located](const RecordNode& n) {
            const std::string_view line = LineOf(n);
            if (!located) return fOrder.KeyOf(line, first);
            const auto at = static_cast<uint64_t>(n.key);
            TESSIK_ASSERT((at >> 32) + (at & UINT32_MAX) <= line.size());
            return std::string_view(line.data() + (at >> 32), at & UINT32_MAX);
        };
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
                PlainOrder();
        });
    }
    fCounts = {{"comparisons", static_cast<int64_t>(comparisons)}};
}

// The sorted list into an array of line indices. Walking a list whose nodes
// lie all over memory waits on each node in turn; so the list is cut at
// every 64th node of the array (and at its first), and the pieces are
// walked 32 at a time, interleaved, so that their misses overlap: once to
// measure each piece and find the one after it, once to copy it to where it
// goes. The copying walk also marks each line that ties with the one before
// it by same(), while both nodes are at hand.
template <class Same>
void SortedLines::ListOrder(Same same, std::vector<uint64_t>& ties) {
    RecordNode* const base = fNodes.get();
    RecordNode* const end = fList.end().get();
    fOrdered.assign(fCount, 0);
    ties.assign(fCount / 64 + 1, 0);
    if (fCount == 0) return;
    constexpr size_t kSpacing = 64, kWays = 32;
    RecordNode* const head = RecordList::Next(end);
    const size_t headIndex = static_cast<size_t>(head - base);
    const size_t pieces = (fCount + kSpacing - 1) / kSpacing + 1;  // the last: the head's
    const auto startOf = [&](size_t p) { return p + 1 == pieces ? head : base + p * kSpacing; };
    // The piece a node starts, or npos.
    const auto pieceAt = [&](const RecordNode* n) {
        if (n == end) return std::string::npos;
        const size_t i = static_cast<size_t>(n - base);
        if (i == headIndex) return pieces - 1;
        return i % kSpacing == 0 ? i / kSpacing : std::string::npos;
    };
    std::vector<uint32_t> length(pieces, 0);
    std::vector<size_t> after(pieces, std::string::npos);
    std::vector<size_t> at(pieces, 0);
    std::vector<RecordNode*> lastOf(pieces, nullptr);
    const auto walk = [&](bool copy) {
        for (size_t first = 0; first < pieces; first += kWays) {
            RecordNode* cursor[kWays];
            RecordNode* previous[kWays];
            size_t piece[kWays], pos[kWays];
            size_t active = 0;
            for (size_t p = first; p < pieces && p < first + kWays; ++p) {
                // A 64th node that is the head starts the head's piece only.
                if (p + 1 != pieces && startOf(p) == head) continue;
                cursor[active] = startOf(p);
                previous[active] = nullptr;
                piece[active] = p;
                pos[active] = at[p];
                ++active;
            }
            while (active > 0) {
                for (size_t w = 0; w < active;) {
                    RecordNode* n = cursor[w];
                    if (copy) {
                        if (previous[w] && same(*previous[w], *n))
                            ties[pos[w] / 64] |= uint64_t{1} << (pos[w] % 64);
                        fOrdered[pos[w]++] = static_cast<uint32_t>(n - base);
                        previous[w] = n;
                    } else {
                        ++length[piece[w]];
                    }
                    RecordNode* next = RecordList::Next(n);
                    const size_t p = pieceAt(next);
                    if (next == end || p != std::string::npos) {
                        if (!copy) after[piece[w]] = p;
                        else lastOf[piece[w]] = n;
                        --active;
                        cursor[w] = cursor[active];
                        previous[w] = previous[active];
                        piece[w] = piece[active];
                        pos[w] = pos[active];
                        continue;
                    }
                    __builtin_prefetch(next);
                    cursor[w] = next;
                    ++w;
                }
            }
        }
    };
    walk(false);
    // The pieces in list order, from the head's.
    size_t offset = 0;
    for (size_t p = pieces - 1; p != std::string::npos; p = after[p]) {
        at[p] = offset;
        offset += length[p];
    }
    walk(true);
    // Where one piece meets the next.
    for (size_t p = 0; p < pieces; ++p) {
        const size_t q = after[p];
        if (lastOf[p] && q != std::string::npos && same(*lastOf[p], *startOf(q)))
            ties[at[q] / 64] |= uint64_t{1} << (at[q] % 64);
    }
}

template <class Same>
void SortedLines::TakeOrder(Same same) {
    std::vector<uint64_t> ties;
    ListOrder(same, ties);
    RecordNode* const base = fNodes.get();
    const SortKey& first = fOrder.keys.front();
    // Whether the first key is known to tie in the stretch: equal text, or
    // an equal cached number that is exact (even: no digits cut). Then the
    // comparison starts at the second key.
    size_t from = 0;
    const auto less = [this, &from](uint32_t a, uint32_t b) {
        return fOrder.Compare(fInput.Line(a), fInput.Line(b), from) < 0;
    };
    const size_t n = fOrdered.size();
    const auto tiesBefore = [&](size_t j) { return (ties[j / 64] >> (j % 64)) & 1; };
    constexpr size_t kAhead = 32;
    for (size_t w = 0; w < ties.size(); ++w) {
        if (!ties[w]) continue;
        // The first line of this word that ties with the one before it.
        size_t j = w * 64 + static_cast<size_t>(__builtin_ctzll(ties[w]));
        const size_t i = j - 1;  // the stretch [i, j) ties on the first key
        while (j < n && tiesBefore(j)) ++j;
        const size_t count = j - i;
        // The lines of the stretches to come, asked for ahead.
        for (size_t k = i + kAhead; k < j + kAhead && k < n; ++k)
            __builtin_prefetch(fInput.Line(fOrdered[k]).data());
        const int64_t key = base[fOrdered[i]].key;
        from = first.order == KeyOrder::Text || (first.order != KeyOrder::General && key % 2 == 0) ? 1 : 0;
        if (count <= kShortTies) {
            // By insertion, stable.
            for (size_t k = i + 1; k < j; ++k) {
                const uint32_t x = fOrdered[k];
                size_t m = k;
                for (; m > i && less(x, fOrdered[m - 1]); --m) fOrdered[m] = fOrdered[m - 1];
                fOrdered[m] = x;
            }
        } else {
            // Linked into a list of their own, sorted there, and read back.
            RecordList apart(base + fCount + 1);
            for (size_t k = i; k < j; ++k) apart.push_back(base + fOrdered[k]);
            if (from >= fOrder.keys.size() && !fOrder.stable) {
                // Only the lines' bytes are left to compare: as text keys,
                // which the library holds with their first bytes beside each
                // entry, so that most comparisons read no line at all.
                const auto line = [this](const RecordNode& n) { return LineOf(n); };
                if (fOrder.reverse) tessik::sort(apart, std::greater<>{}, line);
                else tessik::sort(apart, std::less<>{}, line);
            } else if (from < fOrder.keys.size() && fOrder.keys[from].order != KeyOrder::Text) {
                // The next key is a number: cached once a line, as the first
                // is, so that most comparisons are of two numbers and the
                // lines are read only where those tie. (A text's first bytes,
                // cached so, cost more than they saved on keys that open
                // alike, as dates do: 1.11 -> 1.30 s on a million log lines.)
                const SortKey& next = fOrder.keys[from];
                for (RecordNode& node : apart) node.key = CachedKey(next, fOrder.KeyOf(LineOf(node), next));
                tessik::sort(apart, [&](const RecordNode& a, const RecordNode& b) {
                    if (a.key != b.key) return (a.key < b.key) != next.reverse;
                    return less(static_cast<uint32_t>(&a - base), static_cast<uint32_t>(&b - base));
                });
            } else {
                tessik::sort(apart, [&](const RecordNode& a, const RecordNode& b) {
                    return less(static_cast<uint32_t>(&a - base), static_cast<uint32_t>(&b - base));
                });
            }
            size_t k = i;
            for (auto it = apart.begin(); it != apart.end(); ++it) fOrdered[k++] = static_cast<uint32_t>(it.get() - base);
        }
        // Go on after the stretch: clear what it covered of the marks.
        for (size_t k = i + 1; k < j; ++k) ties[k / 64] &= ~(uint64_t{1} << (k % 64));
        if (ties[w]) --w;
    }
    // The order is all that is needed from here on.
    fNodes.reset();
}

void SortedLines::PlainOrder() {
    std::vector<uint64_t> ties;
    ListOrder([](const RecordNode&, const RecordNode&) { return false; }, ties);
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
            if (!plain) break;  // refused below; reading a long token on would overflow v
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
