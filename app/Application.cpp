#include "app/Application.h"

#include <QMessageBox>

namespace tessik {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The error box takes its title from here. Only the name is set: a display
    // name would be appended to the window's caption on X11.
    setApplicationName(QStringLiteral("Tessik sort"));
    fPreviousReporter = SetErrorReporter(
        [](const std::string& message) { ShowError(QString::fromStdString(message)); });
}

Application::~Application() { SetErrorReporter(std::move(fPreviousReporter)); }

void Application::ShowError(const QString& message) {
    QMessageBox::critical(activeWindow(), applicationName(), message);
}

}  // namespace tessik
