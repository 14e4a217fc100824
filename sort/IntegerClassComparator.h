#pragma once

#include <cstdint>

#include "IntegerType.h"
#include "Sort.h"

namespace tessik {

// Comparator for TInteger elements, ascending or descending, counting its calls.
class TIntegerClassComparator : public TComparator {
public:
    int32_t count = 0;

    explicit TIntegerClassComparator(bool aAscending)
        : fSmallerValue(aAscending ? 1 : -1), fGreaterValue(aAscending ? -1 : 1) {}

    void Compare(TObject* Value1, TObject* Value2) override {
        ++count;
        const int32_t a = static_cast<TInteger*>(Value1)->Value();
        const int32_t b = static_cast<TInteger*>(Value2)->Value();
        // Chosen with masks, not branches: in a merge of random data the
        // outcome is a coin toss, and a mispredicted branch here would come on
        // top of the caller's own. Compilers turn neither form of select into
        // a conditional move reliably.
        const int32_t less = -static_cast<int32_t>(a < b);
        const int32_t greater = -static_cast<int32_t>(a > b);
        Result = (fSmallerValue & less) | (fGreaterValue & greater) |
                 (fEqualValue & ~(less | greater));
    }

private:
    int32_t fSmallerValue;
    int32_t fGreaterValue;
    int32_t fEqualValue = 0;
};

}  // namespace tessik
