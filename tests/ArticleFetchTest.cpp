// The article job against a real gophernicus on loopback: fetch into the cache file, the
// window's status texts and title, the cached second opening, and a refused connection.

#include "jobs/ArticleFetch.h"
#include "tests/support/GopherServer.h"
#include "tests/support/PyGopherServer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/TimeLimits.h"
#include "widgets/TextView.h"

#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the article window: it shows a status text as the whole content of its
// view, as the article window does, and keeps the texts and titles it was sent.
class ArticleWindow : public MessageTarget {
public:
    ArticleWindow() {
        view.resize(500, 300);
        view.show();
        view.activateWindow();
    }
    MsgResult handleMessage(const ReceivedMessage &message) override {
        return DispatchMessage(
            message,
            OnMessage(UM_STATUS,
                      [this](const char *text) {
                          statuses.emplace_back(text);
                          view.setPlainText(QString::fromUtf8(text));
                      }),
            OnMessage(WM_SETWINDOWTEXT, [this](const char *text) { titles.emplace_back(text); }));
    }

    TextView view;
    std::vector<std::string> statuses;
    std::vector<std::string> titles;
};

std::shared_ptr<DocumentState> stateFor(ArticleWindow &window, int port,
                                        const std::string &selector) {
    auto state = std::make_shared<DocumentState>();
    state->window = window.handle();
    state->view = window.view.handle();
    state->articleFile = "3/7/4.art";
    state->item.assign({"0", "Read me first", selector, "127.0.0.1", std::to_string(port)});
    return state;
}

// The reply to `selector` as it comes off the wire (the server converts some text files'
// character sets, so this is what the cache file must hold, not the file it serves).
std::string servedBytes(int port, const std::string &selector) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const std::string request = selector + "\r\n";
        ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(s);
    return reply;
}

void runArticleJob(std::shared_ptr<DocumentState> state) {
    RunJobServingMessages([state] { FetchArticle(state); });
}

class ArticleFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GopherServer::available())
            GTEST_SKIP() << "gophernicus is not installed";
        std::filesystem::create_directories("3/7");
    }
    TempDir dir;
};

TEST_F(ArticleFetchTest, FetchesIntoTheCacheFileAndShowsIt) {
    GopherServer server;
    const std::string served = "Gopher news\r\n"
                               "    col 1     col 2\r\n"
                               "caf\xc3\xa9 \xc3\xa9t\xc3\xa9\r\n"
                               "\r\n"
                               "The end.\r\n";
    server.addFile("news.txt", served);

    ArticleWindow window;
    runArticleJob(stateFor(window, server.port(), "/news.txt"));

    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(ReadFile("3/7/4.art"), servedBytes(server.port(), "/news.txt"));
    EXPECT_EQ(ReadFile("3/7/4.art"), served);
    ASSERT_FALSE(window.titles.empty());
    EXPECT_EQ(window.titles.front(), "Read me first");
    // Status texts may be coalesced on the way; the last one always arrives.
    ASSERT_FALSE(window.statuses.empty());
    EXPECT_EQ(window.statuses.back(), "");
    // The last status text was shown before the load, so it did not wipe the document.
    EXPECT_EQ(window.view.toPlainText().toStdString(), "Gopher news\n"
                                                       "    col 1     col 2\n"
                                                       "caf\u00e9 \u00e9t\u00e9\n"
                                                       "\n"
                                                       "The end.\n\n");
    EXPECT_EQ(window.view.textCursor().position(), 0);
    EXPECT_EQ(window.view.window()->focusWidget(), &window.view);

    // Opened again: read from the cache, no connection and no status text.
    ArticleWindow again;
    runArticleJob(stateFor(again, server.port(), "/news.txt"));
    EXPECT_EQ(server.connections(), 2); // only the wire read above
    EXPECT_TRUE(again.statuses.empty());
    EXPECT_EQ(again.view.toPlainText(), window.view.toPlainText());
}

// A server that answers at once: the last status texts of the transfer are still held back
// when the load begins, and must not land on the loaded document.
TEST_F(ArticleFetchTest, StatusTextsNeverLandOnTheLoadedDocument) {
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        std::filesystem::remove("3/7/4.art");
        ScriptedPeer peer({peer::readLine(), peer::send("one line\r\n.\r\n"), peer::close()});
        ArticleWindow window;
        runArticleJob(stateFor(window, peer.port(), "/quick.txt"));
        EXPECT_EQ(peer.finish(), std::vector<std::string>{"/quick.txt\r\n"});
        EXPECT_EQ(window.view.toPlainText().toStdString(), "one line\n\n");
    }
}

// A refresh of a menu above may have purged the directory while the window was open.
TEST_F(ArticleFetchTest, AMissingCacheDirectoryIsCreatedForTheArticle) {
    std::filesystem::remove_all("3");
    ScriptedPeer peer({peer::readLine(), peer::send("still here\r\n.\r\n"), peer::close()});
    ArticleWindow window;
    runArticleJob(stateFor(window, peer.port(), "/a.txt"));
    EXPECT_EQ(ReadFile("3/7/4.art"), "still here\r\n");
    EXPECT_EQ(window.view.toPlainText().toStdString(), "still here\n\n");
}

TEST_F(ArticleFetchTest, AReplyThatStallsShowsWhatArrivedAndSaysItBrokeOff) {
    SetTimeLimits({kConnectTimeLimit, std::chrono::milliseconds(300)});
    ScriptedPeer peer(
        {peer::readLine(), peer::send("first part\r\n"), peer::awaitClientClose(60000)});
    ArticleWindow window;
    runArticleJob(stateFor(window, peer.port(), "/slow.txt"));
    SetTimeLimits({});
    EXPECT_EQ(ReadFile("3/7/4.art"), "first part\r\n");
    EXPECT_EQ(window.view.toPlainText().toStdString(), "first part\n\n");
    ASSERT_FALSE(window.titles.empty());
    EXPECT_EQ(window.titles.back(), "Read me first - Reply from 127.0.0.1:" +
                                        std::to_string(peer.port()) + " broken off");
}

// Real servers send text files as they stand, so a "." line inside one is no end: the
// whole document is cached and shown.
TEST_F(ArticleFetchTest, ADotLineInsideADocumentIsText) {
    const std::string text = "one\ntwo\n.\nthree\n.\n\nfour\n";
    GopherServer gophernicus;
    gophernicus.addFile("dot.txt", text);
    std::unique_ptr<PyGopherServer> pygopherd;
    if (PyGopherServer::available()) {
        pygopherd = std::make_unique<PyGopherServer>();
        pygopherd->addFile("dot.txt", text);
    }
    for (const int port : {gophernicus.port(), pygopherd ? pygopherd->port() : 0}) {
        if (port == 0)
            continue;
        SCOPED_TRACE(port);
        std::filesystem::remove("3/7/4.art");
        const std::string served = servedBytes(port, "/dot.txt");
        ASSERT_NE(served.find("four"), std::string::npos);
        ArticleWindow window;
        runArticleJob(stateFor(window, port, "/dot.txt"));
        EXPECT_EQ(ReadFile("3/7/4.art"), served);
        EXPECT_EQ(window.view.toPlainText().toStdString(), "one\ntwo\n.\nthree\n.\n\nfour\n\n");
    }
}

TEST_F(ArticleFetchTest, RootItemAsksForTheEmptySelector) {
    GopherServer server;
    server.addFile("gophermap", "iWelcome\t\terror.host\t1\r\n");
    ArticleWindow window;
    auto state = stateFor(window, server.port(), " "); // an empty selector is stored as a blank
    runArticleJob(state);
    EXPECT_NE(ReadFile("3/7/4.art").find("Welcome"), std::string::npos);
}

// The view shows status texts as its content, so the reason stays in sight; nothing is
// cached, and the next opening tries again. A connection that never opened leaves no empty
// directory behind.
TEST_F(ArticleFetchTest, AFailedFetchLeavesItsReasonInTheView) {
    RefusingPort refusing;
    ScriptedPeer silent({peer::readLine(), peer::awaitClientClose(10000)});
    const std::string refused = std::to_string(refusing.port());
    const std::string quiet = std::to_string(silent.port());
    struct Case {
        const char *host;
        std::string port, text;
        bool connected;
    } cases[] = {
        {"no-such-host.invalid", "70", "Host no-such-host.invalid not found", false},
        {"127.0.0.1", refused, "Cannot connect to 127.0.0.1:" + refused, false},
        {"127.0.0.1", quiet, "No reply from 127.0.0.1:" + quiet, true},
    };
    SetTimeLimits({kConnectTimeLimit, std::chrono::milliseconds(300)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove_all("3/7");
        ArticleWindow window;
        auto state = stateFor(window, 0, "/news.txt");
        state->item.assign({"0", "Read me first", "/news.txt", c.host, c.port});
        runArticleJob(state);
        EXPECT_FALSE(std::filesystem::exists("3/7/4.art"));
        EXPECT_EQ(std::filesystem::exists("3/7"), c.connected);
        ASSERT_FALSE(window.statuses.empty());
        EXPECT_EQ(window.statuses.back(), c.text);
        EXPECT_EQ(window.view.toPlainText().toStdString(), c.text);
        EXPECT_EQ(window.titles, std::vector<std::string>{"Read me first"});
    }
    SetTimeLimits({});
}

TEST_F(ArticleFetchTest, WindowClosedBeforeTheJobRunsIsLeftAlone) {
    GopherServer server;
    server.addFile("news.txt", "text\r\n");
    std::shared_ptr<DocumentState> state;
    {
        ArticleWindow window;
        state = stateFor(window, server.port(), "/news.txt");
    }
    runArticleJob(state);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(std::filesystem::exists("3/7/4.art"));
}

} // namespace
