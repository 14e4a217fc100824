#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "shapes/Shapes.h"
#include "trace/Trace.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace tessik {

class WatchPicture;
class WatchSound;

// The timeline: the step of each sort (the first's knob above the line, the
// second's below), with a tick at every merge of each; dragged or clicked, it
// moves both to that step.
class WatchTimeline : public QWidget {
    Q_OBJECT

public:
    explicit WatchTimeline(QWidget* parent = nullptr);
    void setMarks(std::vector<std::size_t> first, std::vector<std::size_t> second, std::size_t length);
    void setPositions(std::size_t first, std::optional<std::size_t> second);
    QSize sizeHint() const override { return {400, 30}; }

signals:
    void moved(std::size_t position);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    std::size_t PositionAt(double x) const;
    std::vector<std::size_t> fFirst, fSecond;
    std::size_t fLength = 0;
    std::size_t fFirstAt = 0;
    std::optional<std::size_t> fSecondAt;
};

// What the window's controls choose: the input and the sorts. The window
// keeps one of these and draws its controls from it; the controls write to it
// as they change.
struct WatchSettings {
    Shape shape = Shape::Random;
    int count = 64;
    std::uint32_t seed = 1;
    TraceSort first = TraceSort::Tessik;
    std::optional<TraceSort> second;  // a sort shown beside the first
    bool descending = false;
    // The learner's own values in place of the shape's, and a phrase that
    // says where they came from ("typed in", a file's name, ...).
    std::optional<std::vector<std::int32_t>> values;
    std::string source;
    // What the pictures' titles call those values ("your values" if empty),
    // and the shape and seed they were made with, where known (an opened
    // trace's): the greyed shape boxes show these, or nothing.
    std::string heading;
    std::optional<Shape> ownShape;
    std::optional<std::uint32_t> ownSeed;
    friend bool operator==(const WatchSettings&, const WatchSettings&) = default;
};

// Watch the sort: one or two sorts of the same input, step by step.
class WatchWindow : public QWidget {
    Q_OBJECT

public:
    // What one step forward or back goes to, in each sort on its own.
    enum class StepUnit { Event, Comparison, Move, Merge, Run };

    explicit WatchWindow(QWidget* parent = nullptr);
    ~WatchWindow() override;

    // The controls (public for tests, as the main window's are).
    QComboBox* cmbSort;
    QComboBox* cmbSecondSort;  // "none" or a sort to show beside the first
    QComboBox* cmbShape;
    QSpinBox* spnCount;
    QSpinBox* spnSeed;
    QCheckBox* chbDescending;
    QPushButton* btnPlay;
    QPushButton* btnBack;
    QPushButton* btnForward;
    QComboBox* cmbStep;
    QCheckBox* chbSameStep;  // both sorts at one step, or each at its own
    WatchTimeline* Timeline;
    QSlider* sldSpeed;
    QLabel* lblSpeed;
    QPushButton* btnExport;
    QCheckBox* chbSound;   // off at the start
    QSlider* sldVolume;    // 0 to 100
    QPushButton* btnInput;  // the learner's own values, traces opened and saved
    QMenu* mnuInput;
    QLabel* lblInput;       // where the values came from, when not from a shape
    WatchPicture* PictureA;
    WatchPicture* PictureB;
    QLabel* lblNarrationA;  // what the event just made means, one sentence a sort
    QLabel* lblNarrationB;
    QLabel* lblLegend;      // what each mark of the pictures means
    QPushButton* btnLegend;

    // Sets the input and sorts and records both traces again.
    void Watch(Shape shape, int n, std::uint32_t seed, TraceSort first, std::optional<TraceSort> second,
               bool descending);
    void Watch(const WatchSettings& settings);
    const WatchSettings& Settings() const { return fSettings; }

    // Each sort has its own step. Position() is the step of the one behind
    // among those not yet done (Length() once both are): what the timeline
    // has still to show.
    std::size_t Position() const;
    std::size_t Length() const { return fLength; }
    // Both sorts to the step (each at most to its end).
    void SeekTo(std::size_t position);
    void Step(int direction, StepUnit unit);
    void setPlaying(bool playing);
    bool Playing() const;

    // The most values watched; more are cut to this many, and the window says so.
    static constexpr std::size_t kMaxValues = 1000;

    // The learner's own input. Each returns an error to show, or an empty
    // text once the window shows the input; an error leaves the window as
    // it was.
    QString WatchValues(std::vector<std::int32_t> values, const QString& source);
    QString WatchText(const QString& text, const QString& source);
    QString OpenValues(const QString& path);
    // A trace as `tessik trace` writes it: shown as recorded (the first
    // sort's side); its values are the input of the second sort.
    QString OpenTrace(const QString& path);
    QString SaveTrace(const QString& path) const;
    // The main window's list, read on demand: its first `limit` values and,
    // in `total`, how many it holds.
    using ListSource = std::function<std::vector<std::int32_t>(std::size_t limit, std::size_t& total)>;
    void setListSource(ListSource source);
    QString TakeListSource();

    // Writes the pictures of both sorts as they now stand: SVG for a name
    // ending in .svg, PNG (at twice the screen's scale) otherwise.
    bool ExportPicture(const QString& path) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowSettings();
    void Rebuild();
    void Tick();
    WatchSettings fSettings;
    void ShowNarration();
    void Sound();
    WatchSound* fSound;
    void BuildInputMenu();
    void Complain(const QString& error);
    static void OwnValues(WatchSettings& s, std::optional<std::vector<std::int32_t>> values, std::string source);
    ListSource fListSource;
    std::optional<Trace> fOpened;  // the trace opened, shown while the choices match it
    QWidget* fPictures;
    QTimer* fTimer;
    std::vector<WatchPicture*> Shown() const;
    void Moved();
    std::size_t fLength = 0;
    double fCarry = 0;  // part of an event the playback owes
};

}  // namespace tessik
