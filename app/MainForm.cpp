#include "app/MainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <iterator>

#include "engine/Engine.h"
#include "app/MemoryGuard.h"
#include "platform/Clock.h"
#include "platform/ErrorBoundary.h"
#include "app/Randomize.h"
#include "app/WatchWindow.h"

namespace tessik {

namespace {

using program::EngineCounts;
using program::RunEngine;
using program::TInteger;
using program::TLinkedList;
using program::RandomGenerator;

// Every line of a list box has the same fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), TListBox::kItemHeight};
    }
};

// The busy pointer while a command runs; restored however the command ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- TListBox

TListBox::TListBox(QWidget* parent) : QListView(parent), fModel(new QStringListModel(this)) {
    setModel(fModel);
    setItemDelegate(new FixedHeightDelegate(this));
    // Without uniform sizes the view measures every line: about 40 times
    // slower for a full listing.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QStringList TListBox::Items() const { return fModel->stringList(); }

void TListBox::setItems(const QStringList& lines) { fModel->setStringList(lines); }

int TListBox::Count() const { return fModel->rowCount(); }

// ------------------------------------------------------------------ TForm2

QFont WindowFont() {
    QFont font;
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        font.setFamily(QStringLiteral("Tahoma"));
    } else {
        font.setFamily(QStringLiteral("sans-serif"));
        font.setStyleHint(QFont::SansSerif);
        // Tahoma is narrow and the captions were fitted to it: "Data count"
        // ends 5 pixels before its edit. A face of normal width would run
        // under the edit, so take the semi-condensed face where there is one.
        font.setStretch(QFont::SemiCondensed);
    }
    font.setPointSize(8);
    return font;
}

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Tessik sort - linked list sort"));
    setFont(WindowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(834, 586);

    fSplitter = new QSplitter(Qt::Horizontal, this);
    fSplitter->setHandleWidth(12);
    fSplitter->setChildrenCollapsible(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(fSplitter);

    ListBox1 = new TListBox;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Panel1 = new QFrame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ListBox2 = new TListBox;
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    fSplitter->addWidget(ListBox1);
    fSplitter->addWidget(Panel1);
    fSplitter->addWidget(ListBox2);
    Splitter1 = fSplitter->handle(1);
    Splitter2 = fSplitter->handle(2);
    // Only ListBox2 takes up what a wider window adds.
    fSplitter->setStretchFactor(0, 0);
    fSplitter->setStretchFactor(1, 0);
    fSplitter->setStretchFactor(2, 1);
    fSplitter->setSizes({287, 177, 346});

    auto place = [](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(left, top, width, height);
    };
    auto label = [&](const char* name, const QString& caption, int left, int top, int width) {
        auto* l = new QLabel(caption, Panel1);
        // Labels size themselves to their caption, as they did in the font the
        // layout was drawn for; a wider fallback font must not clip them.
        place(l, name, left, top, std::max(width, l->fontMetrics().horizontalAdvance(caption)), 13);
        return l;
    };
    // Settings arrive after construction and in the order a stored form
    // assigns them, so each refresh happens as it would on loading.
    auto edit = [&](const char* name, long double value, const QString& currency, int left,
                    int top) {
        auto* e = new TZelExtEdit(Panel1);
        e->setPrecision(0);
        e->setValue(value);
        e->setCurrencyStr(currency);
        e->setThousandSep(true);
        e->setWantReturns(true);
        e->setEscRestore(true);
        e->setGroupIndex(0);
        e->setAllowNegative(false);
        place(e, name, left, top, 90, 21);
        return e;
    };
    auto button = [&](const char* name, const QString& caption, int left, int top) {
        auto* b = new QPushButton(caption, Panel1);
        place(b, name, left, top, 89, 25);
        return b;
    };

    const QString blank = QStringLiteral(" ");
    lblGenerateCount = label("lblGenerateCount", QStringLiteral("Count"), 13, 19, 29);
    edtGenerateCount = edit("edtGenerateCount", 1000000, blank, 71, 16);
    lbaGenerateRange = label("lbaGenerateRange", QStringLiteral("Range"), 13, 46, 31);
    edtGenerateRange = edit("edtGenerateRange", 10000000, blank, 71, 43);
    btnGenerate = button("btnGenerate", QStringLiteral("Generate"), 47, 70);
    chbAscending = new QCheckBox(QStringLiteral("Ascending"), Panel1);
    place(chbAscending, "chbAscending", 6, 154, 148, 17);
    chbAscending->setChecked(true);
    btnSort = button("btnSort", QStringLiteral("Sort"), 47, 177);
    lblCompares = label("lblCompares", QStringLiteral("Compares"), 13, 211, 48);
    edtComparesCount = edit("edtComparesCount", 10, blank, 71, 208);
    lblMoves = label("lblMoves", QStringLiteral("Moves"), 13, 238, 31);
    edtMovesCount = edit("edtMovesCount", 10, blank, 71, 235);
    lblDuration = label("lblDuration", QStringLiteral("Duration"), 13, 286, 41);
    edtDuration = edit("edtDuration", 10, QStringLiteral("ms"), 71, 283);
    lblDataCount = label("lblDataCount", QStringLiteral("Data count"), 13, 313, 53);
    edtDataCount = edit("edtDataCount", 10, blank, 71, 310);
    // In the panel's free space under the results, clear of every control.
    btnWatch = button("btnWatch", QStringLiteral("&Watch…"), 47, 345);
    btnWatch->setToolTip(
        QStringLiteral("Watch a sort step by step: runs, run stack, block moves, merge tree (Alt+W)"));
    // Tab keeps walking the window's own controls in their order, as it always
    // did: the button is reached by its key, Alt+W, and by the mouse.
    btnWatch->setFocusPolicy(Qt::ClickFocus);

    // The tab order is the order in which the controls were placed, not
    // their order on screen.
    QWidget* const tabOrder[] = {ListBox1,         ListBox2,         btnSort,
                                 btnGenerate,      edtGenerateCount, edtComparesCount,
                                 edtGenerateRange, edtMovesCount,    chbAscending,
                                 edtDuration,      edtDataCount};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
    ListBox1->setFocus();

    connect(btnGenerate, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnGenerateClick(btnGenerate); }); });
    connect(btnSort, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnSortClick(btnSort); }); });
    connect(btnWatch, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnWatchClick(btnWatch); }); });

    // The memory guard's cost per value is measured now, before the window
    // holds any list: an allocator that keeps freed cells would otherwise
    // hand some back and hide part of the cost.
    BytesPerListValue();

    FormCreate(this);
}

TForm2::~TForm2() { ReleaseValues(); }

void TForm2::FormCreate(QObject* /*Sender*/) {
    fLinkedList = std::make_unique<TLinkedList<TInteger>>();
}

void TForm2::ReleaseValues() {
    // The list does not own its values; the window does.
    for (auto* p = fLinkedList->First(); p; p = p->Next()) delete p->Data();
}

void TForm2::btnGenerateClick(QObject* /*Sender*/) {
    BusyCursor busy;
    try {
        Generate();
    } catch (...) {
        // Whatever stopped the command, the box shows what the list now holds.
        ShowList(*ListBox1);
        throw;
    }
    ShowList(*ListBox1);
}

void TForm2::Generate() {
    // A count or range that cannot be read, or a count that cannot fit, is
    // refused before the old list goes: the list stays as it was, and a large
    // sorted list is not walked twice for nothing.
    const int32_t count = edtGenerateCount->asInteger();
    if (count > 0) {
        (void)edtGenerateRange->asInteger();
        CheckRoomForValues(count);
    }

    ReleaseValues();
    fLinkedList->FreeAll();

    if (count <= 0) return;
    RandomGenerator& generator = Generator();
    for (int32_t i = 0; i < count; ++i) {
        // The range is read for every value, as the command is defined.
        const auto range = static_cast<uint32_t>(edtGenerateRange->asInteger());
        fLinkedList->add(new TInteger(generator.draw(range)));
    }
}

void TForm2::btnSortClick(QObject* /*Sender*/) {
    BusyCursor busy;

    // The Duration edit holds the start tick while the sort runs.
    edtDuration->setValue(GetTickCount());
    const EngineCounts counts = RunEngine(*fLinkedList, chbAscending->isChecked());
    const auto start = static_cast<uint32_t>(static_cast<uint64_t>(edtDuration->Value()));
    edtDuration->setValue(ElapsedTicks(start, GetTickCount()));

    edtDataCount->setValue(counts.dataCount);
    edtComparesCount->setValue(counts.comparisons);
    edtMovesCount->setValue(static_cast<long double>(counts.moves));

    ShowList(*ListBox2);
}

void TForm2::btnWatchClick(QObject* /*Sender*/) {
    if (!fWatch) fWatch = new TWatchWindow(this);
    fWatch->show();
    fWatch->raise();
    fWatch->activateWindow();
}

void TForm2::ShowList(TListBox& lines) {
    // Built aside and handed over at once: the box lays out and redraws once.
    QStringList text;
    text.reserve(kMaxListedLines);
    for (auto* p = fLinkedList->First(); p; p = p->Next()) {
        text.append(QString::number(p->Data()->Value()));
        if (text.size() >= kMaxListedLines) break;
    }
    lines.setItems(text);
}

}  // namespace tessik
