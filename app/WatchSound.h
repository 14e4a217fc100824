#pragma once

// The watch window's sound output: plays the tones of trace/Tones.h through
// Qt Multimedia's default audio output, opened only once sound is turned on.

#include <QObject>
#include <QString>

#include <memory>
#include <span>

#include "trace/Tones.h"

class QAudioSink;
class QIODevice;

namespace tessik {

class WatchSound : public QObject {
    Q_OBJECT

public:
    explicit WatchSound(QObject* parent = nullptr);
    ~WatchSound() override;

    // Opens (or closes) the output; an error to show if there is none.
    QString setEnabled(bool on);
    bool Enabled() const { return fSink != nullptr; }
    void setVolume(double volume) { fVolume = volume; }

    // Sounds the tones together (the two sorts' at one step), each cut to
    // maxSeconds. Dropped when the output is still busy with earlier ones,
    // so that fast play never falls behind the picture.
    void Play(std::span<const Tone> tones, double maxSeconds);

private:
    static constexpr int kRate = 44100;
    QAudioSink* fSink = nullptr;
    QIODevice* fOut = nullptr;
    double fVolume = 0.5;
};

}  // namespace tessik
