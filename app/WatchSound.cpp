/*
 * Mixes the tones of one step into 16-bit mono samples and pushes them to the default audio
 * output. setEnabled opens and closes that output and leaves fSink and fOut both set or both null,
 * so Play need test only one. Until setEnabled(true) has succeeded, Play does nothing.
 */
#include "app/WatchSound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <vector>

namespace tessik {

WatchSound::WatchSound(QObject* parent) : QObject(parent) {}

WatchSound::~WatchSound() { setEnabled(false); }

QString WatchSound::setEnabled(bool on) {
    if (!on) {
        if (fSink) fSink->stop();
        delete fSink;
        fSink = nullptr;
        // The device belongs to the sink just deleted, so the pointer must go with it.
        fOut = nullptr;
        return {};
    }
    if (fSink) return {};
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return tr("There is no sound output on this computer.");
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return tr("The sound output %1 does not play 16-bit mono.").arg(device.description());
    fSink = new QAudioSink(device, format, this);
    fOut = fSink->start();  // pushed to as the steps come
    if (!fOut) {
        delete fSink;
        fSink = nullptr;
        return tr("The sound output %1 cannot be opened.").arg(device.description());
    }
    return {};
}

void WatchSound::Play(std::span<const Tone> tones, double maxSeconds) {
    if (!fOut || tones.empty()) return;
    // Summed as int, since a sum may leave the 16-bit range before the clamp below.
    std::vector<int> mixed;
    for (const Tone& t : tones) {
        // The tones share the volume: two at 0.5 are made at 0.25 each.
        const std::vector<std::int16_t> s = Synthesize(t, kRate, fVolume / static_cast<double>(tones.size()), maxSeconds);
        if (mixed.size() < s.size()) mixed.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) mixed[i] += s[i];
    }
    std::vector<std::int16_t> pcm(mixed.size());
    std::transform(mixed.begin(), mixed.end(), pcm.begin(),
                   [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); });
    const auto bytes = static_cast<qint64>(pcm.size() * sizeof(std::int16_t));
    if (fSink->bytesFree() < bytes) return;
    fOut->write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

}  // namespace tessik
