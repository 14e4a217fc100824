/*
 * Turns the event a replay has just passed into a tone, and a tone into 16-bit samples. ToneOf
 * picks the kind of sound by the event's kind and gets its pitches from PitchOf, which places a
 * value within the range of the whole trace. Synthesize sees only the finished Tone and needs no
 * trace or replay. Nothing is kept between calls, so the same input gives the same sound.
 */
#include "trace/Tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik {

namespace {

// A value's pitch: where it lies between the trace's smallest and largest.
double PitchOf(const Trace& trace, std::int32_t element) {
    // Scans all the values at each call. `element` must be an index into them, so the list cannot
    // be empty here.
    const auto [low, high] = std::minmax_element(trace.values.begin(), trace.values.end());
    const double v = trace.values[static_cast<std::size_t>(element)];
    // Widened to double before the subtraction, as the difference of two 32-bit values may not fit
    // in 32 bits.
    const double span = static_cast<double>(*high) - static_cast<double>(*low);
    // When all values are equal the span is 0, and 0.5 gives the middle pitch, about 622 Hz,
    // instead of a division by zero.
    const double share = span > 0 ? (v - *low) / span : 0.5;
    // With values from 0 to 30, the value 10 has the share 1/3 and sounds at 220 * 8^(1/3) = 440
    // Hz.
    return kLowHz * std::pow(kHighHz / kLowHz, share);
}

}  // namespace

std::optional<Tone> ToneOf(const TraceReplay& r) {
    if (r.Position() == 0) return std::nullopt;
    const Trace& trace = r.GetTrace();
    // The position counts the events already replayed, so the latest one lies just before it.
    const TraceEvent& e = trace.events[r.Position() - 1];
    switch (e.kind) {
        case TraceEventKind::Compare: {
            const double hz = PitchOf(trace, e.x);
            return Tone{Tone::Kind::Beep, hz, hz, 0.05};
        }
        // The run's first value's pitch and its fifth above, rung together.
        case TraceEventKind::Run: {
            const double hz = PitchOf(trace, e.run.first);
            return Tone{Tone::Kind::Chime, hz, hz * 1.5, 0.25};
        }
        // tessik::sort's runs and merges are in its array: the stretch's
        // first and last values.
        case TraceEventKind::EntryRun: {
            // Here run.first is a slot, not an element, so the element has to come from the
            // stretch.
            const double hz = PitchOf(trace, trace.StretchOf(e).front());
            return Tone{Tone::Kind::Chime, hz, hz * 1.5, 0.25};
        }
        // From the merged run's first value up to its last.
        case TraceEventKind::MergeEnd:
            // The end is at least a quarter above the start, so the sweep rises even if the last
            // value is equal or smaller, as in a descending sort: from 400 Hz it goes to 500 Hz or
            // more.
            return Tone{Tone::Kind::Sweep, PitchOf(trace, e.run.first),
                        std::max(PitchOf(trace, e.run.last), PitchOf(trace, e.run.first) * 1.25), 0.2};
        case TraceEventKind::EntryMerge: {
            const auto slots = trace.StretchOf(e);
            const double from = PitchOf(trace, slots.front());
            return Tone{Tone::Kind::Sweep, from, std::max(PitchOf(trace, slots.back()), from * 1.25), 0.2};
        }
        case TraceEventKind::Move:
        case TraceEventKind::MergeBegin:
        case TraceEventKind::Power:
        case TraceEventKind::Fill:
        case TraceEventKind::EntryPart:
        case TraceEventKind::Relink: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::int16_t> Synthesize(const Tone& tone, int sampleRate, double volume, double maxSeconds) {
    const double seconds = std::min(tone.seconds, maxSeconds);
    // Clamped at 0 before the conversion, since a negative double has no valid size_t value.
    const auto n = static_cast<std::size_t>(std::max(0.0, seconds * sampleRate));
    std::vector<std::int16_t> samples(n);
    const double amplitude = std::clamp(volume, 0.0, 1.0) * 32767.0;
    // The cap of a quarter of the samples keeps the two fades from overlapping in a very short
    // tone: 400 samples at 48000 Hz fade over 100, not 240.
    const double fade = std::min(0.005 * sampleRate, n / 4.0);  // 5 ms in and out
    const double twoPi = 2 * std::numbers::pi;
    double phase = 0, phase2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        // The smallest of full level, the rise and the fall. With a fade of 240 the first and last
        // samples get 1/240, and a divisor of at least 1 covers tones of a few samples.
        double envelope = std::min({1.0, (static_cast<double>(i) + 1) / std::max(1.0, fade),
                                    static_cast<double>(n - i) / std::max(1.0, fade)});
        double s = 0;
        switch (tone.kind) {
            case Tone::Kind::Beep:
            case Tone::Kind::Sweep: {
                // The pitch moves evenly in log from the first to the last.
                const double hz = tone.fromHz * std::pow(tone.toHz / tone.fromHz, t);
                // The phase is summed sample by sample, so a changing pitch bends the wave without
                // a jump in it.
                phase += twoPi * hz / sampleRate;
                s = std::sin(phase);
                break;
            }
            case Tone::Kind::Chime:
                phase += twoPi * tone.fromHz / sampleRate;
                phase2 += twoPi * tone.toHz / sampleRate;
                // Halved so that the two sines together stay within -1 to 1.
                s = 0.5 * (std::sin(phase) + std::sin(phase2));
                envelope *= std::exp(-4 * t);  // struck, then dying away
                break;
        }
        // The envelope and s stay within 1 in size and the amplitude within 32767, so the rounded
        // value fits in 16 bits.
        samples[i] = static_cast<std::int16_t>(std::lround(amplitude * envelope * s));
    }
    return samples;
}

}  // namespace tessik
