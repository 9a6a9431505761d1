#pragma once

// Private window messages between the window thread and job threads.
//
// A send runs the receiver's handler on the window thread and returns after it, like a
// synchronous window message; a post queues it and returns at once. Jobs keep a
// WindowHandle, never a pointer to the window: once the window is gone (or the program is
// shutting down) every send to the handle returns 0 at once. The messages themselves and
// their parameters are listed in platform/Messages.h.

#include <cstdint>
#include <memory>

using MsgParam = std::intptr_t;
using MsgResult = std::intptr_t;

namespace detail {
struct Endpoint;
}

class WindowHandle {
public:
    WindowHandle() = default;

    // False for a default handle and once the window has been destroyed.
    bool isAlive() const;
    explicit operator bool() const { return endpoint_ != nullptr; }
    friend bool operator==(const WindowHandle &, const WindowHandle &) = default;

private:
    friend class MessageTarget;
    friend MsgResult SendMsg(const WindowHandle &, int, MsgParam, MsgParam);
    friend bool PostMsg(const WindowHandle &, int, MsgParam, MsgParam);
    explicit WindowHandle(std::shared_ptr<detail::Endpoint> endpoint)
        : endpoint_(std::move(endpoint)) {}
    std::shared_ptr<detail::Endpoint> endpoint_;
};

// Base of every window that receives private messages. Construct and destroy it on the
// window thread only.
class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget &) = delete;
    MessageTarget &operator=(const MessageTarget &) = delete;

    WindowHandle handle() const { return WindowHandle(endpoint_); }
    virtual MsgResult handleMessage(int msg, MsgParam p1, MsgParam p2) = 0;

protected:
    // A derived destructor may detach first so that nothing reaches a half-destroyed window.
    void detachHandle();

private:
    std::shared_ptr<detail::Endpoint> endpoint_;
};

MsgResult SendMsg(const WindowHandle &window, int msg, MsgParam p1 = 0, MsgParam p2 = 0);
bool PostMsg(const WindowHandle &window, int msg, MsgParam p1 = 0, MsgParam p2 = 0);

// True on the thread that runs the window system's message loop.
bool IsWindowThread();

// From here on every send and post returns at once and waiting senders are released. Runs
// by itself when the application object is destroyed; start-up calls it when the message
// loop ends so that jobs still running never wait on a loop that is gone.
void ShutdownMessaging();
