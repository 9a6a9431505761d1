#include "platform/Messaging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace detail {

// What a WindowHandle points at. It outlives its window; `target` is cleared on the window
// thread when the window goes, and only the window thread ever calls through it.
struct Endpoint {
    std::atomic<MessageTarget *> target{nullptr};

    // The latest status text a job sent, not yet shown (`statusDirty`), and whether an
    // event or timer that will show it is already on its way (`statusQueued`).
    std::mutex statusMutex;
    int statusMessage = 0;
    std::string statusText;
    bool statusDirty = false;
    bool statusQueued = false;
    std::chrono::steady_clock::time_point statusShown;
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
    return target ? target->handleMessage(detail::MessageAccess::received(msg, p1, p2)) : 0;
}

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kStatusEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(std::shared_ptr<detail::Endpoint> endpoint, int msg, MsgParam p1, MsgParam p2,
                 std::shared_ptr<Pending> pending)
        : QEvent(kMessageEvent)
        , endpoint(std::move(endpoint))
        , msg(msg)
        , p1(p1)
        , p2(p2)
        , pending(std::move(pending)) {}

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
        : QEvent(kStatusEvent)
        , endpoint(std::move(endpoint)) {}
    std::shared_ptr<detail::Endpoint> endpoint;
};

// Status texts are shown at most this often per window. A job that reports every chunk of a
// fast transfer would otherwise wake the window thread thousands of times a second for
// texts nobody can read.
constexpr auto kStatusInterval = std::chrono::milliseconds(20);

// Shows the status text that is waiting, if any. Window thread only.
void showPendingStatus(const std::shared_ptr<detail::Endpoint> &endpoint, bool clearQueued) {
    std::string text;
    int msg = 0;
    {
        std::lock_guard lock(endpoint->statusMutex);
        if (clearQueued)
            endpoint->statusQueued = false;
        if (!endpoint->statusDirty)
            return;
        text.swap(endpoint->statusText);
        msg = endpoint->statusMessage;
        endpoint->statusDirty = false;
        endpoint->statusShown = std::chrono::steady_clock::now();
    }
    deliver(*endpoint, msg, detail::Pack(text.c_str()), 0);
}

class Dispatcher : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() == kMessageEvent) {
            auto *m = static_cast<MessageEvent *>(e);
            // Whatever status the job sent before this message is shown before it.
            showPendingStatus(m->endpoint, false);
            m->result = deliver(*m->endpoint, m->msg, m->p1, m->p2);
            return true;
        }
        if (e->type() == kStatusEvent) {
            statusArrived(static_cast<StatusEvent *>(e)->endpoint);
            return true;
        }
        return QObject::event(e);
    }

private:
    void statusArrived(const std::shared_ptr<detail::Endpoint> &endpoint) {
        std::chrono::steady_clock::time_point shown;
        {
            std::lock_guard lock(endpoint->statusMutex);
            shown = endpoint->statusShown;
        }
        const auto wait = shown + kStatusInterval - std::chrono::steady_clock::now();
        if (wait <= wait.zero()) {
            showPendingStatus(endpoint, true);
            return;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait);
        QTimer::singleShot(ms, this, [endpoint] { showPendingStatus(endpoint, true); });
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
    {
        std::lock_guard lock(h.mutex);
        if (!h.shutdown && h.dispatcher && endpoint->target.load()) {
            QCoreApplication::postEvent(h.dispatcher, event);
            return true;
        }
    }
    delete event; // outside the lock: deleting a message event releases its sender
    return false;
}

void queueStatus(const std::shared_ptr<detail::Endpoint> &endpoint, int msg, const char *text) {
    std::lock_guard lock(endpoint->statusMutex);
    endpoint->statusMessage = msg;
    endpoint->statusText.assign(text ? text : "");
    endpoint->statusDirty = true;
    if (endpoint->statusQueued)
        return;
    endpoint->statusQueued = queue(endpoint, new StatusEvent(endpoint));
}

} // namespace

bool WindowHandle::isAlive() const {
    return endpoint_ && endpoint_->target.load();
}

MessageTarget::MessageTarget()
    : endpoint_(std::make_shared<detail::Endpoint>()) {
    ensureDispatcher();
    endpoint_->target = this;
}

MessageTarget::~MessageTarget() {
    detachHandle();
}

void MessageTarget::detachHandle() {
    endpoint_->target = nullptr;
}

bool IsWindowThread() {
    Hub &h = hub();
    return h.haveWindowThread && std::this_thread::get_id() == h.windowThread;
}

MsgResult detail::SendRaw(const WindowHandle &window, int msg, MsgParam p1, MsgParam p2,
                          bool coalesced) {
    // A copy of our own: the handle the caller passes may be a shared variable that another
    // thread reassigns while this send is under way.
    const std::shared_ptr<detail::Endpoint> endpoint = MessageAccess::endpoint(window);
    if (!endpoint || !endpoint->target.load())
        return 0;
    if (IsWindowThread())
        return deliver(*endpoint, msg, p1, p2);
    if (coalesced) {
        queueStatus(endpoint, msg, Unpack<const char *>(p1));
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

bool detail::PostRaw(const WindowHandle &window, int msg, MsgParam p1, MsgParam p2) {
    const std::shared_ptr<detail::Endpoint> endpoint = MessageAccess::endpoint(window);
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
