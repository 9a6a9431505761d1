/*
 * Runs the TLS handshake on a connection slot and turns what the server showed into a
 * PeerCertificate. NetStartTls makes a session over the slot's socket with TlsNewSession and names
 * the peer. It then repeats SSL_do_handshake, waiting with WaitForSocket for whatever each step
 * asks, until the handshake is done or the one connect deadline passes. Every failure goes through
 * failed, which stores the reason in the slot's tlsFailure, logs it and closes the slot;
 * NetTlsFailure later reports that reason. A finished handshake ends in readCertificate, which
 * fills in the fingerprint, the names, the validity times and the system-trust result.
 */
#include "transport/TlsConnection.h"

#include "platform/ActivityLog.h"
#include "transport/ConnectionSlots.h"
#include "transport/SocketOps.h"
#include "transport/SocketWait.h"
#include "transport/TimeLimits.h"
#include "transport/TlsChannel.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

using BioPointer = std::unique_ptr<BIO, int (*)(BIO *)>;
using CertificatePointer = std::unique_ptr<X509, void (*)(X509 *)>;

// The reason is stored before NetCloseSocket so that it outlives the session, and an empty reason
// becomes a generic one. The function always returns kTlsFailed, so callers can write return
// failed(...).
int failed(int slot, std::string reason) {
    ConnectionSlot &c = connectionSlots[slot];
    c.tlsFailure = reason.empty() ? std::string("the handshake failed") : std::move(reason);
    LogMessage("NetStartTls:%s", c.tlsFailure.c_str());
    NetCloseSocket(slot); // frees the session too
    return kTlsFailed;
}

// The buffer is sized for in6_addr, so it fits either family; only a complete textual IPv4 or IPv6
// address counts as one.
bool isAddress(const char *host) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

// A name goes to the server (SNI), which may serve several; an address never does. Either
// is what the certificate is checked against.
void namePeer(SSL *session, const char *host) {
    if (!host || !*host)
        return;
    if (isAddress(host)) {
        // An address is only checked against the certificate's IP entries; no SNI is sent for it.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), host);
        return;
    }
    SSL_set_tlsext_host_name(session, host);
    // The host set here is what the library checks the certificate's names against, so a mismatch
    // shows up in the verify result.
    SSL_set1_host(session, host);
}

std::string limitText(std::chrono::milliseconds limit) {
    char text[48];
    const long long ms = limit.count();
    // Worked examples: 1000 gives "1 second", 30000 gives "30 seconds", and 1500 gives "1.5
    // seconds" through %g.
    if (ms == 1000)
        return "1 second";
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%lld seconds", ms / 1000);
    else
        std::snprintf(text, sizeof text, "%g seconds", static_cast<double>(ms) / 1000.0);
    return text;
}

// Why a handshake step failed, read before anything else touches the error queue.
std::string stepFailure(SSL *session, int result, int error) {
    // SSL_get_error is read before TlsQueuedError empties the queue that it consults. The order is
    // the library's queued reason first, then the saved errno of a failed system call, and
    // otherwise a peer that closed.
    const int kind = SSL_get_error(session, result);
    std::string queued = TlsQueuedError();
    if (!queued.empty())
        return queued;
    if (kind == SSL_ERROR_SYSCALL && error != 0)
        return std::strerror(error);
    return "the server closed the connection";
}

std::string nameText(const X509_NAME *name) {
    BioPointer bio(BIO_new(BIO_s_mem()), &BIO_free);
    // The RFC 2253 flags without ASN1_STRFLGS_ESC_MSB let UTF-8 bytes through instead of escaping
    // them. BioPointer frees the memory BIO on every path.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

std::string timeText(const ASN1_TIME *time) {
    std::tm when{};
    if (!time || ASN1_TIME_to_tm(time, &when) != 1)
        return {};
    char text[32];
    // strftime gives 0 when the text does not fit, and then the result is empty.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &when) ? text : "";
}

std::string fingerprint(const X509 *certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    // Each digest byte becomes two upper-case hex digits, joined by ':'; for example, bytes 0x0A
    // 0xFF give "0A:FF", and SHA-256 yields 32 such pairs.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0)
            text += ':';
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xF];
    }
    return text;
}

bool readCertificate(SSL *session, PeerCertificate &out) {
    // The get1 call takes a reference, which CertificatePointer releases.
    const CertificatePointer certificate(SSL_get1_peer_certificate(session), &X509_free);
    if (!certificate)
        return false;
    out.sha256 = fingerprint(certificate.get());
    out.subject = nameText(X509_get_subject_name(certificate.get()));
    out.issuer = nameText(X509_get_issuer_name(certificate.get()));
    out.notBefore = timeText(X509_get0_notBefore(certificate.get()));
    out.notAfter = timeText(X509_get0_notAfter(certificate.get()));
    // The verify mode is SSL_VERIFY_NONE, so the handshake finished whatever the result. X509_V_OK
    // means that both the chain and the host check passed.
    out.systemTrusted = SSL_get_verify_result(session) == X509_V_OK;
    // A certificate whose digest failed counts as none shown.
    return !out.sha256.empty();
}

} // namespace

int NetStartTls(int slot, const char *host, PeerCertificate &certificate) {
    ConnectionSlot &c = connectionSlots[slot];
    // Both outputs are reset first, so a failure leaves an empty certificate and only this call's
    // reason.
    certificate = {};
    c.tlsFailure.clear();
    if (c.socket == kNoSocket)
        return failed(slot, "there is no connection");
    // When the slot already has TLS, its certificate is read again and no second handshake runs.
    if (c.tls)
        return readCertificate(c.tls, certificate) ? 0 : failed(slot, "no certificate was shown");
    std::string failure;
    c.tls = TlsNewSession(c.socket, failure);
    if (!c.tls)
        return failed(slot, failure);
    namePeer(c.tls, host);

    // The whole handshake has the connect limit: it is the rest of connecting.
    const auto limit = CurrentTimeLimits().connect;
    // The deadline is fixed once, so every wait of the handshake draws on the same limit.
    const auto deadline = SocketClock::now() + limit;
    for (;;) {
        ERR_clear_error();
        // errno is zeroed so that a leftover value is not taken as this step's cause. It is saved
        // right after the call because later library calls may change it.
        errno = 0;
        const int r = SSL_do_handshake(c.tls);
        const int error = errno;
        if (r == 1)
            break;
        const short events = TlsWaitEvents(c.tls, r);
        // An event mask of 0 means the step failed rather than asking to wait.
        if (events == 0)
            return failed(slot, stepFailure(c.tls, r, error));
        switch (WaitForSocket(slot, c.socket, events, deadline)) {
        case WaitResult::Ready:
            break;
        case WaitResult::Abandoned:
            return failed(slot, "the window was closed");
        case WaitResult::TimedOut:
            return failed(slot, "the handshake did not finish within " + limitText(limit));
        case WaitResult::Failed:
            return failed(slot, std::strerror(errno));
        }
    }
    if (!readCertificate(c.tls, certificate)) {
        // The certificate is reset because readCertificate may have filled part of it before
        // failing.
        certificate = {};
        return failed(slot, "the server showed no certificate");
    }
    return 0;
}

// This is empty after a success because NetStartTls clears it at the start.
std::string NetTlsFailure(int slot) {
    return connectionSlots[slot].tlsFailure;
}
