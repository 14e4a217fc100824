#pragma once

#include <cstdint>

#include "object/Object.h"

namespace tessik::program {

// Abstract comparison object. Compare leaves its verdict in Result:
// 1 when Value1 belongs strictly before Value2, -1 when strictly after,
// 0 when they rank equal. Nothing else may be left there.
class TComparator : public TObject {
public:
    int32_t Result = 0;

    virtual ~TComparator() = default;
    virtual void Compare(TObject* Value1, TObject* Value2) = 0;
};

}  // namespace tessik::program
