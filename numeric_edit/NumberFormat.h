#pragma once

#include <string>
#include <string_view>

namespace tessik {

// Qt-free number formatting and reading on long double, using the separators
// of FormatSettings(). Never uses the C library's locale-dependent functions.

// Fixed form: 18 significant digits, then rounded half away from zero to
// `decimals` (0..4) places; T between groups of three when `grouping`;
// "INF", "-INF", "NAN"; the general form from a rounded magnitude of 10^18 on.
std::u16string FormatFixed(long double v, int decimals, bool grouping);

// General form: 15 significant digits, fixed notation for exponents -3..15,
// scientific ("1.5E20", "5E-5") otherwise.
std::u16string FormatGeneral(long double v);

// Reads a number: blanks around, optional sign, digits with the decimal
// separator D, optional exponent; no thousand separators. Throws
// EConvertError with a clear message otherwise (also for "INF" and "NAN").
long double StrToFloat(std::u16string_view text);
bool TryStrToFloat(std::u16string_view text, long double& value);

}  // namespace tessik
