#include "platform/Messages.h"

#include "platform/Job.h"
#include "tests/support/StatusWindow.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int UM_TEST = WM_USER + 50;

// A real widget that takes private messages, as the program's windows do.
class TestWindow : public QWidget, public MessageTarget {
public:
    MsgResult handleMessage(int msg, MsgParam p1, MsgParam) override {
        handlerThread = std::this_thread::get_id();
        if (msg == UM_STATUS)
            texts.push_back(reinterpret_cast<const char *>(p1));
        order.push_back(msg == UM_STATUS ? texts.back() : "msg");
        handled = true;
        return p1 * 2;
    }
    std::thread::id handlerThread;
    std::atomic<bool> handled{false};
    std::vector<std::string> texts;
    std::vector<std::string> order;
};

// Serves the window thread until `done` is ready.
template <class T>
T serveUntil(std::future<T> &done) {
    while (done.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ServeMessagesFor();
    return done.get();
}

TEST(MessagingTest, SendFromAJobRunsTheHandlerOnTheWindowThreadAndWaitsForIt) {
    TestWindow window;
    const WindowHandle handle = window.handle();
    auto done = std::async(std::launch::async, [&] {
        const MsgResult result = SendMsg(handle, UM_TEST, 21, 0);
        return std::make_pair(result, window.handled.load());
    });
    const auto [result, handledBeforeReturn] = serveUntil(done);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(handledBeforeReturn);
    EXPECT_EQ(window.handlerThread, std::this_thread::get_id());
}

TEST(MessagingTest, SendOnTheWindowThreadCallsStraightThroughPostQueues) {
    TestWindow window;
    EXPECT_EQ(SendMsg(window.handle(), UM_TEST, 5, 0), 10);
    window.handled = false;
    EXPECT_TRUE(PostMsg(window.handle(), UM_TEST, 1, 0));
    EXPECT_FALSE(window.handled);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.handled);
}

TEST(MessagingTest, SendToAWindowThatIsGoneReturnsAtOnce) {
    auto window = std::make_unique<TestWindow>();
    const WindowHandle handle = window->handle();
    EXPECT_TRUE(handle.isAlive());
    window.reset();
    EXPECT_FALSE(handle.isAlive());
    // Nobody serves the window thread here: a send that waited would never return.
    auto done = std::async(std::launch::async, [&] { return SendMsg(handle, UM_TEST, 1, 0); });
    ASSERT_EQ(done.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(done.get(), 0);
    EXPECT_EQ(SendMsg(WindowHandle{}, UM_TEST, 1, 0), 0);
    EXPECT_FALSE(PostMsg(handle, UM_TEST, 1, 0));
}

TEST(MessagingTest, WindowDestroyedWhileASendWaitsReleasesTheSender) {
    auto window = std::make_unique<TestWindow>();
    const WindowHandle handle = window->handle();
    auto done = std::async(std::launch::async, [&] { return SendMsg(handle, UM_TEST, 1, 0); });
    EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout); // queued, not yet served
    window.reset();
    EXPECT_EQ(serveUntil(done), 0);
}

TEST(MessagingTest, StatusTextsAreCopiedCoalescedAndKeepTheirOrder) {
    TestWindow window;
    const WindowHandle handle = window.handle();
    auto done = std::async(std::launch::async, [&] {
        char buffer[64];
        for (int i = 1; i <= 5000; ++i) {
            std::snprintf(buffer, sizeof buffer, "%d bytes transferred ", i);
            SendMsg(handle, UM_STATUS, reinterpret_cast<MsgParam>(buffer), 0);
            std::strcpy(buffer, "reused"); // the text was copied before the send returned
        }
        SendMsg(handle, UM_TEST, 1, 0);
        SendMsg(handle, UM_STATUS, reinterpret_cast<MsgParam>("last"), 0);
        return 0;
    });
    serveUntil(done);
    ASSERT_GE(window.texts.size(), 2u);
    EXPECT_LT(window.texts.size(), 5001u); // a burst does not cost one round trip per text
    EXPECT_EQ(window.texts[window.texts.size() - 2], "5000 bytes transferred ");
    EXPECT_EQ(window.texts.back(), "last");
    // The status sent before the message is shown before it, though it was held back.
    const std::vector<std::string> tail(window.order.end() - 3, window.order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"5000 bytes transferred ", "msg", "last"}));
    for (const auto &t : window.texts)
        EXPECT_NE(t, "reused");
}

TEST(MessagingTest, EachJobsStatusReachesOnlyItsOwnWindow) {
    TestWindow first, second;
    const auto report = [](WindowHandle h, std::string text) {
        for (int i = 0; i < 200; ++i)
            SendMsg(h, UM_STATUS, reinterpret_cast<MsgParam>(text.c_str()), 0);
        return SendMsg(h, UM_TEST, 1, 0);
    };
    auto a = std::async(std::launch::async, report, first.handle(), "first");
    auto b = std::async(std::launch::async, report, second.handle(), "second");
    serveUntil(a);
    serveUntil(b);
    ASSERT_FALSE(first.texts.empty());
    ASSERT_FALSE(second.texts.empty());
    for (const auto &t : first.texts)
        EXPECT_EQ(t, "first");
    for (const auto &t : second.texts)
        EXPECT_EQ(t, "second");
}

} // namespace
