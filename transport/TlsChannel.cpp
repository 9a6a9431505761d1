#include "transport/TlsChannel.h"

#include "transport/SocketWait.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace {

// The descriptor a session's BIO reads and writes.
int socketOf(BIO *bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

// The library's own socket BIO writes with write(), and a server that has gone would end the
// program with SIGPIPE; this one sends with MSG_NOSIGNAL, as the plain sends do.
int bioWrite(BIO *bio, const char *data, std::size_t length, std::size_t *written) {
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do {
        n = ::send(socketOf(bio), data, length, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) {
        *written = static_cast<std::size_t>(n);
        return 1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        BIO_set_retry_write(bio);
    return 0;
}

int bioRead(BIO *bio, char *data, std::size_t length, std::size_t *read) {
    BIO_clear_retry_flags(bio);
    ssize_t n;
    do {
        n = ::recv(socketOf(bio), data, length, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        *read = static_cast<std::size_t>(n);
        return 1;
    }
    if (n == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF); // the library asks with BIO_eof whether it ended
    else if (errno == EAGAIN || errno == EWOULDBLOCK)
        BIO_set_retry_read(bio);
    return 0;
}

long bioControl(BIO *bio, int command, long, void *) {
    switch (command) {
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

// Made once for the process: every session shares the context and the BIO method.
struct Shared {
    SSL_CTX *context = nullptr;
    BIO_METHOD *method = nullptr;
    std::string failure;
};

void makeShared(Shared &s) {
    s.method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "slot socket");
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (!s.method || !context || !BIO_meth_set_write_ex(s.method, bioWrite) ||
        !BIO_meth_set_read_ex(s.method, bioRead) || !BIO_meth_set_ctrl(s.method, bioControl) ||
        !SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) ||
        !SSL_CTX_set_max_proto_version(context, TLS1_3_VERSION)) {
        s.failure = TlsQueuedError();
        SSL_CTX_free(context);
        return;
    }
    // Without a store, nothing is taken silently: every certificate goes to the person.
    SSL_CTX_set_default_verify_paths(context);
    // Most servers show a certificate of their own making: the handshake goes on whatever
    // the verification says, and the decision is taken above from what it saw.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    // Many servers end a reply by closing without a close_notify: that is the end of the
    // reply, as on a plain connection, not an error.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    ERR_clear_error();
    s.context = context;
}

const Shared &shared() {
    static Shared s;
    static std::once_flag once;
    std::call_once(once, [] { makeShared(s); });
    return s;
}

} // namespace

std::string TlsQueuedError() {
    const unsigned long error = ERR_get_error(); // the first one queued
    ERR_clear_error();
    if (error == 0)
        return {};
    if (const char *reason = ERR_reason_error_string(error))
        return reason;
    char text[256];
    ERR_error_string_n(error, text, sizeof text);
    return text;
}

ssl_st *TlsNewSession(int socket, std::string &failure) {
    const Shared &s = shared();
    if (!s.context) {
        failure = s.failure;
        return nullptr;
    }
    ERR_clear_error();
    if (::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK) != 0) {
        failure = "the connection cannot be made non-blocking";
        return nullptr;
    }
    SSL *session = SSL_new(s.context);
    BIO *bio = session ? BIO_new(s.method) : nullptr;
    if (!bio) {
        SSL_free(session);
        failure = TlsQueuedError();
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void *>(static_cast<std::intptr_t>(socket)));
    BIO_set_init(bio, 1);
    SSL_set_bio(session, bio, bio);
    SSL_set_connect_state(session);
    return session;
}

short TlsWaitEvents(ssl_st *tls, int result) {
    switch (SSL_get_error(tls, result)) {
    case SSL_ERROR_WANT_READ:
        return POLLIN;
    case SSL_ERROR_WANT_WRITE:
        return POLLOUT;
    default:
        return 0;
    }
}

int TlsReadNow(ssl_st *tls, char *into, int room, short &events) {
    ERR_clear_error();
    std::size_t n = 0;
    const int r = SSL_read_ex(tls, into, static_cast<std::size_t>(room), &n);
    if (r == 1)
        return static_cast<int>(n);
    if (SSL_get_error(tls, r) == SSL_ERROR_ZERO_RETURN)
        return 0;
    events = TlsWaitEvents(tls, r);
    ERR_clear_error();
    return events != 0 ? kNotYet : -1;
}

int TlsWriteNow(ssl_st *tls, const char *from, int length, short &events) {
    ERR_clear_error();
    std::size_t n = 0;
    const int r = SSL_write_ex(tls, from, static_cast<std::size_t>(length), &n);
    if (r == 1)
        return static_cast<int>(n);
    events = TlsWaitEvents(tls, r);
    ERR_clear_error();
    return events != 0 ? kNotYet : -1;
}

void TlsEndSession(ssl_st *tls) {
    if (!tls)
        return;
    // After a failed handshake or a fatal error the session is "in init", and the library
    // must not be asked for a shutdown.
    if (SSL_is_init_finished(tls) && (SSL_get_shutdown(tls) & SSL_SENT_SHUTDOWN) == 0) {
        ERR_clear_error();
        SSL_shutdown(tls);
    }
    ERR_clear_error();
    SSL_free(tls);
}
