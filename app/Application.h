#pragma once

#include <QApplication>
#include <QString>

#include "platform/ErrorBoundary.h"

namespace tessik {

// The program's application object. It installs the error box as the
// reporter of the error boundary, so that an error escaping an event handler
// is shown there and the loop goes on.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;  // puts the reporter it replaced back

    // The standard error box: the message under the application's name.
    static void ShowError(const QString& message);

private:
    ErrorReporter fPreviousReporter;
};

}  // namespace tessik
