// Random long doubles of every magnitude against a reference built from the
// exact decimal expansion of each value, at every precision the control uses.
#include "numeric_edit/NumberFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FormatSettingsGuard.h"
#include "platform/FormatSettings.h"

namespace tessik {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kValueCount = 150000;  // the sanitizer build is several times slower
#else
constexpr int kValueCount = 1000000;
#endif

// Exact decimal expansion: value = 0.digits * 10^point (digits without leading
// zeros, as ASCII), or `approximate` when only a correctly rounded prefix is
// known; empty for magnitudes too small to matter.
struct Decimal {
    std::string digits;
    int point = 0;
    bool approximate = false;
};

// Schoolbook big integer in base 10^9, enough for m * 2^q and m * 5^k.
class BigDecimalInt {
public:
    explicit BigDecimalInt(uint64_t m) {
        while (m != 0) {
            limbs_.push_back(static_cast<uint32_t>(m % kBase));
            m /= kBase;
        }
    }
    void Multiply(uint64_t f) {  // f < 2^31
        uint64_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint64_t cur = limb * f + carry;
            limb = static_cast<uint32_t>(cur % kBase);
            carry = cur / kBase;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<uint32_t>(carry % kBase));
            carry /= kBase;
        }
    }
    std::string ToString() const {
        std::string s = std::to_string(limbs_.back());
        for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
            const std::string part = std::to_string(limbs_[i]);
            s += std::string(9 - part.size(), '0') + part;
        }
        return s;
    }

private:
    static constexpr uint64_t kBase = 1000000000;
    std::vector<uint32_t> limbs_;
};

Decimal ExactDecimal(long double magnitude) {
    int e = 0;
    const long double fraction = std::frexp(magnitude, &e);
    const uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 64));
    const int q = e - 64;  // magnitude = m * 2^q exactly
    Decimal d;
    if (q >= 0 && q <= 400) {
        BigDecimalInt n(m);
        int k = q;
        for (; k >= 30; k -= 30) n.Multiply(uint64_t{1} << 30);
        n.Multiply(uint64_t{1} << k);
        d.digits = n.ToString();
        d.point = static_cast<int>(d.digits.size());
    } else if (q < 0 && q >= -400) {
        BigDecimalInt n(m);  // m * 2^q = m * 5^-q / 10^-q
        int k = -q;
        for (; k >= 13; k -= 13) n.Multiply(1220703125);  // 5^13
        uint64_t rest = 1;
        while (k-- > 0) rest *= 5;
        n.Multiply(rest);
        d.digits = n.ToString();
        d.point = static_cast<int>(d.digits.size()) + q;
    } else if (q < 0) {
        // Below 2^-336, far below 10^-100: zero at every precision the
        // control has, so the digits do not matter (and are costly to get).
        return d;
    } else {
        // Beyond 2^400: 41 correctly rounded digits decide every rounding
        // below unless they end in 5 followed by zeros (flagged).
        char buf[80];
        const auto r = std::to_chars(buf, buf + sizeof buf, magnitude,
                                     std::chars_format::scientific, 40);
        const std::string s(buf, r.ptr);
        const std::size_t epos = s.find('e');
        d.digits = s.substr(0, 1) + s.substr(2, epos - 2);
        d.point = std::stoi(s.substr(epos + 1)) + 1;
        d.approximate = true;
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Adds one unit in the last place of a digit string; true when it carried out
// of the first digit (the string then holds only zeros).
bool IncrementDigits(std::string& s) {
    for (std::size_t i = s.size(); i-- > 0;) {
        if (s[i] != '9') {
            ++s[i];
            return false;
        }
        s[i] = '0';
    }
    return true;
}

// 18 significant digits, to nearest with ties to even.
Decimal Round18(const Decimal& exact, bool& ambiguous) {
    Decimal r = exact;
    ambiguous = false;
    if (r.digits.size() <= 18) {
        r.digits.resize(18, '0');
        return r;
    }
    const std::string rest = r.digits.substr(18);
    r.digits.resize(18);
    bool up;
    if (rest[0] != '5') {
        up = rest[0] > '5';
    } else {
        const bool tail = rest.find_first_not_of('0', 1) != std::string::npos;
        if (exact.approximate && !tail) ambiguous = true;
        up = tail || (r.digits[17] - '0') % 2 == 1;
    }
    if (up && IncrementDigits(r.digits)) {
        r.digits.assign(18, '0');
        r.digits[0] = '1';
        ++r.point;
    }
    return r;
}

std::string ReferenceGeneral(bool negative, Decimal d18) {
    std::string g = d18.digits.substr(0, 15);
    int point = d18.point;
    if (d18.digits[15] >= '5' && IncrementDigits(g)) {
        g.assign(15, '0');
        g[0] = '1';
        ++point;
    }
    g.erase(g.find_last_not_of('0') + 1);
    std::string s = negative ? "-" : "";
    s += g.substr(0, 1);
    if (g.size() > 1) s.append(".").append(g, 1);
    return s + "E" + std::to_string(point - 1);  // only reached from 10^18 on
}

// The fixed form (FormatFixed) without grouping, '.' as decimal separator.
std::string ReferenceFixed(bool negative, const Decimal& d18, int decimals) {
    // Digits of the value in units of 10^-decimals, half away from zero.
    const int keep = d18.point + decimals;
    std::string units;
    if (keep >= 18) {
        units = d18.digits + std::string(static_cast<std::size_t>(keep - 18), '0');
    } else if (keep >= 0) {
        units.assign(1, '0').append(d18.digits, 0, static_cast<std::size_t>(keep));
        if (d18.digits[static_cast<std::size_t>(keep)] >= '5') IncrementDigits(units);
    } else {
        units = "0";
    }
    units.erase(0, std::min(units.find_first_not_of('0'), units.size()));
    if (static_cast<int>(units.size()) - decimals > 18) return ReferenceGeneral(negative, d18);
    if (units.size() < static_cast<std::size_t>(decimals) + 1)
        units.insert(0, static_cast<std::size_t>(decimals) + 1 - units.size(), '0');
    const bool zero = units.find_first_not_of('0') == std::string::npos;
    std::string s = negative && !zero ? "-" : "";
    s += units.substr(0, units.size() - static_cast<std::size_t>(decimals));
    if (decimals > 0)
        s.append(".").append(units, units.size() - static_cast<std::size_t>(decimals));
    return s;
}

std::u16string Widen(const std::string& s, char16_t decimal) {
    std::u16string out;
    for (char c : s) out += c == '.' ? decimal : static_cast<char16_t>(c);
    return out;
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The display form as it must be: the edit form with T between every group of
// three integer digits, counted from the decimal separator.
std::u16string Grouped(const std::u16string& edit, char16_t decimal, char16_t thousand) {
    if (edit.find(u'E') != std::u16string::npos) return edit;
    const std::size_t start = edit[0] == u'-' ? 1 : 0;
    const std::size_t stop = std::min(edit.find(decimal), edit.size());
    std::u16string out = edit.substr(0, start);
    for (std::size_t i = start; i < stop; ++i) {
        if (i > start && (stop - i) % 3 == 0) out += thousand;
        out += edit[i];
    }
    return out + edit.substr(stop);
}

long double RandomValue(std::mt19937_64& rng) {
    const uint64_t bits = rng();
    const uint64_t m = rng() | (uint64_t{1} << 63);
    long double v = 0;
    switch (bits % 8) {
        case 0:  // any magnitude
            v = std::ldexp(static_cast<long double>(m), static_cast<int>(rng() % 32700) - 16445 - 63);
            break;
        case 1:  // within 2^-400 to 2^400
            v = std::ldexp(static_cast<long double>(m), static_cast<int>(rng() % 800) - 400 - 63);
            break;
        case 2:  // the magnitudes that show digits, and the edges of 2^±64
        case 3:
            v = std::ldexp(static_cast<long double>(m), static_cast<int>(rng() % 160) - 63 - 100);
            break;
        case 4: {  // decimal halves and their neighbours: x.xxx5 with 1 to 18 digits
            const int digits = 1 + static_cast<int>(rng() % 18);
            std::string s = std::to_string(rng() % 1000000000000000000ull);
            s.resize(std::min(s.size(), static_cast<std::size_t>(digits)));
            s.push_back('5');
            const std::size_t point = rng() % (s.size() + 1);
            s = s.substr(0, point).append(".").append(s, point);
            std::from_chars(s.data(), s.data() + s.size(), v);
            const int step = static_cast<int>(rng() % 3) - 1;
            if (step != 0) v = std::nextafter(v, step * HUGE_VALL);
            break;
        }
        case 5:  // subnormals
            v = std::ldexp(static_cast<long double>(m >> (rng() % 64)), -16445);
            break;
        case 6:  // integers and values around 10^k, where carries run far
        {
            const int k = static_cast<int>(rng() % 21);
            v = std::pow(10.0L, static_cast<long double>(k));
            for (int i = static_cast<int>(rng() % 4); i > 0; --i) v = std::nextafter(v, 0.0L);
            v -= static_cast<long double>(rng() % 3) * std::pow(10.0L, -static_cast<int>(rng() % 6));
            break;
        }
        default:
            v = static_cast<long double>(rng() >> (rng() % 64));
            break;
    }
    return (bits >> 8) & 1 ? -v : v;
}

TEST(NumberFormatProperty, FixedFormMatchesTheExactDecimalReference) {
    // A comma locale with a grouping symbol outside ASCII: every separator of
    // the output is checked against these.
    const char16_t decimal = u',', thousand = u'\u202F';
    testing::FormatSettingsGuard locale({decimal, thousand});

    const long double kHalfUnit[] = {0.5L, 0.05L, 0.005L, 0.0005L, 0.00005L};
    std::mt19937_64 rng(20261214);
    int failures = 0, ambiguous = 0;
    for (int i = 0; i < kValueCount && failures < 20; ++i) {
        const long double v = RandomValue(rng);
        ASSERT_TRUE(std::isfinite(v));
        const bool negative = std::signbit(v);
        Decimal d18;
        if (v != 0) {
            bool amb = false;
            d18 = Round18(ExactDecimal(std::fabs(v)), amb);
            if (amb) {
                ++ambiguous;
                continue;
            }
        } else {
            d18.digits = std::string(18, '0');
        }
        std::u16string previousEdit;
        long double expected = 0, back = 0;
        bool read = false;
        for (int n = 0; n <= 4; ++n) {
            const std::string reference = ReferenceFixed(negative, d18, n);
            const std::u16string edit = FormatFixed(v, n, false);
            const std::u16string display = FormatFixed(v, n, true);
            if (n == 0 || edit != previousEdit) {  // the general form repeats at every n
                std::from_chars(reference.data(), reference.data() + reference.size(), expected);
                read = TryStrToFloat(edit, back);
                previousEdit = edit;
            }
            const bool general = reference.find('E') != std::string::npos;
            const bool near = general || std::fabs(back - v) <= kHalfUnit[n] + std::fabs(v) * 1e-17L;
            if (edit != Widen(reference, decimal) || !read || back != expected || !near ||
                display != Grouped(edit, decimal, thousand)) {
                ++failures;
                char hex[64];
                const auto h = std::to_chars(hex, hex + sizeof hex, v, std::chars_format::hex);
                ADD_FAILURE() << "value " << std::string(hex, h.ptr) << " decimals " << n << ": edit form '"
                              << Narrow(edit) << "', reference '" << reference
                              << "', read back " << (read ? "ok" : "FAILED")
                              << (back == expected ? "" : " to a different value")
                              << (near ? "" : " too far from the value") << ", display '"
                              << Narrow(display) << "'";
            }
        }
    }
    EXPECT_EQ(ambiguous, 0) << "the 41-digit reference could not decide a rounding";
}

}  // namespace
}  // namespace tessik
