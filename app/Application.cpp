#include "app/Application.h"

#include <QMessageBox>

#include <exception>
#include <utility>

#include "platform/Platform.h"

namespace tessik {

namespace {
Application::TErrorReporter& errorReporter() {
    static Application::TErrorReporter reporter;
    return reporter;
}
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The error box takes its title from here. Only the name is set: a display
    // name would be appended to the window's caption on X11.
    setApplicationName(QStringLiteral("Tessik sort"));
    // Controls report errors from the event handlers Qt calls through here.
    SetExceptionReporter(&Application::ShowCurrentException);
}

Application::~Application() { SetExceptionReporter({}); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

void Application::ShowCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

void Application::ShowError(const QString& message) {
    if (const TErrorReporter& r = errorReporter()) {
        r(message);
        return;
    }
    QMessageBox::critical(activeWindow(), applicationName(), message);
}

Application::TErrorReporter Application::SetErrorReporter(TErrorReporter reporter) {
    return std::exchange(errorReporter(), std::move(reporter));
}

}  // namespace tessik
