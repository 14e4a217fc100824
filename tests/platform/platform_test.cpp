#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormatSettingsGuard.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/ErrorBoundary.h"
#include "platform/FormatSettings.h"

namespace tessik {
namespace {

uint64_t ClockMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int64_t ClockNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TEST(Platform, TickCountIsTheLow32BitsOfTheMillisecondsSinceBoot) {
    // Boot time includes suspended time; the value is not truncated to a
    // signed type, so the caller's unsigned subtraction spans the wrap.
    const uint64_t before = ClockMs(CLOCK_BOOTTIME);
    const uint32_t tick = GetTickCount();
    const uint64_t after = ClockMs(CLOCK_BOOTTIME);
    EXPECT_LE(static_cast<uint32_t>(tick - static_cast<uint32_t>(before)),
              static_cast<uint32_t>(after - before));
}

TEST(Platform, ElapsedTicksSurviveTheWrap) {
    EXPECT_EQ(ElapsedTicks(1000, 1250), 250u);
    EXPECT_EQ(ElapsedTicks(0xFFFFFFF0u, 0x10u), 0x20u);
    EXPECT_EQ(ElapsedTicks(42, 42), 0u);
}

TEST(Platform, PerformanceCounterCountsNanosecondsOfTheMonotonicClock) {
    const int64_t before = ClockNs(CLOCK_MONOTONIC);
    int64_t count = 0;
    ASSERT_TRUE(QueryPerformanceCounter(count));
    const int64_t after = ClockNs(CLOCK_MONOTONIC);
    EXPECT_GE(count, before);
    EXPECT_LE(count, after);
}

TEST(Platform, BeepGoesThroughTheReplaceableHandler) {
    std::vector<unsigned> first, second;
    const BeepHandler original = SetBeepHandler([&first](unsigned t) { first.push_back(t); });
    MessageBeep(MB_OK);
    MessageBeep(0x30);
    const BeepHandler previous = SetBeepHandler([&second](unsigned t) { second.push_back(t); });
    MessageBeep(MB_OK);
    EXPECT_EQ(first, (std::vector<unsigned>{MB_OK, 0x30}));
    EXPECT_EQ(second, std::vector<unsigned>{MB_OK});

    // The handler handed back is the one replaced; an empty one restores the
    // default, which without an application object sounds nothing.
    ASSERT_TRUE(previous);
    previous(7);
    EXPECT_EQ(first.back(), 7u);
    SetBeepHandler(BeepHandler{});
    MessageBeep(MB_OK);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(second.size(), 1u);
    SetBeepHandler(original);
}

TEST(Platform, RunHandlerReportsOrThrowsOn) {
    auto fail = [] { RunHandler([] { throw std::runtime_error("boom"); }); };
    // Without a reporter the error goes on to the caller.
    EXPECT_THROW(fail(), std::runtime_error);

    // With one, the reporter sees the error's message, and nothing escapes.
    std::string seen;
    const ErrorReporter previous = SetErrorReporter([&seen](const std::string& m) { seen = m; });
    EXPECT_NO_THROW(fail());
    EXPECT_EQ(seen, "boom");
    RunHandler([] { throw 42; });
    EXPECT_EQ(seen, "Unknown error");
    // A failed allocation is told in words, not as "std::bad_alloc".
    RunHandler([] { throw std::bad_alloc(); });
    EXPECT_EQ(seen, kOutOfMemoryMessage);
    EXPECT_EQ(seen.rfind("Not enough memory", 0), 0u);
    SetErrorReporter(previous);
}

TEST(FormatSettings, LocaleSymbolsWithFallbacks) {
    const struct {
        std::u16string decimal, group;
        char16_t expectedDecimal, expectedThousand;
    } cases[] = {
        {u".", u",", u'.', u','},
        {u",", u".", u',', u'.'},
        {u",", u"\u00A0", u',', u'\u00A0'},  // French and others: no-break space
        {u",", u"\u202F", u',', u'\u202F'},  // narrow no-break space
        {u"\u066B", u"\u066C", u'\u066B', u'\u066C'},
        {u"", u"", u'.', u','},                          // missing
        {u".,", u"\u00A0\u00A0", u'.', u','},            // longer than one code unit
        {u"\U0001D7CE", u"\U0001D7CF", u'.', u','},      // a surrogate pair is two
        {u",", u"", u',', u','},  // each symbol falls back on its own
    };
    for (const auto& c : cases) {
        const TFormatSettings s = FormatSettingsFromSymbols(c.decimal, c.group);
        EXPECT_EQ(s.DecimalSeparator, c.expectedDecimal);
        EXPECT_EQ(s.ThousandSeparator, c.expectedThousand);
    }
}

TEST(FormatSettings, LoadingTakesTheUsersLocale) {
    // Qt reads the user's locale from the environment when it first needs it;
    // no other test here touches QLocale. French: a comma and U+202F.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    testing::FormatSettingsGuard restore;
    LoadFormatSettingsFromLocale();
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
    EXPECT_EQ(FormatSettings().ThousandSeparator, u'\u202F');
}

}  // namespace
}  // namespace tessik
