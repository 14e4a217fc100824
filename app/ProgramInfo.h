#pragma once

#include <QIcon>

#include <cstdio>
#include <optional>

namespace tessik {

// What the window tells about itself: its version, its answers to --help and
// --version, and the names and icon by which desktops match it to its entry.

// Answers --help (-h, -?) and --version (-v) before any application object
// exists, so both work without a display. Returns the exit status when the
// program should stop; any other argument is left to Qt, which takes its own
// standard options (-platform, -style, -reverse, ...) and ignores the rest.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out);

// The program's icon, from the SVG built into it (the installed one's source).
QIcon ProgramIcon();

// Sets the desktop file name (the desktop entry's id, which Wayland uses as
// the app id) and the window icon. Call once the application exists.
void SetDesktopIdentity();

}  // namespace tessik
