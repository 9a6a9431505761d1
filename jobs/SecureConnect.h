#pragma once

// Opening a job's connection to a server, over TLS when the server speaks it, with the trust
// decision that TLS asks for: a certificate the system's trust store verifies for the host
// is taken as it is; one the person trusted always (tarvel.tls) or this run is taken when it
// is that same certificate; a changed one is refused; a new one is put to the person through
// the job's window. A connection that asked for TLS never goes on in the clear.

#include "platform/CloseFlag.h"
#include "platform/Messaging.h"
#include "transport/TlsConnection.h"

#include <string>
#include <string_view>

// The question a job puts to its window (UM_TRUSTCERTIFICATE) about a server's certificate.
struct TrustQuestion {
    enum Kind {
        FirstUse, // nobody has vouched for it yet: trust always, this time, or cancel
        Changed,  // not the one trusted before: only to be told, and refused
    };
    enum Answer { Cancel, ThisTime, Always };

    Kind kind = FirstUse;
    std::string server; // "host:port", as tarvel.tls keys it
    PeerCertificate certificate;
    std::string keptFingerprint; // Changed: the one trusted before
    // Set by the window; stays Cancel when the window is gone or closes meanwhile.
    Answer answer = Cancel;
};

// Connects `slot` to host:port, over TLS when `tls` is set, saying so in `window`'s status
// line ("Secure connection to %s"). 0 when the connection may carry the request; otherwise
// what NetOpenConnection or NetStartTls gave, or kTlsFailed for a certificate that was not
// trusted, with the status text of the failure in `failure` (empty when the window closed).
int OpenServerConnection(int slot, std::string_view host, std::string_view port, bool tls,
                         const WindowHandle &window, const CloseFlag &closed, std::string &failure);

namespace detail {
// Forgets the certificates trusted for this run only. Tests start each case afresh.
void ForgetSessionTrust();
} // namespace detail
