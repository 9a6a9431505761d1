/*
 * Implements the scripted loopback server and two ports that misbehave on purpose. ScriptedPeer
 * binds a listener, and a background thread accepts one client and plays the steps in order,
 * recording lines and held bytes that finish() returns after joining. UnansweredPort fills its
 * accept queue with connects it never accepts, and RefusingPort binds without listening.
 */
#include "tests/support/ScriptedPeer.h"

#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Reads one byte at a time so nothing past the CRLF is consumed; end of stream or an error returns
// whatever was read, possibly without a line end.
std::string readLineFrom(int s) {
    std::string line;
    char c;
    while (::recv(s, &c, 1, 0) == 1) {
        line += c;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            break;
    }
    return line;
}

// Appends what the client sends until a poll wait of ms passes with no data or recv reports close
// or error; the timeout is per poll, so a client that keeps sending extends it.
void awaitClose(int s, int ms, std::string &held) {
    pollfd p{s, POLLIN, 0};
    char buffer[256];
    ssize_t n;
    while (::poll(&p, 1, ms) > 0 && (n = ::recv(s, buffer, sizeof buffer, 0)) > 0)
        held.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

ScriptedPeer::ScriptedPeer(std::vector<PeerStep> script)
    : script_(std::move(script)) {
    // The thread starts last, so run() sees listener_ and script_ already set.
    const LoopbackSocket bound = BindLoopback(4);
    listener_ = bound.socket;
    port_ = bound.port;
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // Wakes an accept that no client came for.
    ::shutdown(listener_, SHUT_RDWR);
    finish();
    ::close(listener_);
}

std::vector<PeerStep> ScriptedPeer::chunks(const std::vector<std::string> &pieces, int pauseMs) {
    std::vector<PeerStep> script{peer::readLine()};
    for (const auto &piece : pieces) {
        script.push_back(peer::send(piece));
        script.push_back(peer::pause(pauseMs));
    }
    script.push_back(peer::close());
    return script;
}

std::vector<std::string> ScriptedPeer::finish() {
    if (thread_.joinable())
        thread_.join();
    return lines_;
}

void ScriptedPeer::run() {
    // Accepts exactly one client; if the destructor shuts the listener down first, accept fails
    // and the script is skipped, leaving finished_ false.
    const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0)
        return;
    // TCP_NODELAY sends each Send step at once, so pauses separate the chunks the client receives.
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool closed = false;
    for (const auto &step : script_) {
        switch (step.kind) {
        case PeerStep::ReadLine:
            lines_.push_back(readLineFrom(s));
            ++linesRead_;
            break;
        case PeerStep::Send:
            SendAll(s, step.bytes);
            break;
        case PeerStep::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
            break;
        case PeerStep::AwaitClientClose:
            awaitClose(s, step.milliseconds, held_);
            break;
        case PeerStep::Reset: {
            // Linger on with a zero timeout makes close send a reset instead of a normal close.
            const linger hard{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(s);
            closed = true;
            break;
        }
        case PeerStep::Close:
            ::close(s);
            closed = true;
            break;
        }
        if (closed)
            break;
    }
    if (!closed)
        ::close(s);
    // Set last, so a true finished() means the connection is already closed.
    finished_ = true;
}

UnansweredPort::UnansweredPort() {
    const LoopbackSocket bound = BindLoopback(0);
    listener_ = bound.socket;
    port_ = bound.port;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    // Connections that are never accepted fill the queue; the first connect that does not
    // complete shows that it is full.
    for (int i = 0; i < 16; ++i) {
        // Nonblocking, so connect returns at once and poll decides within 300 ms whether it
        // completed; every socket is kept open to hold its queue slot.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        fillers_.push_back(s);
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        pollfd p{s, POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0)
            return;
    }
    // Sixteen connects that all completed mean the queue never filled.
    throw std::runtime_error("the accept queue does not fill");
}

UnansweredPort::~UnansweredPort() {
    for (const int s : fillers_)
        ::close(s);
    ::close(listener_);
}

RefusingPort::RefusingPort() {
    // Backlog -1 skips listen, so connects to this port are refused.
    const LoopbackSocket bound = BindLoopback(-1);
    socket_ = bound.socket;
    port_ = bound.port;
}

RefusingPort::~RefusingPort() {
    ::close(socket_);
}
