// Servers that send what no server should, into real menu and article windows: the program
// loads what can be loaded, never crashes, says what happened, and its window thread is never
// held up long enough for a person to notice.

#include "article/DocumentWindow.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TempDir.h"
#include "transport/TimeLimits.h"
#include "widgets/TextView.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
// Literals with "s" keep the NUL bytes inside them.
using namespace std::string_literals;

// The longest the window thread may be busy at a stretch, and the longest it may go without
// serving its events at all (a wait counts there, and so does a machine busy with other
// tests). The sanitizer build runs several times slower, so there only a freeze of a second
// fails.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kLongestBlockMs = 1000;
constexpr qint64 kLongestSilenceMs = 5000;
#else
constexpr qint64 kLongestBlockMs = 100;
constexpr qint64 kLongestSilenceMs = 1000;
#endif

// Ticks on the window thread and reads the thread's own CPU clock at each tick: the most CPU
// time spent between two ticks is the longest the thread was kept from its events by work of
// its own. Time the machine gave to other processes does not count, so a busy test machine
// does not make a slow window.
class BlockWatch {
public:
    BlockWatch() {
        lastTick_ = threadCpuMs();
        sinceTick_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = threadCpuMs();
            longest_ = std::max(longest_, now - lastTick_);
            lastTick_ = now;
            longestSilence_ = std::max(longestSilence_, sinceTick_.restart());
        });
        timer_.start(5);
    }
    qint64 longest() const { return longest_; }
    qint64 longestSilence() const { return longestSilence_; }

private:
    static qint64 threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 lastTick_ = 0;
    qint64 longest_ = 0;
    qint64 longestSilence_ = 0;
};

std::string repeated(const std::string &line, int count) {
    std::string text;
    text.reserve(line.size() * count + 3);
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// Every byte value as an item type, each on a line of its own.
std::string everyTypeByte() {
    std::string menu;
    for (int b = 0; b < 256; ++b)
        if (b != '\n')
            menu += std::string(1, static_cast<char>(b)) + "Item\t/s\th\t70\r\n";
    return menu;
}

// Sends `bytes` one at a time, two seconds apart, then closes.
std::vector<PeerStep> drip(const std::string &bytes) {
    std::vector<PeerStep> script{peer::readLine()};
    for (const char c : bytes) {
        script.push_back(peer::send(std::string(1, c)));
        script.push_back(peer::pause(2000));
    }
    script.push_back(peer::close());
    return script;
}

std::vector<PeerStep> reply(const std::string &bytes) {
    return {peer::readLine(), peer::send(bytes), peer::close()};
}

// Reads the request and never answers. Cases that use it wait for a receive limit of a second
// instead of the usual minute.
std::vector<PeerStep> silence() {
    return {peer::readLine(), peer::awaitClientClose(20000)};
}

// The receive limit for one case: a second for a silent server, else the usual one, so a slow
// drip is never taken for silence.
class LimitsForCase {
public:
    explicit LimitsForCase(const std::vector<PeerStep> &script) {
        if (std::any_of(script.begin(), script.end(),
                        [](const PeerStep &s) { return s.kind == PeerStep::AwaitClientClose; }))
            SetTimeLimits({5s, 1s});
    }
    ~LimitsForCase() { SetTimeLimits({}); }
};

const std::string kTwentyMegabyteLine(20u << 20, 'x');

// A status text that a loading job shows while it still works.
bool inProgress(const std::string &status) {
    return status.empty() || status.starts_with("Connecting to") || status.starts_with("Loading") ||
           status.starts_with("Parsing") || status.ends_with("bytes transferred ") ||
           status.starts_with("Purging");
}

class HostilePeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        previousBeep = SetBeepHandler([](int, int) {});
        previousBox = SetMessageBoxHandler(
            [this](QWidget *, const QString &text, auto) { boxes.push_back(text.toStdString()); });
        fs::create_directory("3");
        area.resize(1000, 700);
        area.show();
    }
    void TearDown() override {
        SetBeepHandler(previousBeep);
        SetMessageBoxHandler(previousBox);
        CloseProfile();
    }

    MenuWindow &openRoot(int port) {
        const std::string name = "127.0.0.1:" + std::to_string(port);
        MenuWindow *window = MenuWindow::create(&area, QString::fromStdString(name));
        SendMsg(window->handle(), UM_SETSERVER, 3, name.c_str());
        SendMsg(window->handle(), UM_OPENWINDOW, nullptr, 3);
        return *window;
    }

    // The window thread kept serving its events while the case ran; its windows then close.
    void expectServedThroughout(const BlockWatch &watch, const char *name) {
        EXPECT_LE(watch.longest(), kLongestBlockMs);
        EXPECT_LE(watch.longestSilence(), kLongestSilenceMs);
        std::fprintf(stderr, "%s: window thread busy for at most %lld ms\n", name,
                     static_cast<long long>(watch.longest()));
        area.closeAllSubWindows();
        ServeUntil([] { return false; }, 50);
    }

    static bool menuDone(const MenuWindow &window) {
        return window.state()->busy.load() == 0 &&
               !inProgress(window.statusLine()->text().toStdString());
    }

    TempDir dir;
    QMdiArea area;
    std::vector<std::string> boxes;
    BeepHandler previousBeep;
    MessageBoxHandler previousBox;
};

struct MenuCase {
    const char *name;
    std::vector<PeerStep> script;
    int rows;           // how many records the list ends with
    const char *status; // the status text it ends with; "%s" is the server
};

TEST_F(HostilePeerTest, MenusLoadWhatCanBeLoadedAndSayWhatHappened) {
    const MenuCase cases[] = {
        {"lines without TABs", reply("iNo tabs at all\r\nplain words here\r\n.\r\n"), 2,
         "Information Loaded OK"},
        // A CR as the type leaves an empty line, which is no item.
        {"every byte value as the type", reply(everyTypeByte() + ".\r\n"), 254,
         "Information Loaded OK"},
        {"NUL bytes inside fields", reply("1A\0B\t/s\0x\th\t70\r\n.\r\n"s), 1,
         "Information Loaded OK"},
        {"bare CR and bare LF",
         reply("1One\t/1\th\t70\r1Two\t/2\th\t70\n1Three\t/3\th\t70\r\n.\r\n"), 2,
         "Information Loaded OK"},
        {"a 20 MB line", reply("1" + kTwentyMegabyteLine + "\t/s\th\t70\r\n.\r\n"), 1,
         "Information Loaded OK"},
        {"a 1,000,000-line menu", reply(repeated("iLine\t\terror.host\t1\r\n", 1000000) + ".\r\n"),
         1000000, "Information Loaded OK"},
        {"data after the terminator", reply("1A\t/a\th\t70\r\n.\r\n1After\t/b\th\t70\r\n"), 2,
         "Information Loaded OK"},
        {"a reset mid-line",
         {peer::readLine(), peer::send("1Whole\t/w\th\t70\r\n1Half\t/h"), peer::pause(100),
          peer::reset()},
         2,
         "Reply from %s broken off"},
        {"one byte every two seconds", drip("iAB\n"), 0, "Information Loaded OK"},
        {"an empty reply", reply(""), 0, "No reply from %s"},
        {"silence", silence(), 0, "No reply from %s"},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("3");
        fs::create_directory("3");
        LimitsForCase limits(c.script);
        ScriptedPeer server(c.script);
        BlockWatch watch;
        MenuWindow &window = openRoot(server.port());
        ASSERT_TRUE(ServeUntil([&] { return menuDone(window); }, 60000));
        EXPECT_EQ(window.items()->rowCount(), c.rows);
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        std::string status = c.status;
        if (const auto at = status.find("%s"); at != std::string::npos)
            status.replace(at, 2, host);
        EXPECT_EQ(window.statusLine()->text().toStdString(), status);
        expectServedThroughout(watch, c.name);
        server.finish();
    }
    EXPECT_TRUE(boxes.empty());
}

struct ArticleCase {
    const char *name;
    std::vector<PeerStep> script;
    std::string shown; // the view's text once the job is done; status texts included
    std::size_t lines; // when `shown` is empty: how many lines the view holds
};

TEST_F(HostilePeerTest, DocumentsShowWhatCameAndNeverFreezeTheWindow) {
    const ArticleCase cases[] = {
        {"NUL bytes", reply("one\0two\r\n"s), "one\0two\n\n"s, 0},
        {"bare CR and bare LF", reply("a\rb\nc\r\n"), "a\nb\nc\n\n", 0},
        {"a 20 MB line", reply(kTwentyMegabyteLine + "\r\n"), "", 321},
        {"data after the terminator", reply("text\r\n.\r\nafter\r\n"), "text\n.\nafter\n\n", 0},
        {"a reset mid-line",
         {peer::readLine(), peer::send("first\r\nsec"), peer::pause(100), peer::reset()},
         "first\nsec\n",
         0},
        {"an empty reply", reply(""), "No reply from %s", 0},
        {"one byte every two seconds", drip("ab\n"), "ab\n\n", 0},
        {"silence", silence(), "No reply from %s", 0},
    };
    for (const ArticleCase &c : cases) {
        SCOPED_TRACE(c.name);
        LimitsForCase limits(c.script);
        ScriptedPeer server(c.script);
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        // The menu comes from the cache: only the document meets the server.
        fs::create_directories("3");
        {
            FILE *f = std::fopen("3/tarvel.net", "w");
            std::fprintf(f, "0Doc\t/doc\t127.0.0.1\t%d\r\n", server.port());
            std::fclose(f);
        }
        MenuWindow &menu = openRoot(server.port());
        ASSERT_TRUE(ServeUntil([&] { return menuDone(menu); }));
        menu.list()->selectRecord(menu.items()->recordAt(0));
        BlockWatch watch;
        SendMsg(menu.handle(), WM_COMMAND, MenuWindow::CmdView);
        auto *article = dynamic_cast<DocumentWindow *>(
            area.subWindowList(QMdiArea::CreationOrder).back()->widget());
        ASSERT_NE(article, nullptr);
        ASSERT_TRUE(ServeUntil([&] { return server.finished(); }, 60000));
        std::string shown = c.shown;
        if (const auto at = shown.find("%s"); at != std::string::npos)
            shown.replace(at, 2, host);
        const auto text = [&] { return article->view()->toPlainText().toStdString(); };
        if (c.lines == 0) {
            EXPECT_TRUE(ServeUntil([&] { return text() == shown; }, 10000)) << text();
        } else {
            EXPECT_TRUE(ServeUntil(
                [&] { return article->view()->document()->blockCount() >= int(c.lines); }, 30000));
            EXPECT_EQ(article->view()->document()->blockCount(), int(c.lines));
        }
        expectServedThroughout(watch, c.name);
        fs::remove_all("3");
        server.finish();
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
