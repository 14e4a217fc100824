#pragma once

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

#include "numeric_edit/ZelExtEdit.h"
#include "platform/Beep.h"

namespace tessik::testing {

// A numeric edit whose event overrides a test can call directly: without Qt's
// event delivery in between, an error they let through reaches the test.
class ProbeEdit : public TZelExtEdit {
public:
    using TZelExtEdit::TZelExtEdit;
    void Key(QKeyEvent* e) { keyPressEvent(e); }
    void SendFocusIn(Qt::FocusReason reason) {
        QFocusEvent e(QEvent::FocusIn, reason);
        focusInEvent(&e);
    }
};

// A shown, active window holding a probe edit and a plain line edit after it
// in tab order, the probe edit focused (so in edit mode, its text selected).
// Beeps are counted while the window exists; each must be the default one.
class ProbeWindow {
public:
    ProbeWindow() {
        auto* layout = new QVBoxLayout(&window);
        edit = new ProbeEdit(&window);
        next = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(next);
        fPreviousBeep = SetBeepHandler([this](unsigned type) {
            EXPECT_EQ(type, MB_OK);
            ++beeps;
        });
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        edit->setFocus(Qt::TabFocusReason);
    }
    ~ProbeWindow() { SetBeepHandler(std::move(fPreviousBeep)); }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    QWidget window;
    ProbeEdit* edit = nullptr;
    QLineEdit* next = nullptr;
    bool active = false;
    int beeps = 0;

private:
    BeepHandler fPreviousBeep;
};

}  // namespace tessik::testing
