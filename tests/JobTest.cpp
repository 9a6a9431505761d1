/*
 * Checks that StartJob runs a function on another thread, which reports its stack sizes from
 * inside, and that a shared record passed to the job stays alive while the job runs. Each job
 * fulfils a promise, and the test waits at most five seconds on its future.
 */
#include "platform/Job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Seen {
    std::thread::id thread;
    std::size_t requested = 0;
    std::size_t actual = 0;
    std::promise<void> done;
};

void recordJob(void *raw) {
    auto *seen = static_cast<Seen *>(raw);
    seen->thread = std::this_thread::get_id();
    seen->requested = JobRequestedStackSize();
    seen->actual = JobActualStackSize();
    // Deep enough that a stack of the requested 20000 bytes alone would overflow.
    volatile char deep[256 * 1024];
    // Writing every byte through the volatile array means the deep stack is really touched.
    std::memset(const_cast<char *>(deep), 1, sizeof deep);
    seen->done.set_value();
}

TEST(JobTest, RunsDetachedKeepingTheRequestedSizeOverASafeFloor) {
    const std::size_t sizes[] = {20000, 40000, 8u << 20};
    for (std::size_t size : sizes) {
        Seen seen;
        auto finished = seen.done.get_future();
        ASSERT_TRUE(StartJob(recordJob, size, &seen));
        ASSERT_EQ(finished.wait_for(5s), std::future_status::ready);
        EXPECT_NE(seen.thread, std::this_thread::get_id());
        EXPECT_EQ(seen.requested, size);
        // A request under kJobStackFloor runs on the floor instead; a larger one keeps its own
        // size.
        EXPECT_EQ(seen.actual, std::max(size, kJobStackFloor));
    }
    // StartJob did not start the test's own thread, so that thread reports no requested size.
    EXPECT_EQ(JobRequestedStackSize(), 0u);
}

struct Record {
    std::promise<void> go;
    std::promise<int> result;
    int value = 7;
};

void sharedJob(std::shared_ptr<Record> record) {
    record->go.get_future().wait();
    record->result.set_value(record->value); // still valid: the job holds its own reference
}

TEST(JobTest, SharedRecordOutlivesItsOwner) {
    auto record = std::make_shared<Record>();
    auto result = record->result.get_future();
    std::weak_ptr<Record> watch = record;
    ASSERT_TRUE(StartJob(sharedJob, 20000, record));
    // Taken before the reset, this stays valid because the job's copy keeps the record alive.
    auto &go = record->go;
    record.reset(); // the window is closed while its job runs
    go.set_value();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), 7);
    // The job drops its reference after it returns, so expiry is polled for up to a second.
    for (int i = 0; i < 200 && !watch.expired(); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(watch.expired());
}

} // namespace
