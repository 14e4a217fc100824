#pragma once

#include "platform/FormatSettings.h"

namespace tessik::testing {

// Sets the process-wide number-format settings for a scope and puts the
// previous ones back when the scope ends, also after a failed assertion.
class FormatSettingsGuard {
public:
    FormatSettingsGuard() : fSaved(FormatSettings()) {}
    explicit FormatSettingsGuard(TFormatSettings settings) : FormatSettingsGuard() {
        FormatSettings() = settings;
    }
    ~FormatSettingsGuard() { FormatSettings() = fSaved; }
    FormatSettingsGuard(const FormatSettingsGuard&) = delete;
    FormatSettingsGuard& operator=(const FormatSettingsGuard&) = delete;

private:
    TFormatSettings fSaved;
};

}  // namespace tessik::testing
