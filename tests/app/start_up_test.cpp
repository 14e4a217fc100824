/*
 * Checks the start seed, the memory guard and the error box through their public functions. The
 * guard tests put a replaceable source in place of the system's memory reading, which is state
 * shared by the whole process, so the test that swaps it also puts it back. The error box test
 * needs a QApplication already running.
 */
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/Application.h"
#include "platform/Exception.h"
#include "engine/Integer.h"
#include "engine/LinkedListItem.h"
#include "app/MainForm.h"
#include "app/MemoryGuard.h"
#include "app/Randomize.h"

using namespace tessik;
using namespace tessik::program;

namespace {

TEST(StartUpTest, SeedIsTheCounterLow32BitsOrTheTickCount) {
    struct Case {
        bool counterRead;
        int64_t counter;
        uint32_t tick, seed;
    };
    // Narrowing keeps the counter modulo 2^32, so -1 gives 0xFFFFFFFF. In the last row the counter
    // could not be read, so its value is ignored and the tick count 7 is the seed.
    const Case cases[] = {
        {true, 0x123456789ABCDEF0, 7, 0x9ABCDEF0u},
        {true, 5, 7, 5},
        {true, -1, 7, 0xFFFFFFFFu},
        {false, 0x123456789ABCDEF0, 7, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(StartSeed(c.counterRead, c.counter, c.tick), c.seed);
}

TEST(MemoryGuardTest, BytesPerValueCoverBothObjects) {
    EXPECT_GE(BytesPerListValue(), sizeof(TLinkedListItem<TInteger>) + sizeof(TInteger));
    EXPECT_LE(BytesPerListValue(), 1024u);  // a measurement gone wrong, not a real cost
}

TEST(MemoryGuardTest, AvailableMemoryComesFromTheSystemUnlessReplaced) {
    const std::optional<uint64_t> real = AvailableMemory();
    ASSERT_TRUE(real.has_value());
    const uint64_t physical =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    EXPECT_GT(*real, 0u);
    EXPECT_LE(*real, physical);

    SetAvailableMemorySource([] { return std::optional<uint64_t>(12345); });
    EXPECT_EQ(AvailableMemory(), 12345u);
    // Past what the core's arena already holds for reuse (measuring the cost
    // of a value leaves some spare, so measure first).
    const std::size_t perValue = BytesPerListValue();
    // The division rounds down by less than one value, so at least 999 values fall outside the
    // spare. At 100 bytes each that is about 99,900 bytes against the 12345 reported.
    const auto beyondSpare = static_cast<int32_t>(ArenaSpareBytes() / perValue + 1000);
    EXPECT_THROW(CheckRoomForValues(beyondSpare), Exception);
    EXPECT_NO_THROW(CheckRoomForValues(0));
    EXPECT_NO_THROW(CheckRoomForValues(-1));
    SetAvailableMemorySource([] { return std::optional<uint64_t>(); });
    EXPECT_NO_THROW(CheckRoomForValues(beyondSpare));  // cannot tell: no refusal
    // An empty function brings the system's reading back; without this, later tests would still
    // see the source that reports nothing.
    SetAvailableMemorySource({});
    EXPECT_TRUE(AvailableMemory().has_value());
}

}  // namespace

namespace {

TEST(ErrorBoxTest, ShowsTheMessageUnderTheApplicationsName) {
    // These starting values fail the checks below if no box ever appears.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box is modal: inspect and close it from inside its own loop.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    Application::ShowError("Not enough memory");
    EXPECT_EQ(title, "Tessik sort");
    EXPECT_EQ(text, "Not enough memory");
    EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
