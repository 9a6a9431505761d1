#include "transport/SocketOps.h"

#include "tests/support/ScriptedPeer.h"
#include "transport/ConnectionSlots.h"
#include "transport/TimeLimits.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A listener of the test's own on a loopback address; accepts without blocking.
class Listener {
public:
    explicit Listener(int family) {
        fd_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_storage a{};
        socklen_t length;
        if (family == AF_INET6) {
            auto *v6 = reinterpret_cast<sockaddr_in6 *>(&a);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto *v4 = reinterpret_cast<sockaddr_in *>(&a);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), length) == 0 &&
              ::listen(fd_, 4) == 0 &&
              ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &length) == 0;
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&a)->sin6_port
                                         : reinterpret_cast<sockaddr_in *>(&a)->sin_port);
    }
    ~Listener() { close(); }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool ok() const { return ok_; }
    int port() const { return port_; }
    bool accepted() {
        const int s = ::accept(fd_, nullptr, nullptr);
        if (s >= 0)
            ::close(s);
        return s >= 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    bool ok_ = false;
};

// Waits until the socket holds at least `bytes` unread bytes, or until the peer has sent
// everything and all of it has come in.
void awaitUnread(int socket, int bytes, const ScriptedPeer &peer) {
    int unread = -1;
    for (int quiet = 0; quiet < 100;) {
        int now = 0;
        ::ioctl(socket, FIONREAD, &now);
        if (now >= bytes)
            return;
        quiet = peer.finished() && now == unread ? quiet + 1 : 0;
        unread = now;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

class SocketOpsTest : public ::testing::Test {
protected:
    void SetUp() override { slot = NetGetConnection(); }
    void TearDown() override { NetReleaseConnection(slot); }
    int slot = -1;
};

TEST_F(SocketOpsTest, NumericAddressesConnect) {
    Listener v4(AF_INET);
    ASSERT_TRUE(v4.ok());
    EXPECT_EQ(NetOpenConnection(slot, v4.port(), "127.0.0.1"), 0);
    EXPECT_NE(connectionSlots[slot].socket, kNoSocket);
    NetCloseSocket(slot);
    EXPECT_EQ(connectionSlots[slot].socket, kNoSocket);

    Listener v6(AF_INET6);
    if (!v6.ok())
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ(NetOpenConnection(slot, v6.port(), "::1"), 0);
}

TEST_F(SocketOpsTest, NamesResolve) {
    Listener v4(AF_INET);
    ASSERT_TRUE(v4.ok());
    EXPECT_EQ(NetOpenConnection(slot, v4.port(), "localhost"), 0);
}

// A resolver that never answers holds nobody: the look-up ends at once when the holder's
// window closes, and at the connect limit otherwise.
TEST_F(SocketOpsTest, ANameLookUpThatHangsEndsWithTheWindowOrTheLimit) {
    auto answer = std::make_shared<std::promise<void>>();
    std::shared_future<void> answered = answer->get_future().share();
    detail::lookUpName = [answered](const char *) -> addrinfo * {
        answered.wait();
        return nullptr;
    };
    CloseFlag closed;
    const int held = NetGetConnection(&closed);
    auto open = std::async(std::launch::async,
                           [held] { return NetOpenConnection(held, 70, "slow.example"); });
    EXPECT_EQ(open.wait_for(300ms), std::future_status::timeout);
    closed.set();
    ASSERT_EQ(open.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(open.get(), -3);
    EXPECT_EQ(connectionSlots[held].socket, kNoSocket);
    NetReleaseConnection(held);

    SetTimeLimits({300ms, kReceiveTimeLimit});
    EXPECT_EQ(NetOpenConnection(slot, 70, "slow.example"), -1);
    SetTimeLimits({});
    answer->set_value(); // the look-ups' own threads end now
    detail::lookUpName = nullptr;
}

TEST_F(SocketOpsTest, FailuresLeaveTheSlotWithoutSocket) {
    Listener gone(AF_INET);
    const int closedPort = gone.port();
    gone.close();
    Listener open(AF_INET);
    ASSERT_TRUE(open.ok());

    struct Case {
        const char *host;
        int port;
        int result;
    };
    const Case cases[] = {
        {"no-such-host.invalid", 70, -1},
        {"", 70, -1},
        {"127.0.0.1", closedPort, -3},
        // Out of range: must not wrap around into the range and reach the open port.
        {"127.0.0.1", open.port() + 65536, -3},
        {"127.0.0.1", -1, -3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NetOpenConnection(slot, c.port, c.host), c.result) << c.host << ":" << c.port;
        EXPECT_EQ(connectionSlots[slot].socket, kNoSocket);
    }
    EXPECT_FALSE(open.accepted());
}

TEST_F(SocketOpsTest, SendToAPeerThatResetIsAnErrorNotASignal) {
    ScriptedPeer peer({peer::readLine(), peer::reset()});
    ASSERT_EQ(NetOpenConnection(slot, peer.port(), "127.0.0.1"), 0);
    EXPECT_EQ(NetSendText(slot, "sel\r\n"), 5);
    EXPECT_EQ(peer.finish().at(0), "sel\r\n");
    int result = 0;
    for (int i = 0; i < 50 && result >= 0; ++i) // the reset reaches us within a send or two
        result = NetSendText(slot, "more\r\n");
    EXPECT_LT(result, 0);
}

TEST_F(SocketOpsTest, ReceiveHandsOutNoMoreThanAskedAndReportsTheClose) {
    ScriptedPeer peer({peer::readLine(), peer::send(std::string(1000, 'a')), peer::close()});
    ASSERT_EQ(NetOpenConnection(slot, peer.port(), "127.0.0.1"), 0);
    NetSendText(slot, "\r\n");
    peer.finish();
    char buffer[512];
    EXPECT_EQ(NetReceive(slot, buffer, 512), 512);
    EXPECT_EQ(NetReceive(slot, buffer, 512), 488);
    EXPECT_EQ(NetReceive(slot, buffer, 512), 0);
}

// The limits are shortened here; the waits they end are the same as at 30 and 60 s.
class TimeLimitTest : public SocketOpsTest {
protected:
    void SetUp() override {
        SocketOpsTest::SetUp();
        SetTimeLimits({300ms, 300ms});
    }
    void TearDown() override {
        SetTimeLimits({});
        SocketOpsTest::TearDown();
    }
    static long millisecondsSince(std::chrono::steady_clock::time_point start) {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
    }
};

TEST_F(TimeLimitTest, AConnectThatIsNeverAnsweredFailsAtTheLimit) {
    UnansweredPort unanswered;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NetOpenConnection(slot, unanswered.port(), "127.0.0.1"), -3);
    EXPECT_GE(millisecondsSince(start), 290);
    EXPECT_LT(millisecondsSince(start), 2000);
    EXPECT_EQ(connectionSlots[slot].socket, kNoSocket);
}

// Only a silence as long as the limit ends a transfer; a slow one that keeps sending runs on.
TEST_F(TimeLimitTest, AReceiveEndsAfterTheLimitWithoutDataOnly) {
    ScriptedPeer slow({peer::readLine(), peer::send("a"), peer::pause(200), peer::send("b"),
                       peer::pause(200), peer::send("c"), peer::awaitClientClose(10000)});
    ASSERT_EQ(NetOpenConnection(slot, slow.port(), "127.0.0.1"), 0);
    NetSendText(slot, "\r\n");
    char buffer[512];
    for (const char expected : {'a', 'b', 'c'}) {
        ASSERT_EQ(NetReceive(slot, buffer, 512), 1);
        EXPECT_EQ(buffer[0], expected);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(NetReceive(slot, buffer, 512), 0);
    EXPECT_GE(millisecondsSince(start), 290);
    EXPECT_LT(millisecondsSince(start), 2000);
    NetCloseSocket(slot); // lets the peer go
}

TEST(PortFromTextTest, ReadsLeadingDecimalDigits) {
    const std::pair<const char *, int> cases[] = {
        {"70", 70}, {"", 0},          {"   70", 70}, {"+70", 70},
        {"abc", 0}, {"70abc", 70},    {"-5", -5},    {"99999999999", INT_MAX},
        {"  ", 0},  {"65536", 65536},
    };
    for (const auto &[text, port] : cases)
        EXPECT_EQ(PortFromText(text), port) << '"' << text << '"';
}

} // namespace

// The reply comes in odd-sized pieces and the receiver asks for an odd size, so the
// read-ahead ends up with a little data near its end time and again. Before every receive
// more data than asked for is waiting: each chunk but the last must be whole.
TEST_F(SocketOpsTest, ReceiveHandsOutWholeChunksWhileDataIsWaiting) {
    constexpr int kPiece = 4093;
    constexpr int kAsk = 509;
    std::string reply;
    std::vector<PeerStep> script{peer::readLine()};
    for (int i = 0; i < 100; ++i) {
        std::string piece(kPiece, '\0');
        for (int k = 0; k < kPiece; ++k)
            piece[k] = static_cast<char>('a' + (i * kPiece + k) % 26);
        reply += piece;
        script.push_back(peer::send(piece));
        script.push_back(peer::pause(5));
    }
    script.push_back(peer::close());
    ScriptedPeer peer(script);
    ASSERT_EQ(NetOpenConnection(slot, peer.port(), "127.0.0.1"), 0);
    NetSendText(slot, "\r\n");

    std::string received;
    std::vector<int> shortChunks;
    char buffer[kAsk];
    for (int n; (awaitUnread(connectionSlots[slot].socket, kAsk, peer),
                 n = NetReceive(slot, buffer, kAsk)) > 0;) {
        if (n < kAsk && received.size() + n < reply.size())
            shortChunks.push_back(n);
        received.append(buffer, n);
    }
    peer.finish();
    EXPECT_EQ(shortChunks, std::vector<int>{});
    EXPECT_TRUE(received == reply) << received.size() << " of " << reply.size() << " bytes";
}
