#pragma once

#include "numeric_edit/OrvCustomNumericEdit.h"

namespace tessik {

// The numeric edit as the window uses it; adds nothing to its base.
class TZelExtEdit : public TOrvCustomNumericEdit {
    Q_OBJECT

public:
    using TOrvCustomNumericEdit::TOrvCustomNumericEdit;
};

}  // namespace tessik
