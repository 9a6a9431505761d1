#include "jobs/MenuCache.h"

#include "platform/ActivityLog.h"
#include "tests/support/GopherServer.h"
#include "tests/support/PyGopherServer.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMenuWindow.h"
#include "transport/TimeLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::string>;

// The footer the server adds to every menu it generates from a gophermap.
const Rows kFooter = {"i___________________________________________________________________", ""};

void populate(TestMenuWindow &window) {
    RunJobServingMessages([&] { PopulateClientWindow(window.state); });
}

void refresh(TestMenuWindow &window) {
    RunJobServingMessages([&] { RefreshClientWindow(window.state); });
}

// The names in a directory, sorted.
std::vector<std::string> entriesOf(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MenuCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.addFile("gophermap", "0Read me\t/a.txt\n1Docs\t/docs\n7Find\t/find\n");
        server.addFile("a.txt", "hello\n");
        server.addFile("docs/gophermap", "0Inner\t/docs/i.txt\n");
        fs::create_directory("3");
    }

    std::string root() const { return "127.0.0.1:" + std::to_string(server.port()); }

    TempDir dir;
    GopherServer server;
    TestMainFrame frame;
};

TEST_F(MenuCacheTest, RootMenuIsFetchedOnceCachedAndListed) {
    TestMenuWindow window("3/");
    SetShortText(window.state->hostName, root());
    populate(window);

    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(fs::exists("3/tarvel.net"));
    const Rows rows = window.texts();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + 3), (Rows{"0Read me", "1Docs", "7Find"}));
    // No child window has a directory before something is stored in it.
    EXPECT_EQ(entriesOf("3"), (Rows{"tarvel.net"}));
    EXPECT_EQ(window.statusLine, "Information Loaded OK");
    EXPECT_EQ(window.state->busy.load(), 0);
    EXPECT_EQ(frame.title, "Tarvel for OS/2 - " + root());

    TestMenuWindow again("3/");
    SetShortText(again.state->hostName, root());
    populate(again);
    EXPECT_EQ(server.connections(), 1); // from the cache, no connection
    EXPECT_EQ(again.texts(), rows);
}

TEST_F(MenuCacheTest, ChildMenuComesFromItsParentItem) {
    TestMenuWindow rootWindow("3/");
    SetShortText(rootWindow.state->hostName, root());
    populate(rootWindow);

    ASSERT_FALSE(fs::exists("3/1"));
    TestMenuWindow child("3/1/");
    child.state->parentItem = rootWindow.list.record(1);
    populate(child);
    EXPECT_EQ(entriesOf("3/1"), (Rows{"tarvel.net"}));
    ASSERT_FALSE(child.texts().empty());
    EXPECT_EQ(child.texts()[0], "0Inner");
}

// A child that was listed but never opened has no directory: a refresh or a purge of it
// works without one, and a fetch that fails makes none.
TEST_F(MenuCacheTest, ANeverOpenedChildIsPurgedAndRefreshedWithoutItsDirectory) {
    TestMenuWindow rootWindow("3/");
    SetShortText(rootWindow.state->hostName, root());
    populate(rootWindow);
    loggingEnabled = 1;
    OpenActivityLog();
    PurgeDirectory("3/1/");
    CloseActivityLog();
    loggingEnabled = 0;
    EXPECT_FALSE(fs::exists("3/1"));
    EXPECT_EQ(ReadFile("tarvel.log").find("Deleting"), std::string::npos);

    TestMenuWindow child("3/1/");
    child.state->parentItem = rootWindow.list.record(1);
    refresh(child);
    EXPECT_EQ(child.texts().at(0), "0Inner");
    EXPECT_EQ(child.statusLine, "Information Loaded OK");
    EXPECT_EQ(entriesOf("3/1"), (Rows{"tarvel.net"}));

    RefusingPort refusing;
    auto gone = std::make_shared<GopherItem>();
    gone->assign({"1", "Gone", "/gone", "127.0.0.1", std::to_string(refusing.port())});
    for (const bool refreshing : {false, true}) {
        TestMenuWindow failed("3/2/");
        failed.state->parentItem = gone;
        refreshing ? refresh(failed) : populate(failed);
        EXPECT_EQ(failed.statusLine,
                  "Cannot connect to 127.0.0.1:" + std::to_string(refusing.port()));
        EXPECT_FALSE(fs::exists("3/2")) << refreshing;
    }
}

TEST_F(MenuCacheTest, RefreshPurgesCachedChildrenAndListsAfresh) {
    TestMenuWindow rootWindow("3/");
    SetShortText(rootWindow.state->hostName, root());
    populate(rootWindow);
    TestMenuWindow child("3/1/");
    child.state->parentItem = rootWindow.list.record(1);
    populate(child);
    ASSERT_TRUE(fs::exists("3/1/tarvel.net"));
    const int before = server.connections();
    const Rows rows = rootWindow.texts();

    // Refresh fills the list as the first load does: one insertion, not one per item.
    int insertions = 0;
    QObject::connect(&rootWindow.list, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    fs::create_directories("3/1/0");
    fs::create_directory("3/0"); // left from a menu that had a submenu at position 0
    refresh(rootWindow);
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(server.connections(), before + 1);
    EXPECT_FALSE(fs::exists("3/1/tarvel.net")); // the child will be fetched again
    EXPECT_FALSE(fs::exists("3/1/0"));
    EXPECT_FALSE(fs::exists("3/0"));
    // The children get their directories again when they are opened, not by the listing.
    EXPECT_EQ(entriesOf("3"), (Rows{"tarvel.net"}));
    EXPECT_EQ(rootWindow.texts(), rows);
    EXPECT_EQ(rootWindow.statusLine, "Information Loaded OK");
}

// A refresh purges the whole subtree, also the directories of windows still open below the
// refreshed one's children; their next fetch must still store and show their menus.
TEST_F(MenuCacheTest, WindowsBelowARefreshedMenuStillLoadTheirMenus) {
    server.addFile("docs/gophermap", "1Deeper\t/docs/deeper\n");
    server.addFile("docs/deeper/gophermap", "0Deep text\t/t.txt\n7Find\t/docs/find\n");
    server.addFile("docs/find/gophermap", "0Found\t/f.txt\n");
    TestMenuWindow rootWindow("3/");
    SetShortText(rootWindow.state->hostName, root());
    populate(rootWindow);
    TestMenuWindow docs("3/1/");
    docs.state->parentItem = rootWindow.list.record(1);
    populate(docs);
    TestMenuWindow deeper("3/1/0/");
    deeper.state->parentItem = docs.list.record(0);
    populate(deeper);
    ASSERT_GE(deeper.texts().size(), 2u);
    ASSERT_EQ(deeper.texts()[1], "7Find");

    refresh(rootWindow);
    ASSERT_FALSE(fs::exists("3/1/0"));
    TestMenuWindow found("3/1/0/1/");
    found.state->parentItem = deeper.list.record(1);
    found.state->searchWindow = 1;
    searchText.set("x");
    populate(found);
    ASSERT_FALSE(found.texts().empty());
    EXPECT_EQ(found.texts()[0], "0Found"); // the server's footer lines follow

    refresh(rootWindow);
    TestMenuWindow again("3/1/0/");
    again.state->parentItem = docs.list.record(0);
    populate(again);
    ASSERT_FALSE(again.texts().empty());
    EXPECT_EQ(again.texts()[0], "0Deep text");
}

// A server that cannot be had must look like one, on the first load and on a refresh: the
// reason stays in the status line, the list stays empty and the main window keeps the title
// of the last server that answered.
TEST_F(MenuCacheTest, AFailedFetchSaysWhyAndLeavesTheTitleAlone) {
    RefusingPort refusing;
    const std::string refused = "127.0.0.1:" + std::to_string(refusing.port());
    const auto silentScript = [] {
        return std::vector<PeerStep>{peer::readLine(), peer::awaitClientClose(10000)};
    };
    SetTimeLimits({kConnectTimeLimit, std::chrono::milliseconds(300)});
    for (const bool refreshing : {false, true}) {
        ScriptedPeer silent(silentScript());
        const std::string quiet = "127.0.0.1:" + std::to_string(silent.port());
        const std::pair<std::string, std::string> cases[] = {
            {"no-such-host.invalid", "Host no-such-host.invalid not found"},
            {"no-such-host.invalid:7070", "Host no-such-host.invalid:7070 not found"},
            {refused, "Cannot connect to " + refused},
            {quiet, "No reply from " + quiet},
        };
        for (const auto &[server, text] : cases) {
            SCOPED_TRACE(text + (refreshing ? " (refresh)" : ""));
            fs::remove_all("3");
            fs::create_directory("3");
            if (refreshing)
                WriteFile("3/tarvel.net", "1Old\t/old\th\t70\r\n");
            frame.title = "Tarvel for OS/2 - earlier.example";
            TestMenuWindow window("3/");
            SetShortText(window.state->hostName, server);
            refreshing ? refresh(window) : populate(window);
            EXPECT_EQ(window.statusLine, text);
            EXPECT_EQ(window.list.rowCount(), 0);
            EXPECT_EQ(
                std::count(window.statuses.begin(), window.statuses.end(), "Information Loaded OK"),
                0);
            EXPECT_EQ(frame.title, "Tarvel for OS/2 - earlier.example");
            EXPECT_EQ(window.state->busy.load(), 0);
            EXPECT_FALSE(fs::exists("3/tarvel.net"));
        }
    }
    SetTimeLimits({});
}

// What came before the server fell silent is listed, and the status line says the list is
// not the whole menu.
TEST_F(MenuCacheTest, AMenuThatStallsListsWhatCameAndSaysItBrokeOff) {
    SetTimeLimits({kConnectTimeLimit, std::chrono::milliseconds(300)});
    ScriptedPeer stalling({peer::readLine(), peer::send("1A\t/a\th\t70\r\n0B\t/b\th\t70\r\n"),
                           peer::awaitClientClose(10000)});
    TestMenuWindow window("3/");
    SetShortText(window.state->hostName, "127.0.0.1:" + std::to_string(stalling.port()));
    populate(window);
    SetTimeLimits({});
    EXPECT_EQ(window.texts(), (Rows{"1A", "0B"}));
    EXPECT_EQ(window.statusLine,
              "Reply from 127.0.0.1:" + std::to_string(stalling.port()) + " broken off");
    // Not kept: the next window on this menu fetches it again instead of listing the part
    // from the cache as if it were whole.
    EXPECT_FALSE(fs::exists("3/tarvel.net"));
    EXPECT_EQ(frame.title, "Tarvel for OS/2 - 127.0.0.1:" + std::to_string(stalling.port()));
}

// A hand-written menu served as a file comes without escaping or terminator; a "." line in
// its middle must not hide the items after it.
TEST_F(MenuCacheTest, ADotLineInsideAServedMenuFileIsNotItsEnd) {
    server.addFile("hand.txt", "0One\t/1\th\t70\n.\n0Two\t/2\th\t70\n1Three\t/3\th\t70\n");
    auto parent = std::make_shared<GopherItem>();
    parent->assign({"1", "Hand-made", "/hand.txt", "127.0.0.1", std::to_string(server.port())});
    fs::create_directory("3/0");
    TestMenuWindow window("3/0/");
    window.state->parentItem = parent;
    populate(window);
    EXPECT_EQ(window.texts(), (Rows{"0One", "0Two", "1Three"}));
    EXPECT_EQ(ReadFile("3/0/tarvel.net"),
              "0One\t/1\th\t70\r\n.\r\n0Two\t/2\th\t70\r\n1Three\t/3\th\t70\r\n");
    EXPECT_EQ(window.statusLine, "Information Loaded OK");
}

TEST_F(MenuCacheTest, ShortLinesAreNoItemsAndTakeNoPosition) {
    WriteFile("3/tarvel.net", "1A\t/a\th\t70\r\n\r\n.\r\nabc\r\n7B\t/b\th\t70\r\n");
    TestMenuWindow window("3/");
    SetShortText(window.state->hostName, root());
    populate(window);
    EXPECT_EQ(window.texts(), (Rows{"1A", "7B"}));
    EXPECT_EQ(server.connections(), 0);

    // The refresh skips them the same way.
    ScriptedPeer peer(ScriptedPeer::chunks({"1A\t/a\th\t70\r\n\r\nabc\r\n7B\t/b\th\t70\r\n.\r\n"}));
    SetShortText(window.state->hostName, "127.0.0.1:" + std::to_string(peer.port()));
    refresh(window);
    EXPECT_EQ(window.texts(), (Rows{"1A", "7B"}));
    EXPECT_EQ(entriesOf("3"), (Rows{"tarvel.net"}));
}

// A result lists its text items and the server's info lines, in the reply's order; a reply
// with no item to choose says that the search found nothing.
TEST_F(MenuCacheTest, SearchSendsTheQueryAndListsTextResultsWithTheServersLines) {
    struct Case {
        const char *name;
        std::string reply;
        Rows rows;
        const char *status;
    };
    const Case cases[] = {
        {"items and lines",
         "iResults for your query\t\th\t70\r\n0First\t/r/1\th\t70\r\n1A menu\t/m\th\t70\r\n"
         "0Second\t/r/2\th\t70\r\n9Binary\t/b\th\t70\r\niinfo\t\th\t70\r\n"
         "0Third\t/r/3\th\t70\r\n.\r\n",
         {"iResults for your query", "0First", "0Second", "iinfo", "0Third"},
         "Information Loaded OK"},
        {"only info lines",
         "iNothing matched\t\th\t70\r\n.\r\n",
         {"iNothing matched"},
         "No items found"},
        {"only items that are not listed", "1A menu\t/m\th\t70\r\n.\r\n", {}, "No items found"},
        {"an empty reply", ".\r\n", {}, "No items found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("3");
        fs::create_directory("3");
        ScriptedPeer search(ScriptedPeer::chunks({c.reply}));
        WriteFile("3/tarvel.net", "0a\t/a\th\t70\r\n0b\t/b\th\t70\r\n0c\t/c\th\t70\r\n"
                                  "0d\t/d\th\t70\r\n7Search\t/find\t127.0.0.1\t" +
                                      std::to_string(search.port()) + "\r\n");
        TestMenuWindow rootWindow("3/");
        populate(rootWindow);
        ASSERT_EQ(rootWindow.list.rowCount(), 5);

        searchText.set("gopher clients");
        TestMenuWindow results("3/4/");
        results.state->parentItem = rootWindow.list.record(4);
        results.state->searchWindow = 1;
        populate(results);
        EXPECT_EQ(search.finish().at(0), "/find\tgopher clients\r\n");
        EXPECT_TRUE(fs::exists("3/4.sch"));
        EXPECT_EQ(results.texts(), c.rows);
        EXPECT_EQ(results.statusLine, c.status);
        EXPECT_FALSE(fs::exists("3/4"));
    }
}

// A menu with only info lines is a menu, not a search that found nothing.
TEST_F(MenuCacheTest, AMenuOfInfoLinesOnlyLoadsAsAMenu) {
    WriteFile("3/tarvel.net", "iJust words\t\th\t70\r\n");
    TestMenuWindow window("3/");
    SetShortText(window.state->hostName, root());
    populate(window);
    EXPECT_EQ(window.texts(), (Rows{"iJust words"}));
    EXPECT_EQ(window.statusLine, "Information Loaded OK");
}

TEST_F(MenuCacheTest, ASecondJobLeavesABusyListAlone) {
    WriteFile("3/tarvel.net", "1A\t/a\th\t70\r\n");
    TestMenuWindow window("3/");
    window.state->busy = 1; // another job is filling it
    populate(window);
    EXPECT_EQ(window.list.rowCount(), 0);
    EXPECT_EQ(window.state->busy.load(), 1);
}

// This server ends menus without a lone-dot line and marks its items as Gopher+ items.
TEST(PyGopherMenuTest, MenuWithoutDotLineIsListedWithItsGopherPlusFields) {
    TempDir dir;
    ASSERT_TRUE(PyGopherServer::available()) << "pygopherd is not installed";
    PyGopherServer server;
    server.addFile("a.txt", "hello\n");
    server.addFile("sub/b.txt", "inner\n");
    std::filesystem::create_directory("4");
    TestMainFrame frame;
    TestMenuWindow window("4/");
    SetShortText(window.state->hostName, "127.0.0.1:" + std::to_string(server.port()));
    populate(window);
    ASSERT_EQ(window.texts(), (Rows{"0a", "1sub"})) << server.log(); // it drops extensions
    EXPECT_STREQ(window.list.record(1)->plus(), "+");
    EXPECT_STREQ(window.list.record(1)->host(), "127.0.0.1");
    EXPECT_FALSE(fs::exists("4/1"));

    TestMenuWindow child("4/1/");
    child.state->parentItem = window.list.record(1);
    populate(child);
    EXPECT_EQ(child.texts(), (Rows{"0b"}));
    EXPECT_TRUE(fs::exists("4/1/tarvel.net"));
}

TEST(PurgeDirectoryTest, EmptiesTheTreeLoggingEachDeletion) {
    TempDir dir;
    fs::create_directories("5/1");
    WriteFile("5/tarvel.net", "menu");
    WriteFile("5/0.art", "text");
    WriteFile("5/1/tarvel.net", "child menu");
    loggingEnabled = 1;
    OpenActivityLog();
    PurgeDirectory("5/");
    CloseActivityLog();
    loggingEnabled = 0;
    EXPECT_TRUE(fs::is_directory("5"));
    EXPECT_TRUE(fs::is_empty("5"));

    std::istringstream log(ReadFile("tarvel.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(7));
    std::sort(lines.begin() + 1, lines.end() - 1);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Log Open", "Deleting directory:5/1 : rc=0",
                                        "Deleting file:5/0.art", "Deleting file:5/1/tarvel.net",
                                        "Deleting file:5/tarvel.net", "Log Closed"}));
}

} // namespace
