#include "transport/SocketOps.h"

#include "platform/ActivityLog.h"
#include "transport/ConnectionSlots.h"
#include "transport/SocketWait.h"
#include "transport/TimeLimits.h"
#include "transport/TlsChannel.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// How much is read from the kernel at once. Callers still take 512-byte chunks; reading
// more per system call is what keeps a 50 MB transfer fast.
constexpr int kReadAhead = 64 * 1024;

struct ReceiveBuffer {
    std::unique_ptr<char[]> data;
    int begin = 0;
    int end = 0;
    // A close or error met while topping up; reported once the buffered bytes are taken.
    int deferredResult = 1;

    void reset() {
        begin = end = 0;
        deferredResult = 1;
    }
    int available() const { return end - begin; }
};

ReceiveBuffer receiveBuffers[kConnectionSlotCount];

addrinfo *lookUp(const char *host, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0)
        return nullptr;
    return result;
}

void setPort(sockaddr *address, int port) {
    if (address->sa_family == AF_INET)
        reinterpret_cast<sockaddr_in *>(address)->sin_port = htons(static_cast<uint16_t>(port));
    else if (address->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(address)->sin6_port = htons(static_cast<uint16_t>(port));
}

using Clock = SocketClock;

// A name look-up that the job has stopped waiting for, or not yet.
struct PendingLookUp {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    addrinfo *result = nullptr;
};

// Names resolve with getaddrinfo, which is safe with several jobs resolving at once but
// cannot be interrupted: a resolver that does not answer would hold the slot for as long as
// the library tries. So the look-up runs on a thread of its own, and the job waits for it
// only until the connect limit or its window's close; a result that comes after that is
// freed by the look-up's thread.
addrinfo *lookUpName(int slot, const std::string &host, Clock::time_point deadline) {
    auto pending = std::make_shared<PendingLookUp>();
    const auto seam = detail::lookUpName;
    try {
        std::thread([pending, host, seam] {
            addrinfo *result = seam ? seam(host.c_str()) : lookUp(host.c_str(), AI_ADDRCONFIG);
            std::lock_guard lock(pending->mutex);
            if (pending->abandoned && result)
                freeaddrinfo(result);
            else
                pending->result = result;
            pending->done = true;
            pending->finished.notify_one();
        }).detach();
    } catch (const std::system_error &) {
        return nullptr; // no thread to be had: as a name that did not resolve
    }
    std::unique_lock lock(pending->mutex);
    while (!pending->done) {
        if (NetSlotAbandoned(slot) || Clock::now() >= deadline) {
            pending->abandoned = true;
            return nullptr;
        }
        pending->finished.wait_for(lock, kCloseCheckInterval);
    }
    return pending->result;
}

// A numeric address (IPv4 or IPv6) is taken as it stands, without a name look-up.
addrinfo *resolve(int slot, const char *host, Clock::time_point deadline) {
    if (addrinfo *numeric = lookUp(host, AI_NUMERICHOST))
        return numeric;
    return lookUpName(slot, host, deadline);
}

// A connect that gives up at the deadline: started without blocking, then waited for.
// The socket blocks again once connected; the receive waits have their own limit.
bool connectBefore(int slot, int s, const addrinfo *a, Clock::time_point deadline) {
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
        if (errno != EINPROGRESS)
            return false;
        const WaitResult waited = WaitForSocket(slot, s, POLLOUT, deadline);
        if (waited == WaitResult::TimedOut)
            LogMessage("NetOpenConnection:No connection after %ld ms",
                       static_cast<long>(CurrentTimeLimits().connect.count()));
        int error = 0;
        socklen_t length = sizeof error;
        if (waited != WaitResult::Ready ||
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    return ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) & ~O_NONBLOCK) == 0;
}

// Tries each address in order until the deadline; 0 and the socket for the first that
// connects.
int connectAny(int slot, addrinfo *addresses, int port, Clock::time_point deadline,
               int *socketOut) {
    int result = -2;
    for (addrinfo *a = addresses; a; a = a->ai_next) {
        const int s =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0)
            continue;
        setPort(a->ai_addr, port);
        if (connectBefore(slot, s, a, deadline)) {
            *socketOut = s;
            return 0;
        }
        ::close(s);
        result = -3;
        if (Clock::now() >= deadline || NetSlotAbandoned(slot))
            break;
    }
    return result;
}

// Waits for the next bytes of a transfer (for `events`: a TLS session may need to write
// before it can read): 1 once the socket is ready, kReceiveTimedOut when nothing came within
// the receive limit, -1 when the holder's window has closed or the wait failed.
int awaitData(int slot, int s, short events = POLLIN) {
    const auto limit = CurrentTimeLimits().receive;
    const WaitResult waited = WaitForSocket(slot, s, events, Clock::now() + limit);
    if (waited == WaitResult::TimedOut) {
        LogMessage("NetReceive:Nothing received for %ld ms", static_cast<long>(limit.count()));
        return kReceiveTimedOut;
    }
    return waited == WaitResult::Ready ? 1 : -1;
}

ssize_t receiveRetrying(int s, char *buffer, size_t length, int flags) {
    ssize_t n;
    do {
        n = ::recv(s, buffer, length, flags);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Takes what the slot's connection holds now, without waiting: the count (> 0), 0 once the
// peer has closed, -1 when it failed, kNotYet with `events` set to what to wait for.
int readNow(int slot, char *into, int room, short &events) {
    const ConnectionSlot &c = connectionSlots[slot];
    if (c.tls)
        return TlsReadNow(c.tls, into, room, events);
    const ssize_t n = receiveRetrying(c.socket, into, static_cast<size_t>(room), MSG_DONTWAIT);
    if (n >= 0)
        return static_cast<int>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return -1;
    events = POLLIN;
    return kNotYet;
}

// Fills the empty read-ahead buffer with what has come: 1 when it holds bytes now, 0 or -1
// as the peer closed or the connection failed, kNotYet with `events` to wait for.
int fillNow(int slot, ReceiveBuffer &b, short &events) {
    b.begin = b.end = 0;
    const int n = readNow(slot, b.data.get(), kReadAhead, events);
    if (n <= 0)
        return n;
    b.end = n;
    return 1;
}

// With fewer bytes buffered than asked for, take what the kernel already holds, as a
// receive of that size would, without waiting for more.
void topUp(int slot, ReceiveBuffer &b) {
    if (b.deferredResult <= 0)
        return;
    // The few bytes left go to the front first: with them where they are, the room behind
    // them could be smaller than what the caller still needs, and a short chunk would say the
    // data ran out while more was waiting. Fewer bytes than the caller asked for are moved.
    if (b.begin > 0) {
        std::memmove(b.data.get(), b.data.get() + b.begin, b.available());
        b.end -= b.begin;
        b.begin = 0;
    }
    short events = 0;
    const int n = readNow(slot, b.data.get() + b.end, kReadAhead - b.end, events);
    if (n > 0)
        b.end += n;
    else if (n != kNotYet)
        b.deferredResult = n;
}

// A TLS session's socket never blocks: each write that cannot go on yet waits as a receive
// does, with its limit and the close check.
int sendOverTls(int slot, const char *text, size_t length) {
    const ConnectionSlot &c = connectionSlots[slot];
    size_t sent = 0;
    while (sent < length) {
        short events = 0;
        const int chunk = static_cast<int>(std::min<size_t>(length - sent, INT_MAX));
        const int n = TlsWriteNow(c.tls, text + sent, chunk, events);
        if (n == kNotYet) {
            if (awaitData(slot, c.socket, events) < 0)
                return -1;
            continue;
        }
        if (n < 0)
            return -1;
        sent += static_cast<size_t>(n);
    }
    return static_cast<int>(sent);
}

} // namespace

namespace detail {
std::function<addrinfo *(const char *host)> lookUpName;
} // namespace detail

int NetOpenConnection(int slot, int port, const char *host) {
    ConnectionSlot &s = connectionSlots[slot];
    TlsEndSession(s.tls); // a session is never carried over to another connection
    s.tls = nullptr;
    s.tlsFailure.clear();
    s.socket = kNoSocket;
    receiveBuffers[slot].reset();

    // The look-up and the connect share one connect limit.
    const Clock::time_point deadline = Clock::now() + CurrentTimeLimits().connect;
    addrinfo *addresses = resolve(slot, host ? host : "", deadline);
    if (!addresses)
        return NetSlotAbandoned(slot) ? -3 : -1;
    // A port beyond 16 bits must not wrap around to some other port.
    if (port < 0 || port > 65535) {
        freeaddrinfo(addresses);
        return -3;
    }
    int connected = kNoSocket;
    const int result = connectAny(slot, addresses, port, deadline, &connected);
    freeaddrinfo(addresses);
    if (result == 0)
        s.socket = connected;
    return result;
}

int NetSendText(int slot, const char *text) {
    const int s = connectionSlots[slot].socket;
    const size_t length = std::strlen(text);
    if (connectionSlots[slot].tls)
        return sendOverTls(slot, text, length);
    size_t sent = 0;
    // A server that closed early must not end the program with SIGPIPE, and a request the
    // kernel takes only in part is sent on until it is whole.
    while (sent < length) {
        const ssize_t n = ::send(s, text + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        sent += static_cast<size_t>(n);
    }
    return static_cast<int>(sent);
}

int NetReceive(int slot, char *buffer, int length) {
    const int s = connectionSlots[slot].socket;
    ReceiveBuffer &b = receiveBuffers[slot];
    if (length <= 0)
        return 0;
    // Every chunk of a transfer looks at the window first: a closed one's transfer ends.
    if (NetSlotAbandoned(slot))
        return -1;
    if (!b.data)
        b.data = std::make_unique<char[]>(kReadAhead);

    if (b.available() == 0) {
        if (b.deferredResult <= 0) {
            const int r = b.deferredResult;
            b.deferredResult = 1;
            return r;
        }
        // What has come is taken at once; only an empty socket is waited on.
        for (;;) {
            short events = POLLIN;
            const int filled = fillNow(slot, b, events);
            if (filled == 1)
                break;
            if (filled != kNotYet)
                return filled;
            if (const int waited = awaitData(slot, s, events); waited < 0)
                return waited;
        }
    }
    if (b.available() < length)
        topUp(slot, b);

    const int n = std::min(length, b.available());
    std::memcpy(buffer, b.data.get() + b.begin, n);
    b.begin += n;
    return n;
}

bool NetAwaitData(int slot, int ms) {
    ReceiveBuffer &b = receiveBuffers[slot];
    if (b.available() > 0 || b.deferredResult <= 0)
        return true;
    const ConnectionSlot &c = connectionSlots[slot];
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (!c.tls) {
        // A closed window's wait ends at once too: the next NetReceive reports it.
        return WaitForSocket(slot, c.socket, POLLIN, deadline) != WaitResult::TimedOut;
    }
    // On a TLS connection a readable socket is not yet data: the bytes may be part of a
    // record, or a record with none (a session ticket). What the session gives is read ahead.
    if (!b.data)
        b.data = std::make_unique<char[]>(kReadAhead);
    for (;;) {
        short events = POLLIN;
        const int filled = fillNow(slot, b, events);
        if (filled != kNotYet) {
            if (filled <= 0)
                b.deferredResult = filled;
            return true;
        }
        const WaitResult waited = WaitForSocket(slot, c.socket, events, deadline);
        if (waited == WaitResult::TimedOut)
            return false;
        if (waited != WaitResult::Ready)
            return true;
    }
}

int NetCloseSocket(int slot) {
    ConnectionSlot &s = connectionSlots[slot];
    // The goodbye is sent if the socket takes it at once; nothing waits for the reply.
    TlsEndSession(s.tls);
    s.tls = nullptr;
    if (s.socket != kNoSocket) {
        ::shutdown(s.socket, SHUT_RDWR);
        ::close(s.socket);
    }
    s.socket = kNoSocket;
    receiveBuffers[slot].reset();
    return 0;
}

int PortFromText(const char *text) {
    if (!text)
        return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
