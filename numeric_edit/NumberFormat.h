#pragma once

#include <string>
#include <string_view>

namespace tessik {

// Number formatting and reading on long double, free of Qt, using the
// separators of FormatSettings(). Never uses the C library's locale-dependent functions.

// Fixed form: 18 significant digits, then rounded half away from zero to
// `decimals` places (the control asks for 0 to 4; any count is taken to the
// range 0..18); T between groups of three when `grouping`; "INF", "-INF",
// "NAN"; the general form from a rounded magnitude of 10^18 on. A value that
// rounds to zero has no sign. Never fails.
std::u16string FormatFixed(long double v, int decimals, bool grouping);

// General form: 15 significant digits, fixed notation for exponents -3..15,
// scientific ("1.5E20", "5E-5") otherwise; zero is "0"; "INF", "-INF", "NAN".
std::u16string FormatGeneral(long double v);

// The value as error messages quote it: fixed notation with exactly two
// decimals, no grouping, and a leading "-" whenever v is negative, even when
// the digits round to zero ("-0.00"). Otherwise as FormatFixed(v, 2, false).
std::u16string FormatFixedForMessage(long double v);

// Reads a number: blanks around, optional sign, digits with the decimal
// separator D (at least one digit or D after the sign: "5", ".5", "5.", "-."),
// optional exponent (E or e, optional sign, at least one digit); no thousand
// separators. Throws EConvertError with a clear message otherwise, also for
// "INF", "NAN" and numbers beyond the long double range.
long double StrToFloat(std::u16string_view text);
bool TryStrToFloat(std::u16string_view text, long double& value);

}  // namespace tessik
