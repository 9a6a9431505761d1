// Whether the system's trust store verifies the server's certificate for the host the
// handshake named. The store here is the test server's own certificate (SSL_CERT_FILE, read
// once, when the process's TLS context is made at the first handshake), so this is the only
// test of its program.

#include "tests/support/Slots.h"
#include "tests/support/TlsGopherServer.h"
#include "transport/ConnectionSlots.h"
#include "transport/SocketOps.h"
#include "transport/TlsConnection.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

PeerCertificate handshake(int port, const char *host) {
    HeldSlot slot(NetGetConnection());
    PeerCertificate certificate;
    EXPECT_EQ(NetOpenConnection(slot.index(), port, "127.0.0.1"), 0);
    EXPECT_EQ(NetStartTls(slot.index(), host, certificate), 0) << NetTlsFailure(slot.index());
    return certificate;
}

TEST(TlsTrustTest, TheStoreVouchesForTheCertificateAndTheHostNamed) {
    ASSERT_TRUE(TlsGopherServer::available());
    TlsGopherServer server;
    ::setenv("SSL_CERT_FILE", server.certificateFile().c_str(), 1);

    const std::pair<const char *, bool> hosts[] = {
        {"localhost", true}, {"127.0.0.1", true}, {"other.example", false}, {"127.0.0.2", false}};
    for (const auto &[host, trusted] : hosts) {
        SCOPED_TRACE(host);
        const PeerCertificate certificate = handshake(server.port(), host);
        EXPECT_EQ(certificate.sha256, server.fingerprint());
        EXPECT_EQ(certificate.systemTrusted, trusted);
    }

    // The same names, another key the store does not know.
    server.useSecondCertificate();
    const PeerCertificate changed = handshake(server.port(), "localhost");
    EXPECT_EQ(changed.sha256, server.fingerprint());
    EXPECT_FALSE(changed.systemTrusted);
    EXPECT_TRUE(SlotsFree());
}

} // namespace
