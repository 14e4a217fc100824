// The watch window's input from the learner: values typed, pasted or opened,
// the main window's list, and traces opened and saved.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

#include "app/WatchPicture.h"
#include "app/WatchWindow.h"
#include "trace/Replay.h"
#include "trace/TraceJson.h"
#include "trace/ValueList.h"

namespace tessik {

namespace {

// A file larger than this is no list a learner would watch, nor a trace the
// window could replay smoothly; it is refused before it is read.
constexpr qint64 kMaxFileBytes = 64 << 20;

// Digits are grouped as the user's locale has it, so 1000 reads "1,000" in an English one.
QString Count(std::size_t n) { return QLocale().toString(static_cast<qulonglong>(n)); }

// The file's text, or an error.
QString ReadText(const QString& path, QByteArray& text) {
    // The caller gets its text through the reference and an empty return means success, the same
    // convention the window's own openers follow.
    QFile file(path);
    // Both parts go into one arg call, so a "%2" inside the path is not taken for a place to fill.
    if (!file.open(QIODevice::ReadOnly)) return QObject::tr("Cannot open %1: %2").arg(path, file.errorString());
    // The limit itself is still allowed: 67,108,864 bytes are read, one more is refused.
    if (file.size() > kMaxFileBytes)
        return QObject::tr("%1 is %2 bytes, more than the %3 the window reads")
            .arg(path, Count(static_cast<std::size_t>(file.size())), Count(kMaxFileBytes));
    text = file.readAll();
    return {};
}

}  // namespace

// Needs btnInput to exist already, since the finished menu is attached to it at the end. The
// window owns the menu, and the menu its actions.
void WatchWindow::BuildInputMenu() {
    mnuInput = new QMenu(this);
    // Returns the action so that an entry can be adjusted further, as the main window's list is
    // below.
    const auto add = [&](const QString& text, QKeySequence keys, auto run) {
        QAction* a = mnuInput->addAction(text);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);  // the shortcut works with the menu closed
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    add(tr("&Type or paste values…"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
        // A refused text comes back to be mended, not typed again.
        QString text;
        // Two ways out: the dialog is cancelled, or WatchText accepts the text. After an error the
        // dialog opens again.
        for (;;) {
            bool ok = false;
            text = QInputDialog::getMultiLineText(
                this, tr("Your values"),
                tr("Whole numbers, separated by spaces, commas or new lines (at most %1):").arg(Count(kMaxValues)),
                text, &ok);
            if (!ok) return;
            const QString error = WatchText(text, tr("typed in"));
            if (error.isEmpty()) return;
            Complain(error);
        }
    });
    add(tr("Open a file of &values…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Open a file of values"), {},
                                                          tr("Text (*.txt *.csv);;Any file (*)"));
        if (!path.isEmpty()) Complain(OpenValues(path));
    });
    // Disabled until setListSource is given a source that can be called.
    QAction* list = add(tr("The &main window's list"), QKeySequence(Qt::CTRL | Qt::Key_M),
                        [this] { Complain(TakeListSource()); });
    list->setEnabled(false);
    // setListSource finds the action by this name. If the two names differ, it finds nothing and
    // the entry stays disabled.
    list->setObjectName(QStringLiteral("actMainList"));
    mnuInput->addSeparator();
    add(tr("&Open a trace…"), QKeySequence::Open, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Open a trace"), {},
                                                          tr("tessik trace (*.json);;Any file (*)"));
        if (!path.isEmpty()) Complain(OpenTrace(path));
    });
    add(tr("&Save the trace…"), QKeySequence::Save, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Save the first sort's trace"),
                                                          QStringLiteral("trace.json"), tr("tessik trace (*.json)"));
        if (!path.isEmpty()) Complain(SaveTrace(path));
    });
    mnuInput->addSeparator();
    add(tr("&Back to the shape's values"), QKeySequence(), [this] {
        // Works on a copy with only the learner's values taken out; the shape, count, seed and
        // sorts chosen before are kept and apply again.
        WatchSettings s = fSettings;
        OwnValues(s, std::nullopt, {});
        Watch(s);
    });
    btnInput->setMenu(mnuInput);
}

// The learner's values (none: the shape's again), from `source`; what a
// trace said of them is the opener's to add.
void WatchWindow::OwnValues(WatchSettings& s, std::optional<std::vector<std::int32_t>> values, std::string source) {
    // All five fields change together, so that a heading, shape or seed from a trace opened
    // earlier cannot stay attached to other values.
    s.values = std::move(values);
    s.source = std::move(source);
    s.heading.clear();
    s.ownShape.reset();
    s.ownSeed.reset();
}

// An empty text means success and shows nothing, so the menu can pass on any opener's result
// unchecked.
void WatchWindow::Complain(const QString& error) {
    if (!error.isEmpty()) QMessageBox::warning(this, windowTitle(), error);
}

QString WatchWindow::WatchValues(std::vector<std::int32_t> values, const QString& source) {
    // Returns before the settings are touched, so the window keeps what it was showing.
    if (values.empty()) return tr("There are no values to watch.");
    QString from = source;
    if (values.size() > kMaxValues) {
        // Worded before the resize, while the full count is still known: 1,500 values "typed in"
        // become "typed in: the first 1,000 of 1,500 values". Three values would read "3 values
        // typed in".
        from = tr("%1: the first %2 of %3 values").arg(source, Count(kMaxValues), Count(values.size()));
        values.resize(kMaxValues);
    } else {
        from = tr("%1 values %2").arg(Count(values.size()), source);
    }
    WatchSettings s = fSettings;
    OwnValues(s, std::move(values), from.toStdString());
    Watch(s);
    return {};
}

QString WatchWindow::WatchText(const QString& text, const QString& source) {
    try {
        // A parse error leaves by the exception before WatchValues runs, so nothing has changed
        // when the error is returned.
        return WatchValues(ParseValueList(text.toStdString()), source);
    } catch (const ValueListError& e) {
        return tr("These are not values to watch: %1").arg(QString::fromStdString(e.what()));
    }
}

QString WatchWindow::OpenValues(const QString& path) {
    QByteArray text;
    if (QString error = ReadText(path, text); !error.isEmpty()) return error;
    try {
        return WatchValues(ParseValueList(text.toStdString()), tr("from %1").arg(QFileInfo(path).fileName()));
    } catch (const ValueListError& e) {
        return tr("%1 is not a list of values: %2").arg(path, QString::fromStdString(e.what()));
    }
}

QString WatchWindow::OpenTrace(const QString& path) {
    QByteArray text;
    if (QString error = ReadText(path, text); !error.isEmpty()) return error;
    Trace trace;
    try {
        trace = TraceFromJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        // Built only for the check its constructor makes, then dropped. It has to come before any
        // setting changes, so that a refused trace leaves the window as it was.
        TraceReplay check(trace);  // throws for events that do not replay
    } catch (const TraceError& e) {
        return tr("%1 is not a trace the window can show: %2").arg(path, QString::fromStdString(e.what()));
    }
    if (trace.values.empty()) return tr("%1 is the trace of an empty list: there is nothing to watch.").arg(path);
    WatchSettings s = fSettings;
    s.first = trace.sort;
    s.descending = trace.descending;
    // The values are copied, not moved: the trace is still needed whole for the counts below and
    // for fOpened. This call also clears the heading, shape and seed, so it must come before they
    // are set.
    OwnValues(s, trace.values, {});
    const QString name = QFileInfo(path).fileName();
    // Empty when the trace's shape name is not a known one; the seed is then dropped too, as it
    // means nothing without its shape.
    s.ownShape = ShapeNamed(trace.shape);
    s.ownSeed = s.ownShape ? trace.seed : std::nullopt;
    // A known shape gives a heading such as "random from a.json", any other "trace a.json".
    s.heading = (s.ownShape ? tr("%1 from %2").arg(QString::fromStdString(trace.shape), name) : tr("trace %1").arg(name))
                    .toStdString();
    QString from = tr("the trace %1").arg(QFileInfo(path).fileName());
    // Unlike the heading, this text names the shape as the trace gives it, known or not.
    if (!trace.shape.empty()) {
        from += trace.seed ? tr(" (%1 values, %2, seed %3)").arg(Count(trace.values.size()),
                                                                   QString::fromStdString(trace.shape))
                                 .arg(*trace.seed)
                           : tr(" (%1 values, %2)").arg(Count(trace.values.size()), QString::fromStdString(trace.shape));
    } else {
        from += tr(" (%1 values)").arg(Count(trace.values.size()));
    }
    s.source = from.toStdString();
    // Stored before Watch, which is given choices that match it. The local trace must not be read
    // after this.
    fOpened = std::move(trace);
    Watch(s);
    return {};
}

QString WatchWindow::SaveTrace(const QString& path) const {
    QSaveFile file(path);
    // The trace saved is the one the first picture is replaying, whether recorded here or opened.
    const std::string json = TraceToJson(PictureA->Replay()->GetTrace());
    // QSaveFile writes to a temporary file that replaces the target only at commit, so a failure
    // on the way leaves an existing file intact. The order of the three calls matters, and the
    // first to fail ends the chain.
    if (!file.open(QIODevice::WriteOnly) || file.write(json.data(), static_cast<qint64>(json.size())) < 0 ||
        !file.commit())
        return tr("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

void WatchWindow::setListSource(ListSource source) {
    fListSource = std::move(source);
    // An empty source disables the entry again.
    if (QAction* a = findChild<QAction*>(QStringLiteral("actMainList"))) a->setEnabled(bool(fListSource));
}

QString WatchWindow::TakeListSource() {
    // Calling an empty std::function would throw.
    if (!fListSource) return tr("There is no main window's list to take.");
    std::size_t total = 0;
    // Only the first kMaxValues are asked for; total reports how many the list holds, which tells
    // whether it was cut.
    std::vector<std::int32_t> values = fListSource(kMaxValues, total);
    if (values.empty()) return tr("The main window's list is empty: Generate some values there first.");
    const QString source = total > values.size()
                               ? tr("the main window's list: the first %1 of its %2 values")
                                     .arg(Count(values.size()), Count(total))
                               : tr("the main window's list");
    WatchSettings s = fSettings;
    // Taken before the move below: arguments may be evaluated in any order, so values.size() there
    // could already be 0.
    const std::size_t n = values.size();
    // A cut list already has its counts in source: "the main window's list: the first 1,000 of its
    // 1,000,000 values". A whole one gets them here: "20 values from the main window's list".
    OwnValues(s, std::move(values),
              (total > n ? source : tr("%1 values from %2").arg(Count(n), source)).toStdString());
    Watch(s);
    return {};
}

}  // namespace tessik
