// PROVISIONAL: a rough formatter so that the rest can link; to be replaced.
#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

#include "Exception.h"
#include "FormatSettings.h"

namespace tessik {

namespace {
std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
}  // namespace

std::u16string FormatGeneral(long double v) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::u16string s = widen(std::string(buf, r.ptr));
    for (auto& c : s) if (c == u'.') c = FormatSettings().DecimalSeparator;
    return s;
}

std::u16string FormatFixed(long double v, int decimals, bool grouping) {
    if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
    if (std::isnan(v)) return u"NAN";
    if (std::fabs(v) >= 1e18L) return FormatGeneral(v);
    char buf[128];
    long double scale = std::pow(10.0L, decimals);
    long double r = std::round(v * scale) / scale;
    if (r == 0) r = 0;
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    std::u16string out;
    std::size_t dot = s.find('.');
    std::string ip = s.substr(0, dot);
    bool neg = !ip.empty() && ip[0] == '-';
    if (neg) ip.erase(0, 1);
    if (neg) out += u'-';
    for (std::size_t i = 0; i < ip.size(); ++i) {
        if (grouping && i > 0 && (ip.size() - i) % 3 == 0) out += FormatSettings().ThousandSeparator;
        out += char16_t(ip[i]);
    }
    if (dot != std::string::npos) {
        out += FormatSettings().DecimalSeparator;
        out += widen(s.substr(dot + 1));
    }
    return out;
}

bool TryStrToFloat(std::u16string_view text, long double& value) {
    std::string s;
    for (char16_t c : text) {
        if (c == FormatSettings().DecimalSeparator) s += '.';
        else if (c < 128) s += char(c);
        else return false;
    }
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

long double StrToFloat(std::u16string_view text) {
    long double v;
    if (!TryStrToFloat(text, v))
        throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
    return v;
}

}  // namespace tessik
