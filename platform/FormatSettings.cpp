/*
 * Keeps one shared settings object, which starts with the struct's defaults and is overwritten in
 * place, so references already held see the new separators.
 */
#include "platform/FormatSettings.h"

#include <QLocale>
#include <QString>

namespace tessik {

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

TFormatSettings FormatSettingsFromSymbols(std::u16string_view decimal, std::u16string_view group) {
    TFormatSettings s;
    // The size is tested first, so an empty symbol is never indexed.
    s.DecimalSeparator = decimal.size() == 1 ? decimal[0] : u'.';
    s.ThousandSeparator = group.size() == 1 ? group[0] : u',';
    return s;
}

void LoadFormatSettingsFromLocale() {
    const QLocale locale = QLocale::system();
    FormatSettings() = FormatSettingsFromSymbols(locale.decimalPoint().toStdU16String(),
                                                 locale.groupSeparator().toStdU16String());
}

}  // namespace tessik
