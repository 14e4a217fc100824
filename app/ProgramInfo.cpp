/*
 * Answers the help and version options with plain stdio, needing no Qt object, and separately
 * gives the application its desktop file name, version and icon. The version answer and the
 * application both take their version from the same build-time string.
 */
#include "app/ProgramInfo.h"

#include <QGuiApplication>
#include <QString>

#include <string_view>

namespace tessik {

namespace {

constexpr const char* kVersion = TESSIK_VERSION;

constexpr const char* kHelp =
    "Usage: tessik-sort [OPTION...]\n"
    "\n"
    "Opens the Tessik sort window: generate a list of random integers and sort\n"
    "it in place with the Tessik sort, a natural run-merge sort of a doubly\n"
    "linked list.\n"
    "\n"
    "  -h, --help       show this text\n"
    "  -v, --version    show the version\n"
    "  --watch [FILE]   open the Watch the sort window as well; with FILE, the\n"
    "                   trace in it (as `tessik trace` writes it)\n"
    "\n"
    "Qt's standard options are taken as well, for example -platform NAME,\n"
    "-style NAME, -qwindowgeometry WxH+X+Y and -reverse. Other arguments are\n"
    "ignored. The command-line tool is tessik(1).\n";

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Scanning stops here, so `-- --help` answers nothing and gives nullopt; otherwise the
        // first match wins, and `-v -h` prints only the version.
        if (a == "--") break;
        if (a == "--help" || a == "-h" || a == "-?") {
            std::fputs(kHelp, out);
            // Flushing now brings a buffered write error, such as a full disk, to light while it
            // can still become exit status 1.
            return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
        }
        if (a == "--version" || a == "-v") {
            std::fprintf(out, "tessik-sort %s\n", kVersion);
            return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
        }
    }
    return std::nullopt;
}

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/tessik/tessik-sort.svg")); }

void SetDesktopIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSIK_APP_ID));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QGuiApplication::setWindowIcon(ProgramIcon());
}

}  // namespace tessik
