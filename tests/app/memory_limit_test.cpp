// The memory guards and the error box under a real address-space limit
// (setrlimit RLIMIT_AS, as `ulimit -v` sets it). Linux overcommits, so such a
// limit is how a process meets failing allocations in practice.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/MainForm.h"
#include "app/MemoryGuard.h"
#include "platform/ErrorBoundary.h"
#include "platform/Exception.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace tessik;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int32_t kTooMany = 50000000;  // gigabytes of values

// The sanitizers reserve terabytes of address space up front and take no
// limit on it: these tests need the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

uint64_t MappedNow() {
    std::ifstream in("/proc/self/statm");
    uint64_t pages = 0;
    in >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Limits the address space to what is mapped now plus `headroom` while it
// lives; the soft limit goes back to what it was (raising a soft limit up to
// the hard one needs no privilege).
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(uint64_t headroom) {
        getrlimit(RLIMIT_AS, &fPrevious);
        struct rlimit tight = fPrevious;
        tight.rlim_cur = MappedNow() + headroom;
        fSet = setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &fPrevious); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool Set() const { return fSet; }

private:
    struct rlimit fPrevious {};
    bool fSet = false;
};

class MemoryLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) GTEST_SKIP() << "no address-space limit under the sanitizers";
        // Qt paints with a pool of threads, one per core it may run on, each
        // started when first needed. Under the limit, once the values have
        // used it up, such a thread cannot be started, and Qt then waits for
        // it for ever. On one core the pool needs no second thread.
        sched_getaffinity(0, sizeof fCores, &fCores);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    void TearDown() override {
        SetAvailableMemorySource({});
        sched_setaffinity(0, sizeof fCores, &fCores);
    }

private:
    cpu_set_t fCores{};
};

TEST_F(MemoryLimitTest, TheLimitIsWhatIsAvailableWhenItIsLess) {
    const bool limitedBefore = AddressSpaceLeft().has_value();
    {
        AddressSpaceLimit limit(256 * kMiB);
        ASSERT_TRUE(limit.Set());
        const std::optional<uint64_t> left = AddressSpaceLeft();
        ASSERT_TRUE(left.has_value());
        EXPECT_GT(*left, 200 * kMiB);
        EXPECT_LE(*left, 256 * kMiB);
        EXPECT_EQ(AvailableMemory(), left);

        try {
            CheckRoomForValues(kTooMany);
            FAIL() << "a count that cannot fit under the limit was let through";
        } catch (const Exception& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Not enough memory to generate 50000000 values: about ", 0), 0u)
                << text;
            EXPECT_NE(text.find(" MB left under the process's address-space limit (ulimit -v)"),
                      std::string::npos)
                << text;
        }
        EXPECT_NO_THROW(CheckRoomForValues(1000));
    }
    EXPECT_EQ(AddressSpaceLeft().has_value(), limitedBefore);
}

// The window under a limit: the guard refuses what cannot fit, and what
// fails all the same (the guard blinded here) reaches the error box in words,
// on the program's own Application and box, not as "std::bad_alloc".
TEST_F(MemoryLimitTest, TheWindowSaysNotEnoughMemoryInItsBox) {
    auto form = std::make_unique<TForm2>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QStringList boxes;
    // The box is modal: read and close it from inside its own loop.
    auto closeNextBox = [&] {
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
    };
    auto generate = [&](int32_t count) {
        form->edtGenerateCount->setValue(count);
        QTest::mouseClick(form->btnGenerate, Qt::LeftButton);
    };

    generate(100);
    const QStringList previous = form->ListBox1->Items();
    {
        AddressSpaceLimit limit(256 * kMiB);
        ASSERT_TRUE(limit.Set());
        closeNextBox();
        generate(kTooMany);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith("Not enough memory to generate 50000000 values: about "))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].endsWith(" MB left under the process's address-space limit (ulimit -v)"))
            << boxes[0].toStdString();
        EXPECT_EQ(form->ListBox1->Items(), previous);  // refused before the old list went

        SetAvailableMemorySource([] { return std::optional<uint64_t>(UINT64_MAX); });
        closeNextBox();
        generate(kTooMany);
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1], QString::fromUtf8(kOutOfMemoryMessage));
    }
    SetAvailableMemorySource({});

    // The window works on.
    generate(10);
    EXPECT_EQ(form->ListBox1->Count(), 10);
    EXPECT_EQ(boxes.size(), 2);
}

}  // namespace
