/*
 * Checks which command lines the program answers with text and an exit status and which it leaves
 * for the window to open. Ask runs AnswerCommandLine on a stream in memory, so the output can be
 * compared as a string. A second test sets the desktop identity and renders the window icon to see
 * that something is really drawn.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ProgramInfo.h"

using namespace tessik;

namespace {

// An empty status means that the arguments were not answered and start-up should go on.
struct Answer {
    std::optional<int> status;
    std::string out;
};

// Puts a program name in front, because the arguments are laid out as main receives them, with the
// name at index 0.
Answer Ask(std::vector<const char*> args) {
    args.insert(args.begin(), "tessik-sort");
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    Answer a{AnswerCommandLine(static_cast<int>(args.size()), args.data(), out), {}};
    // Closing the stream brings buffer and size up to date, so it must come before they are read.
    // The buffer then belongs to the caller and is released with free.
    std::fclose(out);
    a.out.assign(buffer, size);
    std::free(buffer);
    return a;
}

TEST(ProgramInfoTest, HelpAndVersionAreAnsweredOtherArgumentsLeftToQt) {
    const std::string version = "tessik-sort " TESSIK_VERSION "\n";
    // Only the start of the output is compared, so the help text may grow.
    struct Case {
        std::vector<const char*> args;
        bool answered;
        std::string outStart;
    };
    const Case cases[] = {
        {{}, false, ""},
        {{"--version"}, true, version},
        {{"-v"}, true, version},
        {{"--help"}, true, "Usage: tessik-sort"},
        {{"-h"}, true, "Usage: tessik-sort"},
        {{"-?"}, true, "Usage: tessik-sort"},
        {{"-platform", "offscreen", "--version"}, true, version},
        {{"--help", "--version"}, true, "Usage: tessik-sort"},
        // Qt's own options, even those holding the letters of -v or -h, open the window.
        {{"-reverse", "-style", "Fusion"}, false, ""},
        {{"-platform", "offscreen"}, false, ""},
        {{"--", "--version"}, false, ""},
        {{"--versions"}, false, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const Answer a = Ask(c.args);
        EXPECT_EQ(a.status, c.answered ? std::optional<int>(0) : std::nullopt);
        EXPECT_EQ(a.out.substr(0, c.outStart.size()), c.outStart);
        if (!c.answered) {
            EXPECT_EQ(a.out, "");
        }
    }
}

TEST(ProgramInfoTest, WindowsCarryTheDesktopEntryIdAndADrawnIcon) {
    SetDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(TESSIK_APP_ID));
    EXPECT_EQ(QGuiApplication::applicationVersion(), QStringLiteral(TESSIK_VERSION));

    // The SVG needs Qt's SVG plugins; without them the icon would be empty.
    const QImage image = QGuiApplication::windowIcon().pixmap(48, 48).toImage();
    ASSERT_FALSE(image.isNull());
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
    // More than a quarter of the pixels must be fully opaque: at 48 by 48, over 576 of 2304.
    EXPECT_GT(opaque, image.width() * image.height() / 4);
}

}  // namespace
