// Takes the pictures of the watch window for the documentation: shrinking
// runs sorted by the Tessik rule beside powersort, part way through; and, if
// a second file is named, random32 (values of both signs) at its third merge;
// a third, 1,000 random values half way through; a fourth, tessik::sort's
// phases on 100 random values, half way through its relink, beside powersort.
//   QT_QPA_PLATFORM=offscreen tessik_watch_screenshot docs/watch.png docs/watch-random32.png docs/watch-1000.png \
//       docs/watch-phases.png
#include <QApplication>
#include <QPixmap>

#include <cstdio>

#include "app/WatchPicture.h"
#include "app/WatchWindow.h"
#include "trace/Replay.h"

namespace {

bool Save(tessik::WatchWindow& window, const char* path) {
    QApplication::processEvents();
    if (window.grab().save(QString::fromLocal8Bit(path))) return true;
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png> [random32.png [1000.png [phases.png]]]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    tessik::WatchWindow window;
    window.Watch(tessik::Shape::ShrinkingRuns, 64, 1, tessik::TraceSort::Tessik, tessik::TraceSort::Power, false);
    window.resize(1320, 860);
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
    if (!Save(window, argv[1])) return 1;

    if (argc > 2) {
        window.Watch(tessik::Shape::Random32, 64, 1, tessik::TraceSort::Tessik, tessik::TraceSort::Power, false);
        window.SeekTo(window.PictureA->Replay()->PositionsAfter(tessik::TraceEventKind::MergeEnd).at(2));
        if (!Save(window, argv[2])) return 1;
    }
    if (argc > 3) {
        window.Watch(tessik::Shape::Random, 1000, 1, tessik::TraceSort::Tessik, tessik::TraceSort::Power, false);
        window.SeekTo(window.Length() / 2);
        if (!Save(window, argv[3])) return 1;
    }
    if (argc > 4) {
        window.Watch(tessik::Shape::Random, 100, 1, tessik::TraceSort::Fast, tessik::TraceSort::Power, false);
        const auto relinks = window.PictureA->Replay()->PositionsAfter(tessik::TraceEventKind::Move);
        window.SeekTo(relinks.at(relinks.size() / 2));
        if (!Save(window, argv[4])) return 1;
    }
    return 0;
}
