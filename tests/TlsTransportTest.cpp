// TLS in the transport against a real TLS peer (gophernicus behind a TLS terminator): the
// receive routines over it, what the handshake saw of the certificate, and the handshakes that
// must fail without a byte in the clear: a plain server, a silent one, a closed window.

#include "platform/CloseFlag.h"
#include "tests/support/GopherServer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsGopherServer.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"
#include "transport/TimeLimits.h"
#include "transport/TlsConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;

// The reply to `selector` as it comes off a plain connection, up to the server's close.
std::string servedInTheClear(int port, const std::string &selector) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(s);
        throw std::runtime_error("cannot reach the gopher server");
    }
    const std::string request = selector + "\r\n";
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[64 * 1024];
    ssize_t n;
    while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, static_cast<size_t>(n));
    ::close(s);
    return reply;
}

// The reply as another TLS client reads it: curl with a gophers URL (the item type "1" is
// not sent; the selector is).
std::string servedOverTls(int port, const std::string &selector) {
    const std::string url = "gophers://127.0.0.1:" + std::to_string(port) + "/1" + selector;
    const char *argv[] = {"curl", "-s", "-k", "-o", "curl.out", url.c_str(), nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char *const *>(argv), environ) ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("curl failed on " + url);
    return ReadFile("curl.out");
}

using FetchRoutine = int (*)(const WindowHandle &, int, const char *, const char *);

struct Fetched {
    int open = 1;
    int tls = 1;
    int result = 1;
    std::string stored;
    std::vector<std::string> status;
};

// As a job does it: on a job thread, with the window thread serving the progress messages.
Fetched fetch(FetchRoutine routine, int port, const std::string &selector) {
    StatusWindow window;
    Fetched f;
    RunJobServingMessages([&] {
        HeldSlot slot(NetGetConnection());
        f.open = NetOpenConnection(slot.index(), port, "127.0.0.1");
        PeerCertificate certificate;
        if (f.open == 0)
            f.tls = NetStartTls(slot.index(), "127.0.0.1", certificate);
        if (f.tls == 0)
            f.result = routine(window.handle(), slot.index(), selector.c_str(), "reply.txt");
    });
    f.stored = ReadFile("reply.txt");
    f.status = window.statusTexts();
    return f;
}

std::string progressText(std::size_t total) {
    return std::to_string(total) + " bytes transferred ";
}

class TlsTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing program fails rather than skips: the install script must bring it.
        ASSERT_TRUE(TlsGopherServer::available())
            << "gophernicus, stunnel4 and openssl must be installed";
        server = std::make_unique<TlsGopherServer>();
    }
    void TearDown() override {
        SetTimeLimits({});
        EXPECT_TRUE(SlotsFree());
    }

    TempDir dir;
    std::unique_ptr<TlsGopherServer> server;
};

TEST_F(TlsTransportTest, MenusDocumentsAndBinariesArriveByteForByte) {
    // Enough entries that the menu spans many records, so its dot line comes in a later one.
    for (int i = 0; i < 60; ++i)
        server->addFile("entry-" + std::to_string(i) + ".txt", "text\n");
    // Dot lines with more after them are text; the server closes without a final one.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + (i % 7 == 0 ? "\n.\n" : "\n");
    text += "..\nlast line without end";
    server->addFile("docs/notes.txt", text);
    std::string binary(3 * 1024 * 1024 + 123, '\0');
    std::mt19937 random(7);
    for (auto &b : binary)
        b = static_cast<char>(random());
    binary.replace(1000, 5, "\r\n.\r\n");
    server->addFile("data/blob.bin", binary);

    const std::string menu = servedOverTls(server->port(), "");
    ASSERT_NE(menu.find("entry-59.txt"), std::string::npos) << menu;
    ASSERT_NE(menu.find("\t" + std::to_string(server->port()) + "\r\n"), std::string::npos)
        << "the menu lists its items on the TLS port";
    ASSERT_TRUE(menu.ends_with("\r\n.\r\n"));
    const std::string notes = servedInTheClear(server->plain().port(), "/docs/notes.txt");
    ASSERT_NE(notes.find("\r\n.\r\nline 8\r\n"), std::string::npos);

    struct Case {
        const char *name;
        FetchRoutine routine;
        std::string selector;
        int result;
        std::string stored;
        std::size_t total;
    } cases[] = {
        {"menu", NetFetchText, "", 0, menu.substr(0, menu.size() - 3), menu.size()},
        {"document", NetFetchText, "/docs/notes.txt", -4, notes, notes.size()},
        {"binary", NetFetchBinary, "/data/blob.bin", 0, binary, binary.size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Fetched f = fetch(c.routine, server->port(), c.selector);
        ASSERT_EQ(f.open, 0);
        ASSERT_EQ(f.tls, 0);
        EXPECT_EQ(f.result, c.result);
        EXPECT_TRUE(f.stored == c.stored)
            << "stored " << f.stored.size() << " bytes of " << c.stored.size();
        ASSERT_FALSE(f.status.empty());
        EXPECT_EQ(f.status.back(), progressText(c.total));
    }
}

TEST_F(TlsTransportTest, TheHandshakeShowsTheServersCertificate) {
    const std::regex date(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)");
    const std::string first = server->fingerprint();
    ASSERT_TRUE(std::regex_match(first, std::regex("([0-9A-F]{2}:){31}[0-9A-F]{2}"))) << first;
    for (const char *host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        HeldSlot slot(NetGetConnection());
        ASSERT_EQ(NetOpenConnection(slot.index(), server->port(), host), 0);
        PeerCertificate certificate;
        ASSERT_EQ(NetStartTls(slot.index(), host, certificate), 0) << NetTlsFailure(slot.index());
        EXPECT_EQ(NetTlsFailure(slot.index()), "");
        EXPECT_EQ(certificate.sha256, first);
        EXPECT_EQ(certificate.subject, "CN=localhost");
        EXPECT_EQ(certificate.issuer, "CN=localhost");
        EXPECT_TRUE(std::regex_match(certificate.notBefore, date)) << certificate.notBefore;
        EXPECT_TRUE(std::regex_match(certificate.notAfter, date)) << certificate.notAfter;
        EXPECT_LT(certificate.notBefore, certificate.notAfter);
        // Made by the server itself: no system store knows it.
        EXPECT_FALSE(certificate.systemTrusted);
    }

    server->useSecondCertificate();
    ASSERT_NE(server->fingerprint(), first);
    HeldSlot slot(NetGetConnection());
    ASSERT_EQ(NetOpenConnection(slot.index(), server->port(), "127.0.0.1"), 0);
    PeerCertificate certificate;
    ASSERT_EQ(NetStartTls(slot.index(), "127.0.0.1", certificate), 0);
    EXPECT_EQ(certificate.sha256, server->fingerprint());
}

// Once TLS was asked for, nothing goes out in the clear: the plain server sees the
// handshake's first bytes, never a selector, and the slot has no socket left to send on.
TEST_F(TlsTransportTest, APlainServerFailsTheHandshakeAndSeesNoSelector) {
    {
        SCOPED_TRACE("gophernicus in the clear");
        HeldSlot slot(NetGetConnection());
        ASSERT_EQ(NetOpenConnection(slot.index(), server->plain().port(), "127.0.0.1"), 0);
        PeerCertificate certificate;
        EXPECT_EQ(NetStartTls(slot.index(), "127.0.0.1", certificate), kTlsFailed);
        EXPECT_NE(NetTlsFailure(slot.index()), "");
        EXPECT_EQ(certificate.sha256, "");
        EXPECT_EQ(connectionSlots[slot.index()].socket, kNoSocket);
        EXPECT_LT(NetSendText(slot.index(), "/secret\r\n"), 0);
    }
    {
        SCOPED_TRACE("a scripted plain server");
        // It answers at once in the clear, then keeps every byte it is sent until the close.
        ScriptedPeer plain({peer::send("iwelcome\tfake\t(NULL)\t0\r\n.\r\n"), peer::readLine()});
        HeldSlot slot(NetGetConnection());
        ASSERT_EQ(NetOpenConnection(slot.index(), plain.port(), "127.0.0.1"), 0);
        PeerCertificate certificate;
        EXPECT_EQ(NetStartTls(slot.index(), "127.0.0.1", certificate), kTlsFailed);
        EXPECT_NE(NetTlsFailure(slot.index()), "");
        EXPECT_LT(NetSendText(slot.index(), "/secret\r\n"), 0);
        EXPECT_LT(NetFetchText({}, slot.index(), "/secret", "reply.txt"), 0);
        slot.release();
        const auto lines = plain.finish();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, 1), "\x16") << "a TLS handshake record";
        EXPECT_EQ(lines[0].find("/secret"), std::string::npos);
    }
}

TEST_F(TlsTransportTest, AServerThatHangsUpDuringTheHandshakeIsSaidToHaveClosed) {
    // It takes the first handshake message, then closes without a word.
    ScriptedPeer closing({peer::awaitClientClose(100), peer::close()});
    HeldSlot slot(NetGetConnection());
    ASSERT_EQ(NetOpenConnection(slot.index(), closing.port(), "127.0.0.1"), 0);
    PeerCertificate certificate;
    EXPECT_EQ(NetStartTls(slot.index(), "127.0.0.1", certificate), kTlsFailed);
    EXPECT_EQ(NetTlsFailure(slot.index()), "the server closed the connection");
    EXPECT_EQ(connectionSlots[slot.index()].socket, kNoSocket);
}

// A name goes to the server (SNI), so that one serving several names knows which is meant;
// an address never does.
TEST_F(TlsTransportTest, TheServerIsToldTheNameButNotTheAddress) {
    SetTimeLimits({300ms, 300ms});
    const std::pair<const char *, bool> cases[] = {{"localhost", true}, {"127.0.0.1", false}};
    for (const auto &[host, named] : cases) {
        SCOPED_TRACE(host);
        ScriptedPeer silent({peer::awaitClientClose(10000)});
        HeldSlot slot(NetGetConnection());
        ASSERT_EQ(NetOpenConnection(slot.index(), silent.port(), "127.0.0.1"), 0);
        PeerCertificate certificate;
        EXPECT_EQ(NetStartTls(slot.index(), host, certificate), kTlsFailed);
        slot.release();
        silent.finish();
        const std::string &hello = silent.heldBytes();
        ASSERT_EQ(hello.substr(0, 1), "\x16") << "a TLS handshake record";
        EXPECT_EQ(hello.find(host) != std::string::npos, named);
    }
}

TEST_F(TlsTransportTest, AHandshakeNeverAnsweredEndsAtTheConnectLimit) {
    SetTimeLimits({300ms, 300ms});
    ScriptedPeer silent({peer::awaitClientClose(10000)});
    HeldSlot slot(NetGetConnection());
    ASSERT_EQ(NetOpenConnection(slot.index(), silent.port(), "127.0.0.1"), 0);
    const auto start = std::chrono::steady_clock::now();
    PeerCertificate certificate;
    EXPECT_EQ(NetStartTls(slot.index(), "localhost", certificate), kTlsFailed);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 2000ms);
    EXPECT_EQ(NetTlsFailure(slot.index()), "the handshake did not finish within 0.3 seconds");
    EXPECT_EQ(connectionSlots[slot.index()].socket, kNoSocket);
    slot.release();
    silent.finish(); // it saw the connection closed
}

TEST_F(TlsTransportTest, AWindowClosedDuringTheHandshakeGetsItsSlotBackAtOnce) {
    ScriptedPeer silent({peer::awaitClientClose(10000)});
    CloseFlag closed;
    const int slot = NetGetConnection(&closed);
    ASSERT_EQ(NetOpenConnection(slot, silent.port(), "127.0.0.1"), 0);
    auto handshake = std::async(std::launch::async, [slot] {
        PeerCertificate certificate;
        const int result = NetStartTls(slot, "127.0.0.1", certificate);
        const std::string reason = NetTlsFailure(slot);
        NetReleaseConnection(slot);
        return std::make_pair(result, reason);
    });
    ASSERT_EQ(handshake.wait_for(300ms), std::future_status::timeout);
    closed.set();
    ASSERT_EQ(handshake.wait_for(2s), std::future_status::ready);
    const auto [result, reason] = handshake.get();
    EXPECT_EQ(result, kTlsFailed);
    EXPECT_EQ(reason, "the window was closed");
    EXPECT_TRUE(SlotsFree());
    silent.finish();
}

// A readable socket is not yet data on a TLS connection: the server's session tickets come
// right after the handshake. A silent TLS server ends a wait at the limit, and a receive
// once the window has closed.
TEST_F(TlsTransportTest, WaitsOverTlsEndAtTheLimitOrWhenTheWindowCloses) {
    SetTimeLimits({10s, 300ms});
    CloseFlag closed;
    HeldSlot slot(NetGetConnection(&closed));
    ASSERT_EQ(NetOpenConnection(slot.index(), server->port(), "127.0.0.1"), 0);
    PeerCertificate certificate;
    ASSERT_EQ(NetStartTls(slot.index(), "127.0.0.1", certificate), 0);
    EXPECT_FALSE(NetAwaitData(slot.index(), 200));
    char buffer[512];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NetReceive(slot.index(), buffer, sizeof buffer), kReceiveTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
    closed.set();
    EXPECT_TRUE(NetAwaitData(slot.index(), 5000));
    EXPECT_EQ(NetReceive(slot.index(), buffer, sizeof buffer), -1);
}

} // namespace
