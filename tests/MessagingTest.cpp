/*
 * Exercises the messaging layer between job threads and window threads. Each test runs its jobs on
 * std::async threads while the test thread, which creates the windows and so is their window
 * thread, serves events through serveUntil. The tests cover blocking sends, direct sends and
 * queued posts, windows that are destroyed before or during a send, status texts that are
 * coalesced and kept in order, and how each kind of parameter is packed. Concepts and
 * static_asserts at the end check at compile time which argument and handler types each message
 * accepts.
 */
#include "platform/Messages.h"

#include "platform/Job.h"
#include "tests/support/StatusWindow.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Returns twice its parameter.
constexpr struct UmTest : MessageType<WM_USER + 50, long> {
} UM_TEST;

// A real widget that takes private messages, as the program's windows do.
class TestWindow : public QWidget, public MessageTarget {
public:
    // The thread is recorded before dispatch so a test can compare it with its own thread;
    // UM_STATUS's handler returns nothing while UM_TEST's answers twice its value.
    MsgResult handleMessage(const ReceivedMessage &message) override {
        handlerThread = std::this_thread::get_id();
        const MsgResult result = DispatchMessage(message,
                                                 OnMessage(UM_STATUS,
                                                           [this](const char *text) {
                                                               texts.push_back(text);
                                                               order.push_back(text);
                                                           }),
                                                 OnMessage(UM_TEST, [this](long value) {
                                                     order.push_back("msg");
                                                     return value * 2;
                                                 }));
        // Set only after the handler has run, so a sender that reads it once its send returns
        // proves it waited for the handler.
        handled = true;
        return result;
    }
    std::thread::id handlerThread;
    // Atomic because the job thread reads it while the window thread writes it; the vectors below
    // are touched only on the window thread and read after serving ends.
    std::atomic<bool> handled{false};
    std::vector<std::string> texts;
    std::vector<std::string> order;
};

// Serves the window thread until `done` is ready.
template <class T>
T serveUntil(std::future<T> &done) {
    // Polls without blocking and processes events for at most 5 ms per pass, so the sender's
    // messages get served while the job runs.
    while (done.wait_for(0ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more pass after the job finished, so messages it left queued are handled before the
    // caller reads the window's state.
    ServeMessagesFor();
    return done.get();
}

// A job's send blocks until the test thread serves it: 21 comes back as 42, and the handler ran on
// the test thread.
TEST(MessagingTest, SendFromAJobRunsTheHandlerOnTheWindowThreadAndWaitsForIt) {
    TestWindow window;
    const WindowHandle handle = window.handle();
    auto done = std::async(std::launch::async, [&] {
        const MsgResult result = SendMsg(handle, UM_TEST, 21);
        return std::make_pair(result, window.handled.load());
    });
    const auto [result, handledBeforeReturn] = serveUntil(done);
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(handledBeforeReturn);
    EXPECT_EQ(window.handlerThread, std::this_thread::get_id());
}

TEST(MessagingTest, SendOnTheWindowThreadCallsStraightThroughPostQueues) {
    TestWindow window;
    // On the window thread itself no serving is needed: the handler runs inside SendMsg, so 5
    // comes back as 10 at once.
    EXPECT_EQ(SendMsg(window.handle(), UM_TEST, 5), 10);
    window.handled = false;
    // A post only queues: it returns true, and the handler waits for the next event processing.
    EXPECT_TRUE(PostMsg(window.handle(), UM_TEST, 1));
    EXPECT_FALSE(window.handled);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.handled);
}

TEST(MessagingTest, SendToAWindowThatIsGoneReturnsAtOnce) {
    auto window = std::make_unique<TestWindow>();
    const WindowHandle handle = window->handle();
    EXPECT_TRUE(handle.isAlive());
    // Destroying the widget is what turns the handle dead.
    window.reset();
    EXPECT_FALSE(handle.isAlive());
    // Nobody serves the window thread here: a send that waited would never return.
    auto done = std::async(std::launch::async, [&] { return SendMsg(handle, UM_TEST, 1); });
    ASSERT_EQ(done.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(done.get(), 0);
    // A default-constructed handle gives 0 too, and runs no handler.
    EXPECT_EQ(SendMsg(WindowHandle{}, UM_TEST, 1), 0);
    EXPECT_FALSE(PostMsg(handle, UM_TEST, 1));
}

// The send is queued while nobody serves it; destroying the window then lets serving hand the
// sender 0 instead of a handler result.
TEST(MessagingTest, WindowDestroyedWhileASendWaitsReleasesTheSender) {
    auto window = std::make_unique<TestWindow>();
    const WindowHandle handle = window->handle();
    auto done = std::async(std::launch::async, [&] { return SendMsg(handle, UM_TEST, 1); });
    EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout); // queued, not yet served
    window.reset();
    EXPECT_EQ(serveUntil(done), 0);
}

TEST(MessagingTest, StatusTextsAreCopiedCoalescedAndKeepTheirOrder) {
    TestWindow window;
    const WindowHandle handle = window.handle();
    auto done = std::async(std::launch::async, [&] {
        char buffer[64];
        // Five thousand status texts in one buffer that is overwritten after every send; if the
        // text were not copied, "reused" would show up in the window.
        for (int i = 1; i <= 5000; ++i) {
            std::snprintf(buffer, sizeof buffer, "%d bytes transferred ", i);
            SendMsg(handle, UM_STATUS, buffer);
            std::strcpy(buffer, "reused"); // the text was copied before the send returned
        }
        SendMsg(handle, UM_TEST, 1);
        SendMsg(handle, UM_STATUS, "last");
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
    // Taking text by value keeps the c_str pointer valid for the whole job.
    const auto report = [](WindowHandle h, std::string text) {
        for (int i = 0; i < 200; ++i)
            SendMsg(h, UM_STATUS, text.c_str());
        return SendMsg(h, UM_TEST, 1);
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

// One message per kind of parameter, for the round trips below.
struct Counter {
    // Changed by UM_POINTER's handler through the pointer that is sent.
    int value = 0;
};
constexpr struct UmText : MessageType<WM_USER + 51, const char *, bool> {
} UM_TEXT;
// The first type is what SendMsg gives back; a dead window gives nullptr instead.
constexpr struct UmPointer : MessageReturning<Counter *, WM_USER + 52, Counter *, int> {
} UM_POINTER;
constexpr struct UmPairs : MessageType<WM_USER + 53, ParamPair, ParamPair> {
} UM_PAIRS;

class KindsWindow : public MessageTarget {
public:
    // KindsWindow is not a widget, yet it takes messages through MessageTarget alone.
    MsgResult handleMessage(const ReceivedMessage &message) override {
        return DispatchMessage(message,
                               OnMessage(UM_TEXT,
                                         [this](const char *text, bool flag) {
                                             // Copied into a std::string, so the sender may reuse
                                             // its text once the send returns.
                                             this->text = text;
                                             this->flag = flag;
                                         }),
                               OnMessage(UM_POINTER,
                                         [](Counter *counter, int add) {
                                             counter->value += add;
                                             return counter;
                                         }),
                               OnMessage(UM_PAIRS, [this](ParamPair first, ParamPair second) {
                                   pairs = {first, second};
                                   // For the pairs below: 65535 + 40000 = 105535, more than
                                   // sixteen bits, so the result is not limited to one half.
                                   return first.low + second.high;
                               }));
    }
    std::string text;
    bool flag = false;
    std::vector<ParamPair> pairs;
};

TEST(MessagingTest, EachKindOfParameterArrivesAsItsSenderPackedIt) {
    KindsWindow window;
    const WindowHandle handle = window.handle();
    Counter counter{5};
    auto done = std::async(std::launch::async, [&] {
        std::string text = "a text";
        SendMsg(handle, UM_TEXT, text.c_str(), true);
        text = "reused"; // the handler copied it before the send returned
        Counter *back = SendMsg(handle, UM_POINTER, &counter, 37);
        // Each half is at its limit: 65535 is the largest sixteen-bit value and 40000 does not fit
        // a signed sixteen-bit value.
        const MsgResult sum = SendMsg(handle, UM_PAIRS, ParamPair{65535, 7}, ParamPair{0, 40000});
        return std::make_pair(back, sum);
    });
    const auto [back, sum] = serveUntil(done);
    EXPECT_EQ(window.text, "a text");
    EXPECT_TRUE(window.flag);
    EXPECT_EQ(back, &counter);
    // 5 + 37 = 42, and the same pointer came back.
    EXPECT_EQ(counter.value, 42);
    EXPECT_EQ(window.pairs, (std::vector<ParamPair>{{65535, 7}, {0, 40000}}));
    EXPECT_EQ(sum, 65535 + 40000);
    TestWindow numbers;
    // A negative long keeps its sign both ways: -21 answers -42.
    EXPECT_EQ(SendMsg(numbers.handle(), UM_TEST, -21), -42);

    // Each half keeps sixteen bits: what does not fit is cut, never spilled into the other.
    SendMsg(handle, UM_PAIRS, ParamPair{0x12345, -1}, ParamPair{});
    // 0x12345 keeps its low sixteen bits, 0x2345, and -1 reads back as 0xFFFF.
    EXPECT_EQ(window.pairs, (std::vector<ParamPair>{{0x2345, 0xFFFF}, {0, 0}}));
}

// With the window gone no handler runs: the pointer result is nullptr and the counter keeps 0.
TEST(MessagingTest, AWindowThatIsGoneGivesBackAnEmptyResult) {
    auto window = std::make_unique<KindsWindow>();
    const WindowHandle handle = window->handle();
    window.reset();
    Counter counter;
    auto done =
        std::async(std::launch::async, [&] { return SendMsg(handle, UM_POINTER, &counter, 1); });
    ASSERT_EQ(done.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(done.get(), nullptr);
    EXPECT_EQ(counter.value, 0);
}

// A send, a post and a handler compile only with the types the message names. (A real
// compiler run on a wrong send is a test of its own: wrong_message_type_*.)
template <class M, class... A>
concept Sends = requires(const WindowHandle &window, M message, A &&...args) {
    // True only when this call is well-formed for the given argument types.
    SendMsg(window, message, std::forward<A>(args)...);
};
template <class M, class... A>
concept Posts = requires(const WindowHandle &window, M message, A &&...args) {
    PostMsg(window, message, std::forward<A>(args)...);
};
template <class M, class F>
concept Handles = requires(M message, F handler) {
    OnMessage(message, handler);
};

struct Derived : Counter {};
// Used as an array argument that decays to const char *, and as &buffer, a pointer to an array
// that no handler may return.
char buffer[8];

static_assert(Sends<UmText, const char *, bool>);
// An array and nullptr are accepted where a text is named, but a std::string is not.
static_assert(Sends<UmText, char (&)[8], bool>);
static_assert(Sends<UmText, std::nullptr_t, bool>);
static_assert(!Sends<UmText, std::string, bool>);
static_assert(!Sends<UmText, const char *, int>); // a number is not a flag
static_assert(!Sends<UmText, const char *>);      // both parameters, always
static_assert(!Sends<UmText, const char *, bool, int>);
static_assert(Sends<UmPointer, Counter *, int>);
// A derived pointer converts to Counter *, and short widens to int without loss.
static_assert(Sends<UmPointer, Derived *, short>);
static_assert(!Sends<UmPointer, const Counter *, int>); // the handler may change it
static_assert(!Sends<UmPointer, void *, int>);
static_assert(!Sends<UmPointer, MsgParam, int>);
static_assert(!Sends<UmPointer, Counter *, long>); // would not fit
static_assert(!Sends<UmPointer, Counter *, double>);
static_assert(Sends<UmPairs, ParamPair, ParamPair>);
static_assert(!Sends<UmPairs, int, ParamPair>);
static_assert(Sends<UmTest, int>);
// Only long itself, or a type that fits it, is accepted: unsigned long is rejected.
static_assert(!Sends<UmTest, unsigned long>);
static_assert(!Sends<UmTest, const char *>);
static_assert(!Sends<UmTest>);

static_assert(Posts<UmTest, long>);
static_assert(Posts<UmPairs, ParamPair, ParamPair>);
// Numbers and pairs may be posted, since they need nothing from the sender once the post returns.
static_assert(!Posts<UmText, const char *, bool>); // its text could be gone when handled

// A handler must return something that converts to Counter *: the same pointer or nullptr passes,
// an array pointer or a number does not.
static_assert(Handles<UmPointer, decltype([](Counter *c, int) { return c; })>);
static_assert(Handles<UmPointer, decltype([](Counter *, int) { return nullptr; })>);
static_assert(!Handles<UmPointer, decltype([](Counter *, int) { return &buffer; })>);
static_assert(!Handles<UmPointer, decltype([](Counter *, int) { return 1; })>);
// A parameter taken by const reference or as a const pointer is accepted as long as its type
// matches.
static_assert(Handles<UmPairs, decltype([](ParamPair, const ParamPair &) { return 1; })>);
static_assert(Handles<UmText, decltype([](const char *const, bool) {})>);
static_assert(!Handles<UmText, decltype([](const std::string &, bool) {})>);
static_assert(!Handles<UmText, decltype([](const char *) {})>);
// Handler parameters must match the message's types: a wider number, a const Counter *, raw
// MsgParam values or a generic lambda are all rejected.
static_assert(!Handles<UmPointer, decltype([](Counter *, long) {})>);
static_assert(!Handles<UmPointer, decltype([](const Counter *, int) {})>);
static_assert(!Handles<UmPairs, decltype([](MsgParam, MsgParam) {})>);
static_assert(!Handles<UmPairs, decltype([](auto, auto) {})>);

} // namespace
