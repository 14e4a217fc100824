// Takes the picture of the window for the documentation: the program's own
// start-up, then a click on Generate and one on Sort with the preset million,
// then a grab of the X screen where the window is (run it under xvfb-run).
//   xvfb-run -a -s "-screen 0 1024x768x24" tessik_screenshot docs/screenshot.png
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "app/MainForm.h"
#include "app/Program.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    bool saved = true;

    const int exitCode = tessik::RunProgram(argc, argv, [&](tessik::TForm2& form) {
        QTimer::singleShot(500, &form, [&] {
            form.btnGenerate->click();
            form.btnSort->click();
            QTimer::singleShot(500, &form, [&] {
                // The X screen's own pixels, cut to the window.
                const QRect r = form.frameGeometry();
                const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
                    0, r.x(), r.y(), r.width(), r.height());
                if (!shot.save(output)) {
                    std::fprintf(stderr, "cannot write %s\n", argv[1]);
                    saved = false;
                }
                form.close();
            });
        });
    });
    return saved ? exitCode : 1;
}
