#pragma once

// TLS on a connection slot: the handshake over the descriptor NetOpenConnection connected,
// and what it saw of the server's certificate. Once a slot has TLS, NetSendText, NetReceive,
// NetAwaitData and NetCloseSocket go through it, so every receive routine works unchanged
// over it. Whether to trust the certificate is decided above the transport.

#include <string>

// NetStartTls's result when no TLS connection came about; NetTlsFailure says why.
constexpr int kTlsFailed = -7;

struct PeerCertificate {
    std::string sha256;              // of the DER, upper-case hex pairs joined by ':'
    std::string subject, issuer;     // one line each (RFC 2253), UTF-8, control characters escaped
    std::string notBefore, notAfter; // "2026-12-13 16:00:00 UTC"
    // Whether the system's trust store verifies the chain for the host the handshake named.
    bool systemTrusted = false;
};

// Makes the slot's connection a TLS one (1.2 or 1.3), naming `host` to the server when it is
// a name, not an address, and checking the certificate against it. 0 once the handshake is
// done, with `certificate` filled; kTlsFailed when it failed, the handshake did not finish
// within the connect time limit, or the holder's window closed meanwhile: then the slot's
// socket is closed, so nothing is ever sent in the clear on it.
int NetStartTls(int slot, const char *host, PeerCertificate &certificate);

// Why the last NetStartTls on the slot failed, in words ("wrong version number", "the window
// was closed", ...); empty after a handshake that succeeded.
std::string NetTlsFailure(int slot);
