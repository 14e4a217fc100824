#include "FormatSettings.h"

#include <QLocale>
#include <QString>

namespace tessik {

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

void LoadFormatSettingsFromLocale() {
    const QLocale locale = QLocale::system();
    const QString d = locale.decimalPoint();
    const QString t = locale.groupSeparator();
    TFormatSettings& s = FormatSettings();
    s.DecimalSeparator = d.size() == 1 ? d.at(0).unicode() : u'.';
    s.ThousandSeparator = t.size() == 1 ? t.at(0).unicode() : u',';
}

}  // namespace tessik
