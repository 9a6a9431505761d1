#pragma once

// The TLS side of a slot's connection, below the socket operations: a session of the
// process-wide TLS client context over the slot's non-blocking descriptor. Reads and writes
// never wait; the socket operations wait with WaitForSocket between them, so a TLS transfer
// keeps the time limits and close checks of a plain one.

#include <string>

struct ssl_st;

// A new client session over `socket` (made non-blocking). Null, with the library's reason in
// `failure`, when the context or the session cannot be made.
ssl_st *TlsNewSession(int socket, std::string &failure);

// Reads what has come, without waiting: the count (> 0); 0 once the peer has closed (its
// close_notify, or a plain end of the connection); -1 when the connection failed; kNotYet
// with `events` set to what to poll for before trying again.
int TlsReadNow(ssl_st *tls, char *into, int room, short &events);

// Writes as much as the connection takes now: the count (> 0), -1, or kNotYet as above.
int TlsWriteNow(ssl_st *tls, const char *from, int length, short &events);

// For a handshake step that could not go on yet, what to poll for (POLLIN or POLLOUT);
// 0 when the session failed instead.
short TlsWaitEvents(ssl_st *tls, int result);

// Says goodbye (close_notify) if the session was established, without waiting for the
// reply, and frees it. The descriptor stays open.
void TlsEndSession(ssl_st *tls);

// The first error the library queued on this thread, in words (the queue is emptied).
std::string TlsQueuedError();
