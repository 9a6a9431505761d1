#pragma once

// Socket operations on the connection slot a job holds: open, send, receive and close. Once
// NetStartTls has made the slot's connection a TLS one, send, receive, await and close go
// through its session, with the same results, time limits and close checks.

#include <functional>

// 0 connected; -1 the host did not resolve (also when its look-up took longer than the
// connect time limit); -2 no socket could be created; -3 the connection failed (also for a
// port outside 0..65535, a connect that did not complete within the connect time limit, and
// a holder whose window closed meanwhile, during the look-up too). On failure the slot
// holds no socket.
int NetOpenConnection(int slot, int port, const char *host);

// Sends the whole text (without its NUL); returns the bytes sent or a negative value.
int NetSendText(int slot, const char *text);

// What NetReceive gives for a wait that saw nothing for the receive time limit: a silent
// server, told apart from a connection that failed.
constexpr int kReceiveTimedOut = -2;

// Receives at most `length` bytes, exactly as one blocking receive of that size would:
// the count (> 0), 0 once the peer has closed, negative on error. The socket is read in
// larger pieces underneath; a short result still means the data ran out there. A wait
// that sees nothing for the receive time limit ends as kReceiveTimedOut; any receive once
// the holder's window has closed ends as an error (-1).
int NetReceive(int slot, char *buffer, int length);

// Waits at most `ms` for something to receive on the slot: true when bytes are waiting
// (also ones already read ahead), the peer has closed or failed, or the holder's window has
// closed, which the next NetReceive then reports; false when the time ran out.
bool NetAwaitData(int slot, int ms);

// Shuts the slot's connection down both ways and closes it. Returns 0.
int NetCloseSocket(int slot);

// The port of an item's port text: leading blanks, an optional sign, then decimal digits up
// to the first other character; empty or non-numeric text gives 0. Values beyond the int
// range are clamped, so they stay out of the port range instead of wrapping into it.
int PortFromText(const char *text);

struct addrinfo;

namespace detail {
// Test seam: stands in for the system's name look-up (getaddrinfo) when set; returns a list
// that freeaddrinfo can free, or null.
extern std::function<addrinfo *(const char *host)> lookUpName;
} // namespace detail
