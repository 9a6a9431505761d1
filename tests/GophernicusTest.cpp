// The whole transport path against a real server: slot, connect, fetch into a file, release.
// What the server sent is read independently over a plain socket and compared byte for byte.

#include <gtest/gtest.h>

#include "tests/support/GopherServer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The reply to `selector` as it comes off the wire, up to the server's close.
std::string servedBytes(int port, const std::string &selector) {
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

using FetchRoutine = int (*)(const WindowHandle &, int, const char *, const char *);

struct Fetched {
    int open = 1;
    int result = 1;
    std::string stored;
    std::vector<std::string> status;
};

// As a job does it: on a job thread, with the window thread serving the progress messages.
Fetched fetch(FetchRoutine routine, int port, const std::string &selector) {
    StatusWindow window;
    Fetched f;
    RunJobServingMessages([&] {
        const int slot = NetGetConnection();
        f.open = NetOpenConnection(slot, port, "127.0.0.1");
        if (f.open == 0)
            f.result = routine(window.handle(), slot, selector.c_str(), "reply.txt");
        NetReleaseConnection(slot);
    });
    f.stored = ReadFile("reply.txt");
    f.status = window.statusTexts();
    return f;
}

std::string progressText(std::size_t total) {
    return std::to_string(total) + " bytes transferred ";
}

class GophernicusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing server fails rather than skips: the install script must bring it.
        ASSERT_TRUE(GopherServer::available())
            << GopherServer::kProgram << " is not installed (Debian: gophernicus)";
        server = std::make_unique<GopherServer>();
    }

    TempDir dir;
    std::unique_ptr<GopherServer> server;
};

TEST_F(GophernicusTest, MenusAreStoredAsServedWithoutTheirDotLine) {
    // Enough entries that the menu spans many chunks, so the dot line comes in a later one.
    for (int i = 0; i < 60; ++i)
        server->addFile("entry-" + std::to_string(i) + ".txt", "text\n");
    server->addFile("docs/readme.txt", "read me\n");
    server->addFile("docs/more/deep.txt", "deep\n");

    const std::pair<std::string, std::string> menus[] = {{"", "entry-59.txt"},
                                                         {"/docs/", "readme.txt"}};
    for (const auto &[selector, entry] : menus) {
        SCOPED_TRACE("selector '" + selector + "'");
        const std::string served = servedBytes(server->port(), selector);
        // The listing itself, not an error reply.
        ASSERT_NE(served.find(entry), std::string::npos) << served;
        ASSERT_TRUE(served.ends_with("\r\n.\r\n"));

        const Fetched f = fetch(NetFetchText, server->port(), selector);
        ASSERT_EQ(f.open, 0);
        EXPECT_EQ(f.result, 0);
        EXPECT_EQ(f.stored, served.substr(0, served.size() - 3));
        ASSERT_FALSE(f.status.empty());
        EXPECT_EQ(f.status.back(), progressText(served.size()));
    }
}

TEST_F(GophernicusTest, TextFileWithoutDotLineIsStoredWhole) {
    // Lines that look like the start of a dot line, and a final line the server may cut.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "line " + std::to_string(i) + (i % 7 == 0 ? "\n.\tnot a dot line\n" : "\n");
    text += "..\nlast line without end";
    server->addFile("notes.txt", text);
    const std::string served = servedBytes(server->port(), "/notes.txt");
    ASSERT_GT(served.size(), text.size()); // line ends became CR LF
    ASSERT_NE(served.find("last line without end"), std::string::npos);

    const Fetched f = fetch(NetFetchText, server->port(), "/notes.txt");
    ASSERT_EQ(f.open, 0);
    EXPECT_EQ(f.result, -4); // the server closes without a dot line
    EXPECT_EQ(f.stored, served);
    ASSERT_FALSE(f.status.empty());
    EXPECT_EQ(f.status.back(), progressText(served.size()));
}

TEST_F(GophernicusTest, BinaryIsStoredByteForByte) {
    std::string bytes(3 * 1024 * 1024 + 123, '\0');
    std::mt19937 random(7);
    for (auto &b : bytes)
        b = static_cast<char>(random());
    // Sequences a text path would act on must pass untouched.
    bytes.replace(1000, 5, "\r\n.\r\n");
    bytes.replace(2000, 2, "\n\n");
    server->addFile("data/blob.bin", bytes);
    ASSERT_EQ(servedBytes(server->port(), "/data/blob.bin"), bytes);

    const Fetched f = fetch(NetFetchBinary, server->port(), "/data/blob.bin");
    ASSERT_EQ(f.open, 0);
    EXPECT_EQ(f.result, 0);
    EXPECT_TRUE(f.stored == bytes) << "stored " << f.stored.size() << " bytes of " << bytes.size();
    ASSERT_FALSE(f.status.empty());
    EXPECT_EQ(f.status.back(), progressText(bytes.size()));
}

TEST_F(GophernicusTest, OpensByNameAndByAddress) {
    // "localhost" may resolve to ::1 first, where nothing listens: the next address is tried.
    for (const char *host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        const int slot = NetGetConnection();
        ASSERT_EQ(NetOpenConnection(slot, server->port(), host), 0);
        EXPECT_EQ(NetSendText(slot, "\r\n"), 2);
        char reply[16];
        EXPECT_GT(NetReceive(slot, reply, sizeof reply), 0);
        NetReleaseConnection(slot);
    }
}

} // namespace
