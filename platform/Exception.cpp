#include "Exception.h"

#include <QString>

namespace tessik {

Exception::Exception(const std::u16string& message)
    : fMessage(QString::fromStdU16String(message).toStdString()) {}

}  // namespace tessik
