#pragma once

#include <QListView>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "engine/Integer.h"
#include "engine/LinkedList.h"
#include "numeric_edit/ZelExtEdit.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QSplitterHandle;
class QStringListModel;

namespace tessik {

// A list box of text lines. Its lines are handed over in one batch, so a
// listing lays out and redraws once.
class TListBox : public QListView {
    Q_OBJECT

public:
    explicit TListBox(QWidget* parent = nullptr);

    QStringList Items() const;
    void setItems(const QStringList& lines);
    int Count() const;

    static constexpr int kItemHeight = 13;

private:
    QStringListModel* fModel;
};

// The program's window: generates a list of pseudo-random integers, sorts it
// with the Tessik sort and shows what the sort measured.
class TWatchWindow;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    TListBox* ListBox1;
    QSplitterHandle* Splitter1;
    TListBox* ListBox2;
    QFrame* Panel1;
    QPushButton* btnSort;
    QPushButton* btnGenerate;
    TZelExtEdit* edtGenerateCount;
    TZelExtEdit* edtComparesCount;
    QSplitterHandle* Splitter2;
    TZelExtEdit* edtGenerateRange;
    QLabel* lblGenerateCount;
    QLabel* lbaGenerateRange;
    QLabel* lblCompares;
    QLabel* lblMoves;
    TZelExtEdit* edtMovesCount;
    QCheckBox* chbAscending;
    QLabel* lblDuration;
    TZelExtEdit* edtDuration;
    QLabel* lblDataCount;
    TZelExtEdit* edtDataCount;
    // Opens the watch window; added below Data count, outside the Tab cycle
    // (Alt+W).
    QPushButton* btnWatch;

    // The splitter that holds ListBox1 | Panel1 | ListBox2; its handles are
    // Splitter1 and Splitter2.
    QSplitter* Splitters() const { return fSplitter; }

    // The list of the run (read-only view for tests and benchmarks).
    const program::TLinkedList<program::TInteger>& List() const { return *fLinkedList; }

    // Lines a listing shows at most.
    static constexpr int kMaxListedLines = 10001;

    // Event handlers. The sender is not used.
    void FormCreate(QObject* Sender);
    void btnGenerateClick(QObject* Sender);
    void btnSortClick(QObject* Sender);
    void btnWatchClick(QObject* Sender);

    // The watch window, once opened (it stays, hidden, when closed).
    TWatchWindow* Watch() const { return fWatch; }

private:
    friend struct Form2Access;  // benchmarks time a listing alone

    void Generate();  // the command's work; btnGenerateClick lists the result
    void ShowList(TListBox& lines);
    void ReleaseValues();

    QSplitter* fSplitter;
    std::unique_ptr<program::TLinkedList<program::TInteger>> fLinkedList;
    TWatchWindow* fWatch = nullptr;
};

// The window's font: Tahoma 8 pt where installed, the system's sans-serif
// otherwise.
QFont WindowFont();

}  // namespace tessik
