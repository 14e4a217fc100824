#pragma once

#include <cstdint>

#include "engine/Integer.h"
#include "engine/Comparator.h"

namespace tessik::program {

// Comparator for TInteger elements, ascending or descending, counting its calls.
class TIntegerClassComparator final : public TComparator {
public:
    int64_t count = 0;

    explicit TIntegerClassComparator(bool aAscending)
        : fSmallerValue(aAscending ? 1 : -1), fGreaterValue(aAscending ? -1 : 1) {}

    void Compare(TObject* Value1, TObject* Value2) override {
        ++count;
        const int32_t a = static_cast<TInteger*>(Value1)->Value();
        const int32_t b = static_cast<TInteger*>(Value2)->Value();
        // Plain branches: a branch-free select measured slower here. The
        // caller tests the same outcome right after, so the predictor sees
        // the two as one decision.
        if (a < b) Result = fSmallerValue;
        else if (a > b) Result = fGreaterValue;
        else Result = fEqualValue;
    }

private:
    int32_t fSmallerValue;
    int32_t fGreaterValue;
    int32_t fEqualValue = 0;
};

}  // namespace tessik::program
