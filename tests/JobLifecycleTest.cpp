// Jobs against closed windows and servers that accept and never answer: the slot comes
// back, nothing a job stores outlives its window's close, a stalled transfer keeps what
// arrived, and a window closed while its large menu is parsed frees nothing under the job.

#include "jobs/ArticleFetch.h"
#include "jobs/MenuCache.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMenuWindow.h"
#include "transport/ConnectionSlots.h"
#include "transport/TimeLimits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sets the time limits for one test and puts the usual ones back after it.
class LimitsForTest {
public:
    explicit LimitsForTest(TransferTimeLimits limits) { SetTimeLimits(limits); }
    ~LimitsForTest() { SetTimeLimits({}); }
};

// Reads the request and holds the connection, sending `first` if anything, until the
// client lets go.
std::unique_ptr<ScriptedPeer> stallingPeer(const std::string &first = {}) {
    std::vector<PeerStep> script{peer::readLine()};
    if (!first.empty())
        script.push_back(peer::send(first));
    script.push_back(peer::awaitClientClose(120000));
    return std::make_unique<ScriptedPeer>(script);
}

std::string hostAt(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// A window of one kind with its job, and the window's close: the flag first, then what
// RemoveList and RemoveArticle delete.
class Subject {
public:
    virtual ~Subject() = default;
    virtual void start() = 0;
    virtual std::string status() const = 0;
    virtual void close() = 0;
    virtual std::string storedFile() const = 0;
    RunningJob &job() { return *job_; }

protected:
    std::unique_ptr<RunningJob> job_;
};

class MenuSubject : public Subject {
public:
    explicit MenuSubject(int port)
        : window_(std::make_unique<TestMenuWindow>("3/")) {
        SetShortText(window_->state->hostName, hostAt(port));
    }
    void start() override {
        job_ =
            std::make_unique<RunningJob>([state = window_->state] { PopulateClientWindow(state); });
    }
    std::string status() const override { return window_ ? window_->statusLine : ""; }
    void close() override {
        window_->state->closed.set();
        PurgeDirectory("3/");
        window_.reset();
    }
    std::string storedFile() const override { return "3/tarvel.net"; }

private:
    std::unique_ptr<TestMenuWindow> window_;
};

class ArticleSubject : public Subject {
public:
    explicit ArticleSubject(int port)
        : window_(std::make_unique<StatusWindow>())
        , state_(std::make_shared<DocumentState>()) {
        state_->window = window_->handle();
        state_->articleFile = "3/4.art";
        state_->item.assign({"0", "News", "/news.txt", "127.0.0.1", std::to_string(port)});
    }
    void start() override {
        job_ = std::make_unique<RunningJob>([state = state_] { FetchArticle(state); });
    }
    std::string status() const override {
        const auto texts = window_ ? window_->statusTexts() : std::vector<std::string>{};
        return texts.empty() ? "" : texts.back();
    }
    void close() override {
        state_->closed.set();
        fs::remove(state_->articleFile);
        window_.reset();
    }
    std::string storedFile() const override { return "3/4.art"; }

private:
    std::unique_ptr<StatusWindow> window_;
    std::shared_ptr<DocumentState> state_;
};

enum class Wait { ForSlot, ForConnect, ForFirstByte, ForData };

struct CloseCase {
    const char *name;
    bool article;
    Wait wait;
};

// The limits stay at their usual half and whole minute: only the close can end these waits
// within the test's few seconds.
TEST(JobLifecycleTest, AWindowClosedWhileItsJobWaitsGetsTheSlotBackAndNoFile) {
    const CloseCase cases[] = {
        {"menu waiting for a slot", false, Wait::ForSlot},
        {"menu waiting for the connect", false, Wait::ForConnect},
        {"menu waiting for the first byte", false, Wait::ForFirstByte},
        {"menu waiting for data", false, Wait::ForData},
        {"article waiting for a slot", true, Wait::ForSlot},
        {"article waiting for the connect", true, Wait::ForConnect},
        {"article waiting for the first byte", true, Wait::ForFirstByte},
        {"article waiting for data", true, Wait::ForData},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory("3");
        TestMainFrame frame;
        // Data waits come after a first chunk: the file is being written when the close comes.
        auto stalling = stallingPeer(c.wait == Wait::ForFirstByte ? "" : "1Partial\t/p\th\t70\r\n");
        UnansweredPort unanswered;
        std::vector<int> held;
        if (c.wait == Wait::ForSlot)
            while (FreeSlots() > 0)
                held.push_back(NetGetConnection());
        const int port = c.wait == Wait::ForConnect ? unanswered.port() : stalling->port();

        std::unique_ptr<Subject> subject;
        if (c.article)
            subject = std::make_unique<ArticleSubject>(port);
        else
            subject = std::make_unique<MenuSubject>(port);
        subject->start();
        // Waiting for data, the file is there with the first chunk in it; the status line has
        // already gone on to the byte count.
        if (c.wait == Wait::ForData) {
            ASSERT_TRUE(ServeUntil([&] { return fs::exists(subject->storedFile()); }));
        } else if (c.wait == Wait::ForFirstByte) {
            ASSERT_TRUE(ServeUntil([&] { return stalling->linesSoFar() == 1; }));
        } else {
            ASSERT_TRUE(ServeUntil([&] { return subject->status().starts_with("Connecting to"); }));
        }
        ServeUntil([] { return false; }, 200); // well inside the wait now

        QElapsedTimer sinceClose;
        sinceClose.start();
        subject->close();
        EXPECT_TRUE(subject->job().awaitServing(5000));
        EXPECT_LT(sinceClose.elapsed(), 2000);
        for (const int slot : held)
            NetReleaseConnection(slot);
        EXPECT_EQ(FreeSlots(), activeConnectionSlots.load());
        EXPECT_FALSE(fs::exists(subject->storedFile()));
        EXPECT_TRUE(fs::is_empty("3"));
        // The server sees its connection closed, not merely left.
        if (c.wait == Wait::ForFirstByte || c.wait == Wait::ForData) {
            EXPECT_TRUE(ServeUntil([&] { return stalling->finished(); }, 3000));
        }
    }
}

struct SixthCase {
    const char *name;
    bool closeTheFive;
};

// Five windows on servers that accept and never answer hold every slot; a sixth window on
// a good server waits for one.
TEST(JobLifecycleTest, FiveSilentServersHoldTheSixthWindowOnlyUntilTheirTimeIsUp) {
    const SixthCase cases[] = {
        {"the five time out", false},
        {"the five windows are closed", true},
    };
    for (const SixthCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto limit = c.closeTheFive ? kReceiveTimeLimit : 1000ms;
        LimitsForTest limits({limit, limit});
        TempDir dir;
        TestMainFrame frame;
        GopherServer good;
        good.addFile("gophermap", "0Hello\t/hello.txt\n");

        std::vector<std::unique_ptr<ScriptedPeer>> silent;
        std::vector<std::unique_ptr<MenuSubject>> five;
        for (int i = 0; i < 5; ++i) {
            silent.push_back(stallingPeer());
            five.push_back(std::make_unique<MenuSubject>(silent.back()->port()));
            five.back()->start();
        }
        ASSERT_TRUE(ServeUntil([&] { return FreeSlots() == 0; }));

        TestMenuWindow sixth("6/");
        SetShortText(sixth.state->hostName, hostAt(good.port()));
        RunningJob job([state = sixth.state] { PopulateClientWindow(state); });
        QElapsedTimer waiting;
        waiting.start();
        ServeUntil([] { return false; }, 300);
        EXPECT_EQ(sixth.statusLine, "Connecting to " + hostAt(good.port()) + "...");

        if (c.closeTheFive)
            for (auto &window : five)
                window->close();
        EXPECT_TRUE(job.awaitServing(c.closeTheFive ? 3000 : 1000 + 4000));
        ASSERT_FALSE(sixth.texts().empty());
        EXPECT_EQ(sixth.texts()[0], "0Hello");
        EXPECT_EQ(sixth.statusLine, "Information Loaded OK");
        if (c.closeTheFive) {
            EXPECT_LT(waiting.elapsed(), 3000);
        }
        for (auto &window : five)
            EXPECT_TRUE(window->job().awaitServing(5000));
        EXPECT_EQ(FreeSlots(), activeConnectionSlots.load());
    }
}

TEST(JobLifecycleTest, AReplyThatStallsKeepsWhatArrived) {
    LimitsForTest limits({kConnectTimeLimit, 500ms});
    TempDir dir;
    fs::create_directory("3");
    TestMainFrame frame;
    const std::string arrived = "0First\t/1\th\t70\r\n1Second\t/2\th\t70\r\n";
    auto peer = stallingPeer(arrived);
    TestMenuWindow window("3/");
    SetShortText(window.state->hostName, hostAt(peer->port()));
    RunJobServingMessages([&] { PopulateClientWindow(window.state); });

    EXPECT_EQ(window.texts(), (std::vector<std::string>{"0First", "1Second"}));
    // Listed, but not cached as if it were the whole menu.
    EXPECT_FALSE(fs::exists("3/tarvel.net"));
    EXPECT_FALSE(fs::exists("3/1")); // nothing is stored for the submenu before it is opened
    // The list is not the whole menu, and the status line must not read as if it were.
    EXPECT_EQ(window.statusLine, "Reply from " + hostAt(peer->port()) + " broken off");
    EXPECT_EQ(FreeSlots(), activeConnectionSlots.load());
}

// A menu far too large to be parsed before the window goes: its records must not be freed
// under the job (the sanitizer build shows any write into freed memory).
TEST(JobLifecycleTest, AWindowClosedWhileItsLargeMenuIsParsedFreesNothingUnderTheJob) {
    const std::string menu = LargeMenu(1'000'000);
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh ? "refresh" : "first load");
        TempDir dir;
        fs::create_directory("3");
        TestMainFrame frame;
        ScriptedPeer peer({peer::readLine(), peer::send(menu), peer::close()});
        auto window = std::make_unique<TestMenuWindow>("3/");
        SetShortText(window->state->hostName, hostAt(peer.port()));
        const auto state = window->state;
        RunningJob job([state, refresh] {
            if (refresh)
                RefreshClientWindow(state);
            else
                PopulateClientWindow(state);
        });
        ASSERT_TRUE(
            ServeUntil([&] { return window->statusLine.starts_with("Loading data"); }, 60000));
        window.reset(); // the list and its model go with the window
        EXPECT_TRUE(job.awaitServing(10000));
        EXPECT_EQ(state->busy.load(), 0);
        // It stopped at the close rather than going on making directories for every item.
        EXPECT_LT(std::distance(fs::directory_iterator("3"), fs::directory_iterator()), 900000);
    }
}

} // namespace
