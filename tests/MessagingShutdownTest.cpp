// Shutting messaging down is final for the process, so it has a test program of its own.
#include "platform/Messages.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

inline constexpr struct UmTest : MessageType<WM_USER + 1> {
} UM_TEST;

class Window : public QWidget, public MessageTarget {
public:
    MsgResult handleMessage(const ReceivedMessage &) override { return 1; }
};

TEST(MessagingShutdownTest, WaitingAndLaterSendsReturnOnceTheLoopIsGone) {
    Window window;
    const WindowHandle handle = window.handle();
    // The window thread is not serving messages: the job waits in its send.
    auto waiting = std::async(std::launch::async, [&] { return SendMsg(handle, UM_TEST); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);

    ShutdownMessaging();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);

    auto later = std::async(std::launch::async, [&] {
        SendMsg(handle, UM_STATUS, "x");
        return SendMsg(handle, UM_TEST);
    });
    ASSERT_EQ(later.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(later.get(), 0);
    EXPECT_FALSE(PostMsg(handle, UM_TEST));
}

} // namespace
