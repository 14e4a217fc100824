#pragma once

// The watch view's sound, computed from a replay's events alone (so that it
// is tested without a sound card): each comparison a short tone whose pitch
// is the value compared, a chime when a run is found, a rising sweep when a
// merge ends. Played through the window's audio output as 16-bit mono PCM.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "trace/Replay.h"

namespace tessik {

struct Tone {
    enum class Kind { Beep, Chime, Sweep };
    Kind kind = Kind::Beep;
    double fromHz = 440;  // the pitch at the start and at the end (a sweep's differ)
    double toHz = 440;
    double seconds = 0.05;
    friend bool operator==(const Tone&, const Tone&) = default;
};

// The pitches run over three octaves, from kLowHz for the smallest value of
// the trace to kLowHz * 8 for the largest, evenly in log (as the ear hears).
inline constexpr double kLowHz = 220;
inline constexpr double kHighHz = 1760;

// The tone of the event that brought the replay where it stands, or none
// (moves, merge beginnings and powers are silent, and so is the start).
std::optional<Tone> ToneOf(const TraceReplay& replay);

// The tone as samples at the rate, at most `volume` (0 to 1) of full scale,
// faded in and out so that it does not click; no longer than maxSeconds.
std::vector<std::int16_t> Synthesize(const Tone& tone, int sampleRate, double volume, double maxSeconds);

}  // namespace tessik
