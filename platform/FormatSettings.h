#pragma once

namespace tessik {

// The process-wide number-formatting settings: one UTF-16 code unit each.
// Formatting, reading numbers back and error messages all use these.
struct TFormatSettings {
    char16_t DecimalSeparator = u'.';
    char16_t ThousandSeparator = u',';
};

TFormatSettings& FormatSettings();

// Fills FormatSettings() from the user's locale; a symbol that is missing or
// longer than one character falls back to "." and "," respectively.
void LoadFormatSettingsFromLocale();

}  // namespace tessik
