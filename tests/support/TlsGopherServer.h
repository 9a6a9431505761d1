#pragma once

// A real Gopher server over TLS for tests and the benchmark: the test gophernicus behind a
// TLS terminator (stunnel in inetd mode) on a loopback port. As with GopherServer, we listen
// ourselves on port 0 (no free-port race) and start a terminator for each accepted
// connection, which starts gophernicus behind it. The certificate is self-signed and made at
// start; a second one, for a server whose certificate changed, is made on demand.

#include "tests/support/GopherServer.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

class TlsGopherServer {
public:
    static constexpr const char *kTerminator = "/usr/bin/stunnel4";
    static constexpr const char *kOpenSsl = "/usr/bin/openssl";

    // Makes the certificate and starts listening. Throws when a program it needs is missing or
    // the port cannot be opened.
    TlsGopherServer();
    // Stops accepting, then waits a moment for the terminators still running and kills the
    // ones that do not end.
    ~TlsGopherServer();
    TlsGopherServer(const TlsGopherServer &) = delete;
    TlsGopherServer &operator=(const TlsGopherServer &) = delete;

    static bool available();

    int port() const { return port_; }
    int connections() const { return connections_.load(); }

    // The certificate later connections get: its SHA-256 fingerprint as NetStartTls gives it
    // (upper-case hex pairs joined by ':'), and its file.
    std::string fingerprint() const;
    std::filesystem::path certificateFile() const;
    // From now on connections get a second certificate: the same names (CN=localhost,
    // localhost and 127.0.0.1), another key.
    void useSecondCertificate();

    // The files served: the document root is the plain server's, which also answers in the
    // clear on a port of its own (`plain().port()`). Menus list items on this server's port.
    GopherServer &plain() { return plain_; }
    void addFile(const std::filesystem::path &relative, const std::string &bytes) {
        plain_.addFile(relative, bytes);
    }
    void addDirectory(const std::filesystem::path &relative) { plain_.addDirectory(relative); }

private:
    struct Identity {
        std::filesystem::path certificate;
        std::filesystem::path configuration;
        std::string fingerprint;
    };
    Identity makeIdentity(const std::string &name);
    void acceptLoop();
    void spawnFor(int connection);
    void reapFinished();

    GopherServer plain_;
    TempDir keys_{false};
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex identityMutex_;
    std::vector<Identity> identities_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::mutex childrenMutex_;
    std::vector<pid_t> children_;
};
