/*
 * Tests the shared pool of connection slots. NetGetConnection hands out the lowest free slot and
 * blocks while every slot in use is busy; NetReleaseConnection frees a slot. SetUp turns logging
 * on and opens the activity log, so the single "Job Delayed" line a waiting job writes can be
 * counted in tarvel.log. TearDown clears the scan hook and closes the log. connectionSlots is
 * global state that the next test expects to find free, so each test releases every slot it took.
 */
#include "transport/ConnectionSlots.h"

#include "platform/ActivityLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ConnectionSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Logging is switched on so a delayed wait leaves its line in tarvel.log for delayLines to
        // count.
        loggingEnabled = 1;
        OpenActivityLog();
    }
    void TearDown() override {
        // A hook left set here would fire in the next test's empty scans, so it is cleared.
        detail::onConnectionScanMissed = nullptr;
        CloseActivityLog();
        loggingEnabled = 0;
    }

    // Claims the five slots in use; they come lowest first.
    void takeAllSlots() {
        // ASSERT_EQ in a void helper only leaves the helper on failure; the calling test carries
        // on.
        for (int expected = 0; expected < 5; ++expected)
            ASSERT_EQ(NetGetConnection(), expected);
    }

    int delayLines() {
        const std::string log = ReadFile("tarvel.log");
        int count = 0;
        // Each search starts one past the previous match, so a log holding the line twice gives 2.
        for (size_t at = 0;
             (at = log.find("NetGetConnection:Job Delayed", at)) != std::string::npos; ++at)
            ++count;
        return count;
    }

    TempDir dir;
};

TEST_F(ConnectionSlotsTest, SixthJobWaitsLogsOnceAndGetsTheFirstSlotReleased) {
    takeAllSlots();
    // The sixth request runs on its own thread because it blocks until some slot is freed.
    auto sixth = std::async(std::launch::async, [] { return NetGetConnection(); });
    // No result after 300 ms shows it is waiting, and the single delay line shows the repeated
    // scans do not log again.
    EXPECT_EQ(sixth.wait_for(300ms), std::future_status::timeout); // a dozen scans
    EXPECT_EQ(delayLines(), 1);

    const auto released = std::chrono::steady_clock::now();
    // Freeing slot 3 rather than 0 shows the waiter takes whichever slot comes free, within 500 ms
    // of the release.
    NetReleaseConnection(3);
    ASSERT_EQ(sixth.wait_for(2s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - released, 500ms);
    EXPECT_EQ(sixth.get(), 3);
    EXPECT_EQ(delayLines(), 1);

    // Slot 3 now belongs to the sixth job, so releasing all five gives every slot back.
    for (int slot = 0; slot < 5; ++slot)
        NetReleaseConnection(slot);
}

// A closed window's job must not go on waiting, nor take the slot that is freed next.
TEST_F(ConnectionSlotsTest, AWaitEndsWithoutASlotOnceTheWindowCloses) {
    takeAllSlots();
    CloseFlag closed;
    auto waiting = std::async(std::launch::async, [&] { return NetGetConnection(&closed); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    closed.set();
    ASSERT_EQ(waiting.wait_for(1s), std::future_status::ready);
    // -1 means no slot was taken, and all five staying busy shows the wait claimed none on its way
    // out.
    EXPECT_EQ(waiting.get(), -1);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(connectionSlots[slot].busy.load(), 1);

    for (int slot = 0; slot < 5; ++slot)
        NetReleaseConnection(slot);
}

TEST_F(ConnectionSlotsTest, LowestSlotWinsWhenTwoAreReleasedBetweenScans) {
    takeAllSlots();
    // The hook runs after a scan finds nothing free. It unsets itself so it fires only once, then
    // frees 2 and 0 before the next scan, which must choose 0.
    detail::onConnectionScanMissed = [] {
        detail::onConnectionScanMissed = nullptr;
        NetReleaseConnection(2);
        NetReleaseConnection(0);
    };
    EXPECT_EQ(NetGetConnection(), 0);
    EXPECT_EQ(NetGetConnection(), 2);
    for (int slot = 0; slot < 5; ++slot)
        NetReleaseConnection(slot);
}

TEST_F(ConnectionSlotsTest, ManyJobsNeverShareASlotAndOnlyFiveAreUsed) {
    // Records which job holds each slot. A non-zero value returned by exchange means two jobs held
    // that slot at once.
    std::atomic<int> holder[kConnectionSlotCount] = {};
    std::atomic<bool> shared{false};
    std::atomic<int> highest{-1};
    std::vector<std::thread> jobs;
    for (int job = 1; job <= 12; ++job)
        jobs.emplace_back([&, job] {
            for (int i = 0; i < 100; ++i) {
                const int slot = NetGetConnection();
                int h = highest.load();
                // Raises highest to slot only when slot is larger; on failure
                // compare_exchange_weak reloads h, and the loop tries again.
                while (slot > h && !highest.compare_exchange_weak(h, slot)) {
                }
                if (holder[slot].exchange(job) != 0)
                    shared = true;
                // Yielding while the slot is held widens the window in which a second holder would
                // be caught.
                std::this_thread::yield();
                holder[slot] = 0;
                NetReleaseConnection(slot);
            }
        });
    for (auto &j : jobs)
        j.join();
    EXPECT_FALSE(shared);
    // Twelve jobs compete, yet only slots 0 to 4 may be handed out, whatever kConnectionSlotCount
    // is.
    EXPECT_LE(highest.load(), 4);
    for (int slot = 0; slot < kConnectionSlotCount; ++slot)
        EXPECT_EQ(connectionSlots[slot].busy.load(), 0) << slot;
}

TEST_F(ConnectionSlotsTest, ReleasingASlotWithoutSocketOnlyFreesIt) {
    const int slot = NetGetConnection();
    // A fresh slot has no socket, so the release only marks it free and returns its number; the
    // same slot then comes back first.
    EXPECT_EQ(connectionSlots[slot].socket, kNoSocket);
    EXPECT_EQ(NetReleaseConnection(slot), slot);
    EXPECT_EQ(connectionSlots[slot].busy.load(), 0);
    EXPECT_EQ(NetGetConnection(), slot);
    NetReleaseConnection(slot);
}

} // namespace
