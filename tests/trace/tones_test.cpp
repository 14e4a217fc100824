#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "trace/Tones.h"

using namespace tessik;

namespace {

// How often the samples cross zero upwards in [from, to): a sine of f Hz
// does so f times a second.
double Hertz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int rate) {
    int ups = 0;
    for (std::size_t i = from + 1; i < to; ++i) ups += s[i - 1] < 0 && s[i] >= 0;
    return ups * static_cast<double>(rate) / static_cast<double>(to - from);
}

// 1, 3, 2 under the Tessik rule (its events are checked in trace_test).
TEST(Tones, EachComparisonRunAndMergeEndSoundsAndTheRestIsSilent) {
    TraceReplay replay(RecordTrace(std::vector<std::int32_t>{1, 3, 2}, TraceSort::Tessik, false));
    std::vector<std::optional<Tone>> heard;
    for (std::size_t k = 0; k <= replay.EventCount(); ++k) {
        replay.SeekTo(k);
        heard.push_back(ToneOf(replay));
    }
    using K = Tone::Kind;
    // Start; compare 3,1; compare 2,3; run 1 3; run 2; merge begins; compare 2,1; compare 2,3; move; merge ends.
    ASSERT_EQ(heard.size(), 10u);
    EXPECT_FALSE(heard[0]);
    EXPECT_EQ(*heard[1], (Tone{K::Beep, kHighHz, kHighHz, 0.05}));  // 3, the largest
    EXPECT_NEAR(heard[2]->fromHz, std::sqrt(kLowHz * kHighHz), 1e-9);  // 2, half way in log
    EXPECT_EQ(heard[3]->kind, K::Chime);
    EXPECT_EQ(heard[3]->fromHz, kLowHz);  // the run starts at 1
    EXPECT_EQ(heard[4]->kind, K::Chime);
    EXPECT_FALSE(heard[5]);  // merge begins
    EXPECT_FALSE(heard[8]);  // move
    EXPECT_EQ(heard[9]->kind, K::Sweep);
    EXPECT_EQ(heard[9]->fromHz, kLowHz);   // the merged run, 1 ..
    EXPECT_EQ(heard[9]->toHz, kHighHz);    // .. 3
}

// tessik::sort: its comparisons beep, its entry runs chime from their first
// value, its entry merges sweep from the merged stretch's first value to its
// last; the fill, the parts and the relinks are silent.
TEST(Tones, TessikSortsEntryRunsChimeItsEntryMergesSweepTheRestIsSilent) {
    std::vector<std::int32_t> values;
    for (int i = 0; i < 40; ++i) values.push_back(i * 17 % 40);
    TraceReplay replay(RecordTrace(values, TraceSort::Fast, false));
    const auto pitch = [](std::int32_t v) { return kLowHz * std::pow(kHighHz / kLowHz, v / 39.0); };
    std::size_t chimes = 0, sweeps = 0;
    for (std::size_t k = 1; k <= replay.EventCount(); ++k) {
        replay.SeekTo(k);
        const TraceEvent& e = replay.GetTrace().events[k - 1];
        const std::optional<Tone> tone = ToneOf(replay);
        SCOPED_TRACE(std::string(TraceEventName(e.kind)) + " at " + std::to_string(k));
        switch (e.kind) {
            case TraceEventKind::Compare: EXPECT_EQ(tone->kind, Tone::Kind::Beep); break;
            case TraceEventKind::EntryRun:
                ++chimes;
                EXPECT_EQ(tone->kind, Tone::Kind::Chime);
                EXPECT_NEAR(tone->fromHz, pitch(values[replay.GetTrace().StretchOf(e).front()]), 1e-6);
                break;
            case TraceEventKind::EntryMerge: {
                ++sweeps;
                const auto merged = replay.GetTrace().StretchOf(e);
                EXPECT_EQ(tone->kind, Tone::Kind::Sweep);
                EXPECT_NEAR(tone->fromHz, pitch(values[merged.front()]), 1e-6);
                EXPECT_NEAR(tone->toHz, std::max(pitch(values[merged.back()]), tone->fromHz * 1.25), 1e-6);
                break;
            }
            default: EXPECT_FALSE(tone);
        }
    }
    EXPECT_EQ(chimes, 3u);  // the runs told in narration_test
    EXPECT_EQ(sweeps, 1u);
}

TEST(Tones, SamplesHaveThePitchTheVolumeAndNoClick) {
    constexpr int kRate = 48000;
    const std::vector<std::int16_t> beep = Synthesize(Tone{Tone::Kind::Beep, 440, 440, 0.5}, kRate, 0.5, 1.0);
    ASSERT_EQ(beep.size(), static_cast<std::size_t>(kRate / 2));
    EXPECT_NEAR(Hertz(beep, 0, beep.size(), kRate), 440, 4);
    const auto loudest = *std::max_element(beep.begin(), beep.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    EXPECT_NEAR(std::abs(loudest), 0.5 * 32767, 200);
    EXPECT_LT(std::abs(beep.front()), 500);  // faded in and out
    EXPECT_LT(std::abs(beep.back()), 500);

    const std::vector<std::int16_t> sweep = Synthesize(Tone{Tone::Kind::Sweep, 300, 1200, 0.4}, kRate, 1, 1);
    const std::size_t q = sweep.size() / 4;
    EXPECT_LT(Hertz(sweep, 0, q, kRate), Hertz(sweep, 3 * q, 4 * q, kRate) / 2);

    // A chime dies away.
    const std::vector<std::int16_t> chime = Synthesize(Tone{Tone::Kind::Chime, 440, 660, 0.4}, kRate, 1, 1);
    const auto peak = [&](std::size_t from, std::size_t to) {
        int m = 0;
        for (std::size_t i = from; i < to; ++i) m = std::max(m, std::abs(static_cast<int>(chime[i])));
        return m;
    };
    EXPECT_GT(peak(0, chime.size() / 4), 3 * peak(3 * chime.size() / 4, chime.size()));

    // Silence at volume 0, and no longer than allowed (fast play).
    const std::vector<std::int16_t> quiet = Synthesize(Tone{}, kRate, 0, 0.01);
    EXPECT_EQ(quiet.size(), static_cast<std::size_t>(kRate / 100));
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](std::int16_t s) { return s == 0; }));
}

}  // namespace
