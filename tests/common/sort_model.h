#pragma once

// An independent model of the run-merge sort on plain vectors: runs are
// vectors of (value, id) on a std::vector stack, merges build new vectors.
// It follows the engine's rules (which pairs are compared, which verdicts are
// tested, when runs merge) but shares none of its list handling, and yields
// the order of ids, the comparisons, the moves and the deepest stack.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessik::testing {

struct ModelResult {
    std::vector<int> ids;  // original positions, in the sorted order
    int64_t comparisons = 0;
    int64_t moves = 0;
    size_t maxDepth = 0;
};

class SortModel {
public:
    static ModelResult sort(const std::vector<int32_t>& values, bool ascending) {
        SortModel m(ascending);
        return m.run(values);
    }

private:
    struct Elem {
        int32_t value;
        int id;
    };
    using Run = std::vector<Elem>;

    explicit SortModel(bool ascending) : fAscending(ascending) {}

    int verdict(const Elem& a, const Elem& b) {
        ++fResult.comparisons;
        if (a.value == b.value) return 0;
        return (a.value < b.value) == fAscending ? 1 : -1;
    }

    ModelResult run(const std::vector<int32_t>& values) {
        std::vector<Elem> x;
        for (size_t i = 0; i < values.size(); ++i) x.push_back({values[i], static_cast<int>(i)});
        std::vector<Run> stack;
        size_t p = 0;
        while (p < x.size()) {
            Run r;
            if (p + 1 == x.size()) {
                r.push_back(x[p++]);
            } else {
                Elem a = x[p], b = x[p + 1];
                if (verdict(a, b) == -1) {
                    std::swap(a, b);
                    ++fResult.moves;
                }
                r = {a, b};
                p += 2;
                while (p < x.size() && verdict(r.back(), x[p]) != -1) r.push_back(x[p++]);
            }
            stack.push_back(std::move(r));
            fResult.maxDepth = std::max(fResult.maxDepth, stack.size());
            while (stack.size() >= 2 && stack[stack.size() - 2].size() <= stack.back().size())
                mergeTop(stack);
        }
        while (stack.size() >= 2) mergeTop(stack);
        if (!stack.empty())
            for (const Elem& e : stack[0]) fResult.ids.push_back(e.id);
        return fResult;
    }

    void mergeTop(std::vector<Run>& stack) {
        Run b = std::move(stack.back());
        stack.pop_back();
        stack.back() = merge(stack.back(), b);
    }

    // Lower run a, upper run b. A block of b goes in front of a[i] once a[i]
    // compares -1 with it, and takes every following element of b that does
    // not compare 1; each merge ends with exactly one move.
    Run merge(const Run& a, const Run& b) {
        Run out;
        size_t i = 0, j = 0;
        auto finish = [&](size_t bFrom, size_t bTo, bool blockFirst) {
            if (!blockFirst) out.insert(out.end(), a.begin() + static_cast<long>(i), a.end());
            out.insert(out.end(), b.begin() + static_cast<long>(bFrom),
                       b.begin() + static_cast<long>(bTo));
            if (blockFirst) out.insert(out.end(), a.begin() + static_cast<long>(i), a.end());
            ++fResult.moves;
            return out;
        };
        int v = verdict(a[0], b[0]);
        for (;;) {
            while (v != -1) {
                if (i == a.size() - 1) return finish(j, b.size(), false);
                out.push_back(a[i++]);
                v = verdict(a[i], b[j]);
            }
            if (j == b.size() - 1) return finish(j, b.size(), true);
            const size_t start = j++;
            while ((v = verdict(a[i], b[j])) != 1) {
                if (j == b.size() - 1) return finish(start, b.size(), true);
                ++j;
            }
            out.insert(out.end(), b.begin() + static_cast<long>(start),
                       b.begin() + static_cast<long>(j));
            ++fResult.moves;
        }
    }

    bool fAscending;
    ModelResult fResult;
};

}  // namespace tessik::testing
