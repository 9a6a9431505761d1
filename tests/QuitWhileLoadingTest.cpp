// Quitting ends messaging for the whole process, so it has a test program of its own.
#include "jobs/MenuCache.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMenuWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Shutdown releases every job's sends, then destroys the windows with their lists while a
// job is still parsing: the records it writes must still be its own (the sanitizer build
// shows any write into freed memory).
TEST(QuitWhileLoadingTest, QuittingWhileALargeMenuIsParsedFreesNothingUnderTheJob) {
    TempDir dir;
    std::filesystem::create_directory("3");
    TestMainFrame frame;
    ScriptedPeer peer({peer::readLine(), peer::send(LargeMenu(1'000'000)), peer::close()});
    auto window = std::make_unique<TestMenuWindow>("3/");
    SetShortText(window->state->hostName, "127.0.0.1:" + std::to_string(peer.port()));
    RunningJob job([state = window->state] { PopulateClientWindow(state); });
    ASSERT_TRUE(ServeUntil([&] { return window->statusLine.starts_with("Loading data"); }, 60000));

    ShutdownMessaging();
    window.reset();
    EXPECT_TRUE(job.awaitServing(10000));
}

} // namespace
