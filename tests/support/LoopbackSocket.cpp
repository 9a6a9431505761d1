/*
 * Creates TCP sockets on loopback ports the kernel picks, and writes whole buffers to a socket.
 * BindLoopback binds to port 0, listens unless asked not to, then reads the chosen port back.
 */
#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LoopbackSocket BindLoopback(int backlog) {
    LoopbackSocket bound;
    bound.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves sin_port at 0, so bind takes any free port; getsockname later
    // overwrites the same struct with the port actually bound.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bound.socket < 0 ||
        ::bind(bound.socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        (backlog >= 0 && ::listen(bound.socket, backlog) != 0) ||
        ::getsockname(bound.socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (bound.socket >= 0)
            ::close(bound.socket);
        throw std::runtime_error("cannot bind a loopback port");
    }
    bound.port = ntohs(address.sin_port);
    return bound;
}

void SendAll(int s, const std::string &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE; on error or
        // zero the rest is dropped silently.
        const ssize_t n = ::send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}
