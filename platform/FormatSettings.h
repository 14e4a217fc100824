#pragma once

#include <string_view>

namespace tessik {

// The process-wide number-formatting settings: one UTF-16 code unit each.
// Formatting, reading numbers back and error messages all use these; tests
// may assign them directly.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
};

TFormatSettings& FormatSettings();

// The settings for a locale's decimal and grouping symbols: a symbol that is
// missing or longer than one code unit falls back to "." and "," respectively.
TFormatSettings FormatSettingsFromSymbols(std::u16string_view decimal,
                                          std::u16string_view group);

// Fills FormatSettings() from the user's locale (QLocale::system()), with the
// fallbacks above. Called once at start-up.
void LoadFormatSettingsFromLocale();

}  // namespace tessik
