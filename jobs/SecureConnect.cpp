/*
 * Opens a job's server connection and, when TLS is asked for, decides whether the peer certificate
 * may carry the request. A certificate the system trusts passes. So does one matching the stored
 * fingerprint or one trusted earlier this run. Anything else is put to the window with
 * UM_TRUSTCERTIFICATE, and the answer is read as soon as SendMsg returns. Trust for the run lives
 * in a mutex-guarded map shared by all job threads.
 */
#include "jobs/SecureConnect.h"

#include "gopher/ServerName.h"
#include "gopher/TrustStore.h"
#include "platform/Messages.h"
#include "transport/SocketOps.h"

#include <map>
#include <mutex>

namespace {

// The certificates trusted "this time": for the rest of the run, so that every fetch from
// that server does not ask again.
std::mutex sessionMutex;
// Maps the "host:port" key to the fingerprint trusted for this run; a later answer for the same
// server replaces the earlier one.
std::map<std::string, std::string, std::less<>> sessionTrust;

bool trustedThisRun(const std::string &server, const std::string &fingerprint) {
    const std::lock_guard lock(sessionMutex);
    const auto kept = sessionTrust.find(server);
    // Only an exact fingerprint match counts, so a server whose certificate changed since it was
    // trusted this run is asked again.
    return kept != sessionTrust.end() && kept->second == fingerprint;
}

void trustThisRun(const std::string &server, const std::string &fingerprint) {
    const std::lock_guard lock(sessionMutex);
    sessionTrust[server] = fingerprint;
}

std::string tlsFailure(std::string_view host, std::string_view port, const std::string &reason) {
    return ServerStatusText("TLS connection to %s failed: ", host, port) + reason;
}

// Whether the person lets the connection go on with this certificate; asks through the
// window when nobody has vouched for it.
bool trusted(const TrustQuestion &seen, const WindowHandle &window, std::string &reason) {
    if (seen.certificate.systemTrusted)
        return true;
    const std::string &fingerprint = seen.certificate.sha256;
    if (seen.keptFingerprint == fingerprint || trustedThisRun(seen.server, fingerprint))
        return true;
    TrustQuestion question = seen;
    // An empty kept fingerprint means nothing was trusted permanently, so the question is
    // FirstUse; otherwise the certificate differs from the kept one.
    question.kind = seen.keptFingerprint.empty() ? TrustQuestion::FirstUse : TrustQuestion::Changed;
    SendMsg(window, UM_TRUSTCERTIFICATE, &question);
    // A Changed certificate is refused whatever the window set: the message only informs.
    if (question.kind == TrustQuestion::Changed) {
        reason = "its certificate is not the one trusted before";
        return false;
    }
    switch (question.answer) {
    case TrustQuestion::Always:
        // Always is also recorded for the run.
        TrustAlways(question.server, fingerprint);
        trustThisRun(question.server, fingerprint);
        return true;
    case TrustQuestion::ThisTime:
        trustThisRun(question.server, fingerprint);
        return true;
    case TrustQuestion::Cancel:
        break;
    }
    // Cancel, including an answer the window never set, ends here.
    reason = "the certificate was not trusted";
    return false;
}

} // namespace

int OpenServerConnection(int slot, std::string_view host, std::string_view port, bool tls,
                         const WindowHandle &window, const CloseFlag &closed,
                         std::string &failure) {
    const std::string hostText(host);
    const std::string portText(port);
    failure.clear();
    // A failed open returns its own code and text before any TLS step.
    const int opened = NetOpenConnection(slot, PortFromText(portText.c_str()), hostText.c_str());
    if (opened != 0) {
        failure = OpenFailureText(opened, host, port);
        return opened;
    }
    if (!tls)
        return 0;
    SendMsg(window, UM_STATUS, ServerStatusText("Secure connection to %s", host, port).c_str());
    TrustQuestion seen;
    seen.server = TrustKey(host, port);
    if (NetStartTls(slot, hostText.c_str(), seen.certificate) != 0) {
        if (!closed.isSet())
            failure = tlsFailure(host, port, NetTlsFailure(slot));
        return kTlsFailed;
    }
    // The stored fingerprint is looked up only once the handshake has produced the certificate.
    seen.keptFingerprint = TrustedFingerprint(seen.server);
    std::string reason;
    // A closed window skips the question; any refusal closes the socket, so nothing continues in
    // the clear.
    if (closed.isSet() || !trusted(seen, window, reason)) {
        NetCloseSocket(slot);
        if (!closed.isSet())
            failure = tlsFailure(host, port, reason);
        return kTlsFailed;
    }
    return 0;
}

namespace detail {
void ForgetSessionTrust() {
    const std::lock_guard lock(sessionMutex);
    sessionTrust.clear();
}
} // namespace detail
