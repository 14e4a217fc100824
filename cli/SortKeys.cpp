#include "cli/SortKeys.h"

#include <tessik/detail/config.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tessik::cli {

namespace {

// Blanks in the C locale, as field separators and before numbers.
inline bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') <= 9; }

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && IsBlank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The C locale has no thousands separator; GNU sort then takes the byte
// 0x80 as one (its stand-in for "none"), and so, for the same order, do we:
// it may follow any digit of the whole part, and leading ones are skipped
// with leading zeros.
constexpr char kThousands = static_cast<char>(0x80);

// A decimal number as -n reads it: blanks, an optional '-', digits (with
// separators as above), and a '.' with more digits. Leading zeros and
// trailing fraction zeros are dropped, so that equal values have equal
// parts; the whole part's digits are kept apart from the separators.
struct Decimal {
    int sign = 0;               // -1, 0 (the value is zero) or 1
    std::string_view whole;     // the whole part from its first digit not 0, separators and all
    size_t wholeDigits = 0;     // its digits
    std::string_view fraction;  // fraction digits, no trailing zero
    const char* end = nullptr;  // just after the number
};

Decimal ParseDecimal(std::string_view key) {
    const char* p = SkipBlanks(key.data(), key.data() + key.size());
    const char* const e = key.data() + key.size();
    Decimal d;
    bool negative = false;
    if (p < e && *p == '-') {
        negative = true;
        ++p;
    }
    while (p < e && (*p == '0' || *p == kThousands)) ++p;
    const char* start = p;
    const char* wholeEnd = p;
    while (p < e && IsDigit(*p)) {
        ++d.wholeDigits;
        ++p;
        wholeEnd = p;
        while (p < e && *p == kThousands) ++p;
    }
    if (d.wholeDigits == 0) start = wholeEnd = p;
    d.whole = {start, static_cast<size_t>(wholeEnd - start)};
    // A separator after the last digit ends the number there.
    if (p < e && *p == '.') {
        const char* f = ++p;
        while (p < e && IsDigit(*p)) ++p;
        const char* fe = p;
        while (fe > f && fe[-1] == '0') --fe;
        d.fraction = {f, static_cast<size_t>(fe - f)};
    }
    d.end = p;
    d.sign = d.wholeDigits == 0 && d.fraction.empty() ? 0 : negative ? -1 : 1;
    return d;
}

// The digits of the whole part in turn, separators skipped.
int CompareWholeDigits(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == kThousands) ++i;
        while (j < b.size() && b[j] == kThousands) ++j;
        if (i == a.size() || j == b.size()) return 0;
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
}

int Sign(int v) { return (v > 0) - (v < 0); }

int CompareMagnitude(const Decimal& a, const Decimal& b) {
    if (a.wholeDigits != b.wholeDigits) return a.wholeDigits < b.wholeDigits ? -1 : 1;
    if (const int d = CompareWholeDigits(a.whole, b.whole)) return d;
    return Sign(a.fraction.compare(b.fraction));
}

int CompareDecimals(const Decimal& a, const Decimal& b) {
    if (a.sign != b.sign) return a.sign < b.sign ? -1 : 1;
    const int m = CompareMagnitude(a, b);
    return a.sign < 0 ? -m : m;
}

// The number's rank of magnitude: 2*v, plus one when digits were cut (the
// value then lies above v), for v its value times 10^6 cut to whole numbers,
// with at most `wholeDigits` before the point; beyond that, saturated.
int64_t Scaled(const Decimal& d, size_t wholeDigits) {
    if (d.sign == 0) return 0;
    int64_t limit = 1;
    for (size_t i = 0; i < wholeDigits + 6; ++i) limit *= 10;
    int64_t rank;
    if (d.wholeDigits > wholeDigits) {
        rank = 2 * limit + 1;
    } else {
        int64_t v = 0;
        for (char c : d.whole)
            if (c != kThousands) v = v * 10 + (c - '0');
        for (size_t i = 0; i < 6; ++i) v = v * 10 + (i < d.fraction.size() ? d.fraction[i] - '0' : 0);
        rank = 2 * v + (d.fraction.size() > 6 ? 1 : 0);
    }
    return d.sign < 0 ? -rank : rank;
}

// The suffix of -h: K (or k), M, G, ... as 1, 2, 3, ...; 0 for none. It
// is the byte after the digits, a '.' and more digits: here a thousands
// separator ends the number (as in GNU sort, whose test of it here misses).
int UnitOf(std::string_view key) {
    const char* p = SkipBlanks(key.data(), key.data() + key.size());
    const char* const e = key.data() + key.size();
    if (p < e && *p == '-') ++p;
    while (p < e && IsDigit(*p)) ++p;
    if (p < e && *p == '.')
        for (++p; p < e && IsDigit(*p);) ++p;
    if (p >= e) return 0;
    static constexpr std::string_view kUnits = "KMGTPEZY";
    if (*p == 'k') return 1;
    const size_t i = kUnits.find(*p);
    return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}

// The key as strtold reads it, from a terminated copy.
long double GeneralValue(std::string_view key, bool& isNumber) {
    char small[64];
    std::string large;
    const char* text;
    if (key.size() < sizeof small) {
        std::memcpy(small, key.data(), key.size());
        small[key.size()] = '\0';
        text = small;
    } else {
        large.assign(key);
        text = large.c_str();
    }
    char* end = nullptr;
    const long double v = std::strtold(text, &end);
    isNumber = end != text;
    return v;
}

// Ranks of the values -g puts before all numbers: not a number at all, then NaN.
constexpr int64_t kNotANumberRank = std::numeric_limits<int64_t>::min();
constexpr int64_t kNanRank = kNotANumberRank + 1;

}  // namespace

int CompareNumeric(std::string_view a, std::string_view b) {
    return CompareDecimals(ParseDecimal(a), ParseDecimal(b));
}

int CompareHuman(std::string_view a, std::string_view b) {
    const Decimal x = ParseDecimal(a), y = ParseDecimal(b);
    // The unit first, each turned by the number's sign (a zero has none).
    const int ux = x.sign * UnitOf(a);
    const int uy = y.sign * UnitOf(b);
    if (ux != uy) return ux < uy ? -1 : 1;
    return CompareDecimals(x, y);
}

int CompareGeneral(std::string_view a, std::string_view b) {
    bool an = false, bn = false;
    const long double x = GeneralValue(a, an), y = GeneralValue(b, bn);
    if (!an || !bn) return an - bn;
    if (x < y) return -1;
    if (x > y) return 1;
    if (x == y) return 0;
    const bool xNan = std::isnan(x), yNan = std::isnan(y);
    if (xNan != yNan) return xNan ? -1 : 1;
    // Both NaN: by their bytes (significand from its low end, then sign
    // and exponent), an order that is arbitrary but GNU sort's.
    const int d = std::memcmp(&x, &y, 10);
    return Sign(d);
}

// Whole parts past 12 digits rank above every shorter number, by their
// count of digits and then their first 16 digits, so that long numbers
// (timestamps in nanoseconds, IDs) tie only where those agree. Even, so
// exact, only when the 16 digits are the whole number.
int64_t LongNumberRank(const Decimal& d) {
    constexpr int64_t kBase = 2'000'000'000'000'000'002;  // above Scaled's ranks at 12 digits
    constexpr int64_t kLead = 10'000'000'000'000'000;      // 10^16: 16 leading digits
    constexpr size_t kCounts = 350;                        // digit counts 13 to 362, then one rank
    static_assert(kBase + 2 * (kCounts * kLead) + 1 <= std::numeric_limits<int64_t>::max());
    TESSIK_ASSERT(d.sign != 0 && d.wholeDigits > 12);
    const size_t extra = d.wholeDigits - 13;
    int64_t rank = kBase + 2 * (kCounts * kLead) + 1;
    if (extra < kCounts) {
        int64_t lead = 0;
        size_t taken = 0;
        for (const char c : d.whole) {
            if (c == kThousands) continue;
            if (taken == 16) break;
            lead = lead * 10 + (c - '0');
            ++taken;
        }
        for (; taken < 16; ++taken) lead *= 10;
        const bool exact = d.wholeDigits <= 16 && d.fraction.empty();
        rank = kBase + 2 * (static_cast<int64_t>(extra) * kLead + lead) + (exact ? 0 : 1);
    }
    return d.sign < 0 ? -rank : rank;
}

int64_t CachedNumeric(std::string_view key) {
    // The common case first: an optional '-' and up to 12 digits, alone.
    size_t i = !key.empty() && key[0] == '-' ? 1 : 0;
    const size_t digits = key.size() - i;
    if (digits >= 1 && digits <= 12) {
        int64_t v = 0;
        for (; i < key.size(); ++i) {
            const unsigned d = static_cast<unsigned char>(key[i]) - '0';
            if (d > 9) break;
            v = v * 10 + d;
        }
        if (i == key.size()) {
            v *= 2000000;  // 2 * 10^6 * v: the rank Scaled gives an exact value
            return key[0] == '-' ? -v : v;
        }
    }
    const Decimal d = ParseDecimal(key);
    return d.wholeDigits > 12 ? LongNumberRank(d) : Scaled(d, 12);
}

int64_t CachedHuman(std::string_view key) {
    const Decimal d = ParseDecimal(key);
    const int64_t unit = d.sign * UnitOf(key);
    // Magnitudes of at most 9 whole digits stay under 2^51; the unit above them.
    return unit * (int64_t{1} << 52) + Scaled(d, 9);
}

int64_t CachedGeneral(std::string_view key) {
    bool isNumber = false;
    const long double v = GeneralValue(key, isNumber);
    if (!isNumber) return kNotANumberRank;
    if (std::isnan(v)) return kNanRank;
    double d = static_cast<double>(v);  // rounding keeps the order (ties say nothing)
    if (d == 0) d = 0;                  // -0 and +0 are one value
    int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // The IEEE bits as a number in the values' order.
    const int64_t ordered = bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
    // -inf's rank sits well above the two ranks below all numbers.
    return ordered;
}

int LineOrder::CompareBytes(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    if (const int d = n ? std::memcmp(a.data(), b.data(), n) : 0) return Sign(d);
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string_view LineOrder::KeyOf(std::string_view line, const SortKey& key) const {
    const char* const begin = line.data();
    const char* const lim = begin + line.size();
    const auto skipField = [&](const char* p) {
        if (separator >= 0) {
            // Fields are short: a loop beats a call of memchr.
            const char sep = static_cast<char>(separator);
            while (p < lim && *p != sep) ++p;
            return p;
        }
        p = SkipBlanks(p, lim);
        while (p < lim && !IsBlank(static_cast<unsigned char>(*p))) ++p;
        return p;
    };
    // Where the key starts.
    const char* s = begin;
    for (int64_t f = key.startField; f > 0 && s < lim; --f) {
        s = skipField(s);
        if (separator >= 0 && s < lim) ++s;
    }
    if (key.skipStartBlanks) s = SkipBlanks(s, lim);
    s = static_cast<int64_t>(lim - s) > key.startChar ? s + key.startChar : lim;

    // Where it ends.
    const char* e = lim;
    if (key.endField >= 0) {
        e = begin;
        int64_t fields = key.endField + (key.endChar == 0 ? 1 : 0);
        while (e < lim && fields-- > 0) {
            e = skipField(e);
            if (separator >= 0 && e < lim && (fields > 0 || key.endChar != 0)) ++e;
        }
        if (key.endChar != 0) {
            if (key.skipEndBlanks) e = SkipBlanks(e, lim);
            e = static_cast<int64_t>(lim - e) > key.endChar ? e + key.endChar : lim;
        }
    }
    if (e < s) e = s;
    return {s, static_cast<size_t>(e - s)};
}

int LineOrder::CompareKeys(std::string_view a, std::string_view b, size_t from) const {
    for (size_t k = from; k < keys.size(); ++k) {
        const SortKey& key = keys[k];
        const std::string_view x = KeyOf(a, key), y = KeyOf(b, key);
        int d = 0;
        switch (key.order) {
            case KeyOrder::Text: d = CompareBytes(x, y); break;
            case KeyOrder::Numeric: d = CompareNumeric(x, y); break;
            case KeyOrder::General: d = CompareGeneral(x, y); break;
            case KeyOrder::Human: d = CompareHuman(x, y); break;
        }
        if (d) return key.reverse ? -d : d;
    }
    return 0;
}

namespace {

// A field count or a character offset: digits, at least one.
bool ParseCount(std::string_view& s, int64_t& v) {
    size_t i = 0;
    v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        if (v < (int64_t{1} << 40)) v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == 0) return false;
    s.remove_prefix(i);
    return true;
}

// The flags after a position; false at a letter that is none of them.
bool ParseFlags(std::string_view& s, SortKey& key, bool atStart, std::string& error) {
    while (!s.empty() && s[0] != ',') {
        if (!ApplyKeyFlag(s[0], key, atStart)) {
            if (std::string_view("dfiMRV").find(s[0]) != std::string_view::npos)
                error = std::string("the ordering flag '") + s[0] + "' is not supported";
            return false;
        }
        s.remove_prefix(1);
    }
    return true;
}

}  // namespace

bool ApplyKeyFlag(char flag, SortKey& key, bool atStart) {
    switch (flag) {
        case 'b': (atStart ? key.skipStartBlanks : key.skipEndBlanks) = true; return true;
        case 'n': key.order = KeyOrder::Numeric; key.orderLetters |= 1; return true;
        case 'g': key.order = KeyOrder::General; key.orderLetters |= 2; return true;
        case 'h': key.order = KeyOrder::Human; key.orderLetters |= 4; return true;
        case 'r': key.reverse = true; return true;
        default: return false;
    }
}

namespace {

// One position of -k: F[.C][flags], F from 1, C from 1 at the start (0 is a
// mistake there) and from 0 at the end (0: the end of field F). Returns an
// error text, or empty.
std::string ParsePosition(std::string_view& s, bool atStart, SortKey& key, int64_t& field, int64_t& character,
                          const std::string& whole) {
    if (!ParseCount(s, field))
        return std::string(atStart ? "invalid number at field start: " : "invalid number after ',': ") + whole;
    if (field-- == 0) return "field number is zero: " + whole;
    character = 0;
    if (!s.empty() && s[0] == '.') {
        s.remove_prefix(1);
        if (!ParseCount(s, character)) return "invalid number after '.': " + whole;
        if (atStart && character-- == 0) return "character offset is zero: " + whole;
    }
    std::string flagError;
    if (!ParseFlags(s, key, atStart, flagError) || (!atStart && !s.empty()))
        return flagError.empty() ? "stray character in field spec: " + whole : flagError;
    return {};
}

}  // namespace

std::string ParseKey(std::string_view keyArg, SortKey& key) {
    const std::string whole = "invalid field specification '" + std::string(keyArg) + "'";
    std::string_view s = keyArg;
    std::string error = ParsePosition(s, true, key, key.startField, key.startChar, whole);
    if (error.empty() && !s.empty()) {
        s.remove_prefix(1);  // the comma
        error = ParsePosition(s, false, key, key.endField, key.endChar, whole);
    }
    return error;
}

}  // namespace tessik::cli
