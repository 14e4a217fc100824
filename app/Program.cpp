#include "app/Program.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/Application.h"
#include "platform/FormatSettings.h"
#include "app/MainForm.h"
#include "app/ProgramInfo.h"
#include "numeric_edit/NumericEditGroup.h"
#include "app/Randomize.h"
#include "app/WatchWindow.h"

namespace tessik {

namespace {

// The platform asked for on the command line (-platform NAME), if any; Qt
// reads the same argument when the application is made.
QByteArray PlatformArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    return {};
}

QByteArray gPlatformArgument;
QtMessageHandler gPreviousHandler = nullptr;

// The line on standard error when no window system starts: why (no display
// at all, or the platform and displays that were tried) and what to do.
std::string NoWindowSystemMessage(const QByteArray& platformArgument, const QString& qtMessage) {
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray platform =
        !platformArgument.isEmpty() ? platformArgument : qgetenv("QT_QPA_PLATFORM");

    std::string reason;
    if (platform.isEmpty() && display.isEmpty() && wayland.isEmpty()) {
        reason = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    } else {
        reason = "the window system did not start (";
        if (!platform.isEmpty()) reason += "platform \"" + platform.toStdString() + "\", ";
        reason += "DISPLAY=\"" + display.toStdString() + "\", WAYLAND_DISPLAY=\"" +
                  wayland.toStdString() + "\")";
    }
    std::string message = "tessik-sort: cannot open the window: " + reason +
                          "\ntessik-sort: start it in a desktop session, or name a working "
                          "platform with -platform or QT_QPA_PLATFORM";
    // Qt's fatal message ends with the platforms it has: worth passing on.
    const int available = qtMessage.indexOf(QStringLiteral("Available platform plugins are: "));
    if (available >= 0) {
        QString names = qtMessage.mid(available + 32).trimmed();
        if (names.endsWith(u'.')) names.chop(1);
        message += " (available: " + names.toStdString() + ")";
    }
    return message + "\n";
}

// Qt ends the process with abort() (status 134) when no platform plugin
// starts: no display, one that does not answer, a platform it does not know.
// Its fatal message comes here first while the application is being made;
// the process ends as the manual says, with status 1 and a line that says
// why. Nothing else is under way then, so nothing is left undone by ending
// here. Every other message goes where it went before.
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (gPreviousHandler) gPreviousHandler(type, context, message);
        return;
    }
    std::fputs(NoWindowSystemMessage(gPlatformArgument, message).c_str(), stderr);
    std::fflush(stdout);
    std::_Exit(1);
}

// The application object, made with StartUpMessages in place.
class WindowSystemGuard {
public:
    WindowSystemGuard(int argc, char** argv) {
        gPlatformArgument = PlatformArgument(argc, argv);
        gPreviousHandler = qInstallMessageHandler(StartUpMessages);
    }
    ~WindowSystemGuard() { qInstallMessageHandler(gPreviousHandler); }
    WindowSystemGuard(const WindowSystemGuard&) = delete;
    WindowSystemGuard& operator=(const WindowSystemGuard&) = delete;
};

}  // namespace

namespace {

// A trace that cannot be shown is said on stderr and in a box that does not
// hold up the start.
void OpenTraceAtStart(WatchWindow& watch, const QString& path) {
    const QString error = watch.OpenTrace(path);
    if (error.isEmpty()) return;
    std::fprintf(stderr, "tessik-sort: %s\n", error.toLocal8Bit().constData());
    auto* box = new QMessageBox(QMessageBox::Warning, watch.windowTitle(), error, QMessageBox::Ok, &watch);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

}  // namespace

void OpenWatchArguments(TForm2& form, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--watch") continue;
        form.btnWatchClick(nullptr);
        // The word after it, unless an option, names a trace to show.
        if (i + 1 < argc && argv[i + 1][0] != '-') OpenTraceAtStart(*form.Watch(), QString::fromLocal8Bit(argv[++i]));
    }
}

int RunProgram(int argc, char** argv, const std::function<void(TForm2&)>& onShown) {
    // Modules' start-up: the generator is seeded once for the whole run; the
    // edit-group registry reference starts empty (it is made on first use).
    SeedGenerator();

    int exitCode = 0;
    {
        std::optional<Application> app;
        {
            WindowSystemGuard guard(argc, argv);
            app.emplace(argc, argv);
        }
        SetDesktopIdentity();
        LoadFormatSettingsFromLocale();

        TForm2 form;
        form.show();
        OpenWatchArguments(form, argc, argv);
        if (onShown) onShown(form);
        exitCode = app->exec();

        // Modules' shut-down, before the window and the application go.
        ReleaseGroupRegistry();
    }
    return exitCode;
}

}  // namespace tessik
