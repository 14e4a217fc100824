#pragma once

#include <cstdint>

#include "engine/Arena.h"
#include "object/Object.h"

namespace tessik::program {

// Immutable boxed 32-bit signed integer.
class TInteger : public TObject {
public:
    explicit TInteger(int32_t aValue) : fValue(aValue) {}
    int32_t Value() const { return fValue; }

    TESSIK_ARENA_ALLOCATED

private:
    int32_t fValue;
};

}  // namespace tessik::program
