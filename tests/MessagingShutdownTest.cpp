// Shutting messaging down is final for the process, so it has a test program of its own.
#include "platform/Messages.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

class Window : public QWidget, public MessageTarget {
public:
    MsgResult handleMessage(int, MsgParam, MsgParam) override { return 1; }
};

TEST(MessagingShutdownTest, WaitingAndLaterSendsReturnOnceTheLoopIsGone) {
    Window window;
    const WindowHandle handle = window.handle();
    // The window thread is not serving messages: the job waits in its send.
    auto waiting = std::async(std::launch::async, [&] { return SendMsg(handle, WM_USER + 1); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);

    ShutdownMessaging();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);

    auto later = std::async(std::launch::async, [&] {
        SendMsg(handle, UM_STATUS, reinterpret_cast<MsgParam>("x"));
        return SendMsg(handle, WM_USER + 1);
    });
    ASSERT_EQ(later.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(later.get(), 0);
    EXPECT_FALSE(PostMsg(handle, WM_USER + 1));
}

} // namespace
