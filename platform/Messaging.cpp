#include "platform/Messaging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace detail {

// What a WindowHandle points at. It outlives its window; `target` is cleared on the window
// thread when the window goes, and only the window thread ever calls through it.
struct Endpoint {
    std::atomic<MessageTarget *> target{nullptr};

    std::mutex statusMutex;
    std::string statusText;
    bool statusQueued = false;
};

} // namespace detail

namespace {

struct Pending {
    MsgResult result = 0;
    bool done = false;
};

// Process-wide state. Never destroyed: detached jobs may still call in while the process
// exits, after static destructors have run.
struct Hub {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool shutdown = false;
    QObject *dispatcher = nullptr;
    std::atomic<bool> haveWindowThread{false};
    std::thread::id windowThread;
};

Hub &hub() {
    static Hub *instance = new Hub;
    return *instance;
}

void complete(Pending &pending, MsgResult result) {
    std::lock_guard lock(hub().mutex);
    pending.result = result;
    pending.done = true;
    hub().doneChanged.notify_all();
}

MsgResult deliver(detail::Endpoint &endpoint, int msg, MsgParam p1, MsgParam p2) {
    MessageTarget *target = endpoint.target.load();
    return target ? target->handleMessage(msg, p1, p2) : 0;
}

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kStatusEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(std::shared_ptr<detail::Endpoint> endpoint, int msg, MsgParam p1, MsgParam p2,
                 std::shared_ptr<Pending> pending)
        : QEvent(kMessageEvent), endpoint(std::move(endpoint)), msg(msg), p1(p1), p2(p2),
          pending(std::move(pending)) {}

    // Also runs when the event is discarded unhandled (receiver gone, shutdown): the
    // sender must never be left waiting.
    ~MessageEvent() override {
        if (pending)
            complete(*pending, result);
    }

    std::shared_ptr<detail::Endpoint> endpoint;
    int msg;
    MsgParam p1;
    MsgParam p2;
    std::shared_ptr<Pending> pending;
    MsgResult result = 0;
};

class StatusEvent : public QEvent {
public:
    explicit StatusEvent(std::shared_ptr<detail::Endpoint> endpoint)
        : QEvent(kStatusEvent), endpoint(std::move(endpoint)) {}
    std::shared_ptr<detail::Endpoint> endpoint;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() == kMessageEvent) {
            auto *m = static_cast<MessageEvent *>(e);
            m->result = deliver(*m->endpoint, m->msg, m->p1, m->p2);
            return true;
        }
        if (e->type() == kStatusEvent) {
            deliverStatus(*static_cast<StatusEvent *>(e)->endpoint);
            return true;
        }
        return QObject::event(e);
    }

private:
    static void deliverStatus(detail::Endpoint &endpoint) {
        std::string text;
        {
            std::lock_guard lock(endpoint.statusMutex);
            text.swap(endpoint.statusText);
            endpoint.statusQueued = false;
        }
        deliver(endpoint, UM_STATUS, reinterpret_cast<MsgParam>(text.c_str()), 0);
    }
};

// Called on the window thread whenever a window is created: the first one brings up the
// dispatcher that carries messages from other threads onto this thread.
void ensureDispatcher() {
    Hub &h = hub();
    if (!QCoreApplication::instance())
        return;
    std::lock_guard lock(h.mutex);
    if (h.dispatcher || h.shutdown)
        return;
    h.dispatcher = new Dispatcher;
    h.windowThread = std::this_thread::get_id();
    h.haveWindowThread = true;
    qAddPostRoutine(ShutdownMessaging);
}

bool queue(const std::shared_ptr<detail::Endpoint> &endpoint, QEvent *event) {
    Hub &h = hub();
    std::lock_guard lock(h.mutex);
    if (h.shutdown || !h.dispatcher || !endpoint->target.load()) {
        delete event;
        return false;
    }
    QCoreApplication::postEvent(h.dispatcher, event);
    return true;
}

void queueStatus(const std::shared_ptr<detail::Endpoint> &endpoint, const char *text) {
    std::lock_guard lock(endpoint->statusMutex);
    endpoint->statusText.assign(text ? text : "");
    if (endpoint->statusQueued)
        return;
    endpoint->statusQueued = queue(endpoint, new StatusEvent(endpoint));
}

} // namespace

bool WindowHandle::isAlive() const { return endpoint_ && endpoint_->target.load(); }

MessageTarget::MessageTarget() : endpoint_(std::make_shared<detail::Endpoint>()) {
    ensureDispatcher();
    endpoint_->target = this;
}

MessageTarget::~MessageTarget() { detachHandle(); }

void MessageTarget::detachHandle() { endpoint_->target = nullptr; }

bool IsWindowThread() {
    Hub &h = hub();
    return h.haveWindowThread && std::this_thread::get_id() == h.windowThread;
}

MsgResult SendMsg(const WindowHandle &window, int msg, MsgParam p1, MsgParam p2) {
    const auto &endpoint = window.endpoint_;
    if (!endpoint || !endpoint->target.load())
        return 0;
    if (IsWindowThread())
        return deliver(*endpoint, msg, p1, p2);
    if (msg == UM_STATUS) {
        queueStatus(endpoint, reinterpret_cast<const char *>(p1));
        return 0;
    }
    auto pending = std::make_shared<Pending>();
    if (!queue(endpoint, new MessageEvent(endpoint, msg, p1, p2, pending)))
        return 0;
    Hub &h = hub();
    std::unique_lock lock(h.mutex);
    h.doneChanged.wait(lock, [&] { return pending->done || h.shutdown; });
    return pending->done ? pending->result : 0;
}

bool PostMsg(const WindowHandle &window, int msg, MsgParam p1, MsgParam p2) {
    const auto &endpoint = window.endpoint_;
    if (!endpoint)
        return false;
    return queue(endpoint, new MessageEvent(endpoint, msg, p1, p2, nullptr));
}

void ShutdownMessaging() {
    Hub &h = hub();
    QObject *dispatcher = nullptr;
    {
        std::lock_guard lock(h.mutex);
        if (h.shutdown)
            return;
        h.shutdown = true;
        dispatcher = h.dispatcher;
        h.dispatcher = nullptr;
        h.doneChanged.notify_all();
    }
    // Deleting it discards the events still queued for it; their senders are already free.
    if (dispatcher && IsWindowThread())
        delete dispatcher;
}
