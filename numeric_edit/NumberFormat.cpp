/*
 * Turns long double values into text and back, using the separators of FormatSettings().
 * Formatting first reduces the magnitude to 18 rounded significant digits and a decimal exponent,
 * with integer arithmetic near 1 and through std::to_chars further out. The fixed and general
 * writers then round those decimal digits again, so 1.005 at two decimals shows "1.01" whichever
 * side of it the binary value lies. Magnitudes too large for the fixed writer pass to the general
 * one. Reading goes the other way: the text is checked while it is copied into the notation of
 * std::from_chars, which does the conversion.
 */
#include "numeric_edit/NumberFormat.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

namespace tessik {

// ToDigits18 takes the value apart by byte position: eight bytes of significand with an explicit
// leading bit, then two of sign and exponent. With another long double layout those bytes would
// mean something else, so the build has to stop.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "the digit extraction assumes the x87 80-bit extended format");

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

constexpr uint64_t k1e17 = kPow10[17];
constexpr uint64_t k1e18 = kPow10[18];
// With at most 18 decimals the fraction digits fit a uint64_t, and a value below 10^18 scaled by
// 10^18 stays below 10^36, which fits a u128.
constexpr int kMaxDecimals = 18;

// A positive finite magnitude as 18 significant digits: digits * 10^(exp - 17),
// with digits in [10^17, 10^18), so exp is the decimal exponent of the first digit.
struct Digits18 {
    uint64_t digits;
    int exp;
};

// Rounds an exact digit string (plus whether anything nonzero follows it) to
// 18 digits, to nearest with ties to even, as the hardware rounds.
Digits18 RoundTo18(const char* d, int n, bool sticky, int exp) {
    uint64_t q = 0;
    const int take = n < 18 ? n : 18;
    for (int i = 0; i < take; ++i) q = q * 10 + static_cast<uint64_t>(d[i]);
    // A shorter digit string is padded with zeros, so that the first digit always stands at 10^17.
    for (int i = take; i < 18; ++i) q *= 10;
    if (n > 18) {
        bool up = false;
        if (d[18] > 5) {
            up = true;
        } else if (d[18] == 5) {
            bool rest = sticky;
            for (int i = 19; i < n && !rest; ++i) rest = d[i] != 0;
            up = rest || (q & 1) != 0;
        }
        // Rounding up eighteen nines gives 10^18, one digit too many; 10^17 with the next exponent
        // is the same value and keeps the range of Digits18.
        if (up && ++q == k1e18) {
            q = k1e17;
            ++exp;
        }
    }
    return {q, exp};
}

// Exact digits of m * 2^q for 2^-65 <= value < 2^64, generated from a 64-bit
// integer part and a 128-bit binary fraction. False when out of that window.
bool ExactDigits18(uint64_t m, int q, Digits18& out) {
    if (m == 0) return false;
    uint64_t ip;
    uint64_t fh, fl;  // fraction = (fh * 2^64 + fl) / 2^128
    if (q == 0) {
        ip = m;
        fh = fl = 0;
    } else if (q < 0 && q >= -64) {
        // For m = 13 and q = -2 the value is 3.25: ip = 13 >> 2 = 3, and the two low bits, 01,
        // land at the top of fh as one quarter. Shifting a 64-bit value by 64 is undefined, so q =
        // -64 is handled apart.
        ip = q == -64 ? 0 : m >> -q;
        fh = q == -64 ? m : m << (64 + q);
        fl = 0;
    } else if (q < -64 && q >= -128) {
        ip = 0;
        // The shift is 0 to 63 here, so the 64 bits of m move up inside 128 bits without loss.
        const u128 f = static_cast<u128>(m) << (128 + q);
        fh = static_cast<uint64_t>(f >> 64);
        fl = static_cast<uint64_t>(f);
    } else {
        return false;
    }
    char d[48];
    int n = 0;
    int exp;
    // Multiplies the 128-bit fraction by ten; what spills over the top is the next decimal digit,
    // and the remainder stays exact. One half gives 5 and leaves zero.
    auto nextFractionDigit = [&fh, &fl]() {
        const u128 lo = static_cast<u128>(fl) * 10;
        const u128 hi = static_cast<u128>(fh) * 10 + static_cast<uint64_t>(lo >> 64);
        fl = static_cast<uint64_t>(lo);
        fh = static_cast<uint64_t>(hi);
        return static_cast<char>(hi >> 64);
    };
    if (ip != 0) {
        char rev[20];
        int k = 0;
        while (ip != 0) {
            rev[k++] = static_cast<char>(ip % 10);
            ip /= 10;
        }
        while (k > 0) d[n++] = rev[--k];
        exp = n - 1;
    } else {
        // Leading zeros are not stored but lower exp: 0.0625 yields 0 and then 6, so exp ends at
        // -2.
        exp = -1;
        for (;;) {  // the fraction is nonzero here, so a nonzero digit comes
            const char c = nextFractionDigit();
            if (c != 0) {
                d[n++] = c;
                break;
            }
            --exp;
        }
    }
    while (n < 19 && (fh | fl) != 0) d[n++] = nextFractionDigit();
    // Of the fraction left over, only whether it is nonzero matters: it tells an exact tie from
    // more than half.
    out = RoundTo18(d, n, (fh | fl) != 0, exp);
    return true;
}

// 18 significant digits of a positive finite magnitude, correctly rounded.
Digits18 ToDigits18(long double mag) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &mag, sizeof bytes);
    uint64_t m;
    uint16_t se;
    std::memcpy(&m, bytes, 8);
    std::memcpy(&se, bytes + 8, 2);
    const int biased = se & 0x7FFF;
    // The significand is read as an integer, with 63 bits below its leading one, so the exponent
    // gives up those 63 besides the bias. 1.0 is m = 2^63 with q = -63. A biased exponent of 0 has
    // the same scale as 1.
    const int q = (biased == 0 ? 1 : biased) - 16383 - 63;
    Digits18 r;
    if (ExactDigits18(m, q, r)) return r;
    // Far from 1: the library's correctly rounded scientific form.
    char buf[64];
    // Precision 17 gives one digit before the point and 17 after it, already rounded, so RoundTo18
    // only packs them and needs no sticky flag.
    const auto res = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, 17);
    char d[18];
    int n = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e' && n < 18; ++p)
        if (*p >= '0' && *p <= '9') d[n++] = static_cast<char>(*p - '0');
    int e = 0;
    // std::from_chars takes a minus but no plus, so the plus of "e+25" is stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, e);
    return RoundTo18(d, n, false, e);
}

// Writes the decimal digits of x (at least `minDigits` of them) backwards
// ending at `end`; returns the new start.
char16_t* WriteDigitsBackwards(char16_t* end, uint64_t x, int minDigits) {
    char16_t* p = end;
    while (x != 0 || minDigits > 0) {
        *--p = static_cast<char16_t>(u'0' + x % 10);
        x /= 10;
        --minDigits;
    }
    return p;
}

std::u16string FormatGeneralDigits(bool negative, Digits18 d18) {
    const char16_t ds = FormatSettings().DecimalSeparator;
    // 15 significant digits: a first dropped digit of 5 or more carries up.
    uint64_t g = d18.digits / 1000;
    int exp = d18.exp;
    if (d18.digits % 1000 >= 500 && ++g == kPow10[15]) {
        g = kPow10[14];
        ++exp;
    }
    char16_t digits[15];
    int k = 15;
    // g is at least 10^14 here, so a nonzero digit ends the loop.
    while (g % 10 == 0) {
        g /= 10;
        --k;
    }
    WriteDigitsBackwards(digits + k, g, k);
    const int e = exp + 1;  // digits before the decimal point
    char16_t out[40];
    int n = 0;
    if (negative) out[n++] = u'-';
    // 0.0001234 has e = -3 and stays in fixed notation; 0.00001234 has e = -4 and becomes
    // "1.234E-5".
    if (e >= -3 && e <= 15) {
        if (e >= 1) {
            // 1200 has k = 2 digits left but e = 4, so zeros fill the places up to the units.
            for (int i = 0; i < e; ++i) out[n++] = i < k ? digits[i] : u'0';
            if (k > e) {
                out[n++] = ds;
                for (int i = e; i < k; ++i) out[n++] = digits[i];
            }
        } else {
            out[n++] = u'0';
            out[n++] = ds;
            for (int i = 0; i < -e; ++i) out[n++] = u'0';
            for (int i = 0; i < k; ++i) out[n++] = digits[i];
        }
    } else {
        out[n++] = digits[0];
        if (k > 1) {
            out[n++] = ds;
            for (int i = 1; i < k; ++i) out[n++] = digits[i];
        }
        out[n++] = u'E';
        int x = e - 1;
        if (x < 0) {
            out[n++] = u'-';
            x = -x;
        }
        char16_t tmp[8];
        char16_t* start = WriteDigitsBackwards(tmp + 8, static_cast<uint64_t>(x), 1);
        while (start < tmp + 8) out[n++] = *start++;
    }
    return std::u16string(out, static_cast<std::size_t>(n));
}

std::u16string NonFinite(long double v) {
    if (std::isnan(v)) return u"NAN";
    return std::signbit(v) ? u"-INF" : u"INF";
}

std::u16string FormatFixedImpl(long double v, int decimals, bool grouping, bool signAlways) {
    if (!std::isfinite(v)) return NonFinite(v);
    if (decimals < 0) decimals = 0;
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    const bool negative = v < 0;  // -0 is not negative, even in a message
    const long double mag = std::fabs(v);

    u128 scale = 1;  // 10^decimals
    for (int i = 0; i < decimals; ++i) scale *= 10;

    // The rounded value as q units of 10^-decimals.
    u128 q = 0;
    if (mag != 0 && !(decimals <= 4 && mag < 1e-6L)) {  // below that, always 0
        const Digits18 d = ToDigits18(mag);
        if (d.exp >= 18) return FormatGeneralDigits(negative, d);
        const int keep = d.exp + 1 + decimals;  // digits kept of the 18
        if (keep >= 18) {
            q = static_cast<u128>(d.digits);
            for (int i = 18; i < keep; ++i) q *= 10;
        } else if (keep == 0) {
            // The first digit stands just past the last decimal kept: 0.005 at two decimals has
            // exp = -3 and keep = 0, and its 5 rounds up to one unit, "0.01". A negative keep
            // means less than a tenth of a unit, and q stays 0.
            q = d.digits >= 5 * k1e17 ? 1 : 0;
        } else if (keep > 0) {
            // 1.005 at two decimals has keep = 3 and unit = 10^15: the quotient is 100 and the
            // remainder exactly half a unit, so q = 101.
            const uint64_t unit = kPow10[18 - keep];
            q = d.digits / unit + (d.digits % unit >= unit / 2 ? 1 : 0);
        }
        if (q >= k1e18 * scale) return FormatGeneralDigits(negative, d);
    }

    const TFormatSettings& fs = FormatSettings();
    char16_t buf[64];
    char16_t* const end = buf + sizeof buf / sizeof buf[0];
    char16_t* p = end;
    uint64_t ip = static_cast<uint64_t>(q / scale);
    if (decimals > 0) {
        const uint64_t frac = static_cast<uint64_t>(q % scale);
        // The minimum width restores zeros lost in the division: 1.05 gives q = 105 and frac = 5,
        // written as "05".
        p = WriteDigitsBackwards(p, frac, decimals);
        *--p = fs.DecimalSeparator;
    }
    int group = 0;
    // The body runs once even for ip = 0, giving the "0" before the separator. A thousand
    // separator is written only when another digit follows, so 123 gets none.
    do {
        if (grouping && group == 3) {
            *--p = fs.ThousandSeparator;
            group = 0;
        }
        *--p = static_cast<char16_t>(u'0' + ip % 10);
        ip /= 10;
        ++group;
    } while (ip != 0);
    // At two decimals -0.004 has q = 0 and prints "0.00"; signAlways makes it "-0.00".
    if (negative && (q != 0 || signAlways)) *--p = u'-';
    return std::u16string(p, static_cast<std::size_t>(end - p));
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string FormatFixed(long double v, int decimals, bool grouping) {
    return FormatFixedImpl(v, decimals, grouping, false);
}

std::u16string FormatFixedForMessage(long double v) { return FormatFixedImpl(v, 2, false, true); }

std::u16string FormatGeneral(long double v) {
    if (!std::isfinite(v)) return NonFinite(v);
    // Zero has to leave here, since stripping trailing zeros in FormatGeneralDigits would never
    // end on it.
    if (v == 0) return u"0";
    return FormatGeneralDigits(std::signbit(v), ToDigits18(std::fabs(v)));
}

// `value` is written only on success, so a caller keeps its old number when the text is refused.
bool TryStrToFloat(std::u16string_view text, long double& value) {
    const char16_t ds = FormatSettings().DecimalSeparator;
    std::size_t i = 0, end = text.size();
    while (i < end && text[i] == u' ') ++i;
    while (end > i && text[end - 1] == u' ') --end;

    // Rebuilt in the library's notation: [-]digits[.digits][e[-]digits].
    std::string s;
    s.reserve(end - i + 2);
    if (i < end && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-') s += '-';
        ++i;
    }
    bool digit = false;
    while (i < end && IsDigit(text[i])) {
        s += static_cast<char>(text[i++]);
        digit = true;
    }
    if (!digit) s += '0';  // ".5" and "." read as "0.5" and "0"
    bool mantissa = digit;  // a digit or the separator after the sign
    if (i < end && text[i] == ds) {
        ++i;
        mantissa = true;
        s += '.';
        bool fracDigit = false;
        while (i < end && IsDigit(text[i])) {
            s += static_cast<char>(text[i++]);
            fracDigit = true;
        }
        if (!fracDigit) s += '0';
    }
    // An empty text or a lone "-" has already received the filler '0' and would convert to zero,
    // so it is refused here.
    if (!mantissa) return false;
    if (i < end && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        s += 'e';
        if (i < end && (text[i] == u'-' || text[i] == u'+')) {
            if (text[i] == u'-') s += '-';
            ++i;
        }
        bool expDigit = false;
        while (i < end && IsDigit(text[i])) {
            s += static_cast<char>(text[i++]);
            expDigit = true;
        }
        if (!expDigit) return false;
    }
    // Whatever the steps above did not consume, such as a thousand separator or an inner blank,
    // makes the text invalid.
    if (i != end) return false;

    long double v;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // A number beyond the range, such as "1E9999", comes back as an error code and is refused.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

long double StrToFloat(std::u16string_view text) {
    long double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
    return v;
}

}  // namespace tessik
