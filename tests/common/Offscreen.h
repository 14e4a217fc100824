#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tessik::testing {

// The Qt programs of the test suite and the benchmarks run without a display
// unless QT_QPA_PLATFORM names another platform. Call before the application
// object exists.
inline void UseOffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace tessik::testing
