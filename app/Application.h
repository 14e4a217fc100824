#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace tessik {

// The program's application object. Any error that escapes an event handler
// is caught here, before it can cross Qt's event loop, and shown in a standard
// error box; the loop then goes on.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error message the way escaped errors are shown.
    static void ShowError(const QString& message);
    // Shows the exception being handled; call only from a catch block.
    static void ShowCurrentException();

    // Replaces the error box (tests record the messages instead); returns the
    // previous reporter. An empty reporter restores the box.
    using TErrorReporter = std::function<void(const QString& message)>;
    static TErrorReporter SetErrorReporter(TErrorReporter reporter);
};

// Runs one of the program's own event handlers; an error it lets escape goes
// to the error box just as through notify(). Catching it here, still in our
// own frame, keeps it from unwinding through Qt's frames: Qt Widgets is built
// without exception support, so its cleanups would be skipped (leaking the
// event's copies and guards on every error).
template <class Handler>
void RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        Application::ShowCurrentException();
    }
}

}  // namespace tessik
