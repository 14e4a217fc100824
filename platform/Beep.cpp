/*
 * Routes beeps to a replaceable handler or else to Qt.
 */
#include "platform/Beep.h"

#include <QApplication>

#include "platform/Hook.h"

namespace tessik {

namespace {
Hook<void(unsigned)>& BeepHook() {
    static Hook<void(unsigned)> hook;
    return hook;
}
}  // namespace

void MessageBeep(unsigned type) {
    // With no handler, the cast fails unless a QApplication exists, so a console program stays
    // silent.
    if (const auto& handler = BeepHook().Get())
        handler(type);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

BeepHandler SetBeepHandler(BeepHandler handler) { return BeepHook().Replace(std::move(handler)); }

}  // namespace tessik
