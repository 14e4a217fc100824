// Takes the picture of the watch window for the documentation: shrinking
// runs sorted by the Tessik rule beside powersort, part way through.
//   QT_QPA_PLATFORM=offscreen tessik_watch_screenshot docs/watch.png
#include <QApplication>
#include <QPixmap>

#include <cstdio>

#include "app/WatchWindow.h"
#include "trace/Replay.h"
#include "app/WatchPicture.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    tessik::TWatchWindow window;
    window.Watch(tessik::Shape::ShrinkingRuns, 64, 1, tessik::TraceSort::Tessik, tessik::TraceSort::Power, false);
    window.resize(1320, 800);
    window.show();
    QApplication::processEvents();
    // Powersort is done; the Tessik rule is in its merges from the top of
    // its stack, in the middle of a block move.
    const tessik::TraceReplay& tessikRule = *window.PictureA->Replay();
    std::size_t at = window.PictureB->Replay()->EventCount() + 1;
    const auto moves = tessikRule.PositionsAfter(tessik::TraceEventKind::Move);
    for (std::size_t k : moves)
        if (k > at) {
            at = k - 1;  // the block about to move
            break;
        }
    window.SeekTo(at);
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
