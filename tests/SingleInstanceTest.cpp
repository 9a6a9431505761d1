// One program per data directory: later starts hand their link to the program running there
// and end without touching the directory; a crashed program's lock is taken over; a hung one
// makes a later start give up; and the listener stays bounded whatever a local peer sends.
#include "shell/SingleInstance.h"

#include "tests/support/GopherServer.h"
#include "tests/support/TarvelProcess.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const QStringList kPrimaryOptions{QStringLiteral("-l"), QString::fromLatin1(kRefusingServerOption)};

// A primary in directory, up to its main window, so that it listens and logs what it gets.
std::unique_ptr<RunningTarvel> StartPrimary(const fs::path &directory) {
    auto primary = std::make_unique<RunningTarvel>(directory, kPrimaryOptions);
    EXPECT_TRUE(WaitForLogLine(directory, "Main:Creating main window"));
    return primary;
}

void ExpectHandedOver(const EndedTarvel &later) {
    EXPECT_TRUE(later.ended);
    EXPECT_FALSE(later.crashed);
    EXPECT_EQ(later.code, 0) << later.errors;
}

size_t Count(const std::vector<std::string> &lines, const std::string &line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Each test's sockets go to a runtime directory of its own, as a session's would, so that
// programs the test kills leave nothing behind.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() {
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", runtime_.string().c_str());
    }
    ~SingleInstanceTest() override { qunsetenv("XDG_RUNTIME_DIR"); }

    // A data directory beside the others of this test.
    fs::path dataDirectory(const std::string &name) const {
        const fs::path path = root_.path() / name;
        fs::create_directories(path);
        return path;
    }

private:
    TempDir root_{false};
    fs::path runtime_ = root_.path() / "run";
};

struct LaterStart {
    QStringList arguments;
    std::string primaryLogs;
};

// Each later start ends at once with 0, and the primary gets its link, or nothing (raise)
// when it has none; none of them opens the profile or the log, even with options that would
// write both, nor takes an old lock of a running program.
TEST_F(SingleInstanceTest, LaterStartsHandTheirLinkToThePrimaryAndEnd) {
    const fs::path dir = dataDirectory("data");
    const auto primary = StartPrimary(dir);
    // A program runs for hours: its lock's age must not make it look abandoned.
    fs::last_write_time(dir / SingleInstance::kLockFile,
                        fs::file_time_type::clock::now() - std::chrono::hours(5));
    const std::vector<LaterStart> starts = {
        {{"gopher://127.0.0.1:1/0/doc"}, "Tarvel:Link handed over gopher://127.0.0.1:1/0/doc"},
        {{"-l", "-sother.example", "GOPHERS://Host:7070/1/a b"},
         "Tarvel:Link handed over GOPHERS://Host:7070/1/a b"},
        {{"-l"}, "Tarvel:Raise handed over"},
        {{"http://example.org/", "-s"}, "Tarvel:Raise handed over"},
    };
    for (const auto &start : starts) {
        SCOPED_TRACE(start.arguments.join(' ').toStdString());
        ExpectHandedOver(RunTarvelToEnd(dir, start.arguments));
        EXPECT_TRUE(WaitForLogLine(dir, start.primaryLogs));
    }
    const auto log = LogLines(dir);
    EXPECT_EQ(Count(log, "Log Open"), 1u);
    EXPECT_EQ(Count(log, "Tarvel:Raise handed over"), 2u);
    EXPECT_EQ(ReadFile(dir / "tarvel.ini").find("other.example"), std::string::npos);
}

// The whole way against a real server: the item of a link handed over opens in the running
// program, which fetches its document.
TEST_F(SingleInstanceTest, RunningProgramOpensTheItemOfALinkHandedOver) {
    if (!GopherServer::available())
        GTEST_SKIP() << "gophernicus is missing";
    GopherServer server;
    server.addFile("doc.txt", "Handed over from a later start\n");
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    const fs::path dir = dataDirectory("data");
    const RunningTarvel primary(dir, {"-l", QString::fromStdString("-s" + address)});
    ASSERT_TRUE(WaitForLogLine(dir, "Main:Creating main window"));

    const std::string link = "gopher://" + address + "/0/doc.txt";
    ExpectHandedOver(RunTarvelToEnd(dir, {QString::fromStdString(link)}));
    ASSERT_TRUE(WaitForLogLine(dir, "Tarvel:Link handed over " + link));
    // Chosen as in a menu, and the document read from the server into a window.
    EXPECT_TRUE(WaitForLogLine(dir, "ProcessSelection:" + link));
    const auto read = [&] {
        const auto lines = LogLines(dir);
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string &line) { return line.starts_with("Filename="); });
    };
    for (int i = 0; i < 1500 && !read(); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(read()) << ReadFile(dir / "tarvel.log");
}

// A program that crashed leaves its lock behind; the next start takes it over and is the
// one that later starts find.
TEST_F(SingleInstanceTest, CrashedProgramsLockIsTakenOver) {
    const fs::path dir = dataDirectory("data");
    auto crashed = StartPrimary(dir);
    crashed->kill();
    ASSERT_TRUE(fs::exists(dir / SingleInstance::kLockFile));
    fs::remove(dir / "tarvel.log"); // so that the next program's start is seen, not this one's

    const auto primary = StartPrimary(dir);
    ExpectHandedOver(RunTarvelToEnd(dir, {"gopher://127.0.0.1:1/1/"}));
    EXPECT_TRUE(WaitForLogLine(dir, "Tarvel:Link handed over gopher://127.0.0.1:1/1/"));
}

// Two directories side by side each have their own program, and a link goes to the one of
// the directory it was started in.
TEST_F(SingleInstanceTest, DirectoriesSideBySideEachHaveTheirOwnProgram) {
    const fs::path first = dataDirectory("a");
    const fs::path second = dataDirectory("b");
    const auto firstPrimary = StartPrimary(first);
    const auto secondPrimary = StartPrimary(second);

    ExpectHandedOver(RunTarvelToEnd(second, {"gopher://127.0.0.1:1/0/for-b"}));
    ExpectHandedOver(RunTarvelToEnd(first, {"gopher://127.0.0.1:1/0/for-a"}));
    EXPECT_TRUE(WaitForLogLine(first, "Tarvel:Link handed over gopher://127.0.0.1:1/0/for-a"));
    EXPECT_TRUE(WaitForLogLine(second, "Tarvel:Link handed over gopher://127.0.0.1:1/0/for-b"));
    EXPECT_EQ(Count(LogLines(first), "Tarvel:Link handed over gopher://127.0.0.1:1/0/for-b"), 0u);
    EXPECT_EQ(Count(LogLines(second), "Tarvel:Link handed over gopher://127.0.0.1:1/0/for-a"), 0u);
}

// A program that holds the lock but never answers: a later start gives up, says so, and
// leaves the directory as it was.
TEST_F(SingleInstanceTest, HungProgramMakesALaterStartGiveUpWithoutTouchingTheDirectory) {
    const fs::path dir = dataDirectory("data");
    const auto primary = StartPrimary(dir);
    primary->signal(SIGSTOP);
    const auto before = DirectorySnapshot(dir);

    const auto later = RunTarvelToEnd(dir, {"-l", "-sother.example", "gopher://x/"});
    EXPECT_TRUE(later.ended);
    EXPECT_FALSE(later.crashed);
    EXPECT_NE(later.code, 0);
    EXPECT_NE(later.errors.find("does not answer"), std::string::npos) << later.errors;
    EXPECT_EQ(DirectorySnapshot(dir), before);
}

// Runs the window thread's events until done() holds, within a bound that only catches a hang.
template <typename Done>
bool PumpUntil(Done done) {
    const QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A later start in this process, on a thread of its own: it waits for the answer that the
// window thread gives.
SingleInstance::Start HandOverFromAThread(const QString &directory, const std::string &text) {
    std::atomic<bool> finished{false};
    SingleInstance::Start result = SingleInstance::Start::Primary;
    std::thread later([&] {
        SingleInstance instance(directory);
        result = instance.start(text);
        finished = true;
    });
    PumpUntil([&] { return finished.load(); });
    later.join();
    return result;
}

// Local peers that send garbage, too much or nothing are cut off without holding up the
// window thread, and a later start still hands over a text of the largest size with every
// byte as it was, separators and NUL included; a longer one is refused by the later start.
TEST_F(SingleInstanceTest, ListenerCutsOffBadPeersAndTakesWholeTextsUpToItsLimit) {
    const QString directory = QString::fromStdString(dataDirectory("data").string());
    SingleInstance primary(directory);
    ASSERT_EQ(primary.start({}), SingleInstance::Start::Primary);
    std::vector<std::string> received;
    primary.setReceiver([&](const std::string &text) { received.push_back(text); });

    const std::vector<QByteArray> peerBytes = {
        "garbage",  "123456:", "5:hello!", ":x,", "9000:" + QByteArray(9000, 'x') + ",",
        "10:short", "",
    };
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (const auto &bytes : peerBytes) {
        peers.push_back(std::make_unique<QLocalSocket>());
        peers.back()->connectToServer(SingleInstance::serverName(directory));
        ASSERT_TRUE(peers.back()->waitForConnected(5000));
        peers.back()->write(bytes);
        peers.back()->flush();
    }

    std::string largest(SingleInstance::kMaxText, 'u');
    largest.replace(0, 12, std::string("1:,\0\n\t:x,\r\x7f", 12));
    EXPECT_EQ(HandOverFromAThread(directory, largest), SingleInstance::Start::HandedOver);
    EXPECT_EQ(HandOverFromAThread(directory, largest + "u"), SingleInstance::Start::Failed);
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_TRUE(PumpUntil([&] {
        return std::all_of(peers.begin(), peers.end(), [](const auto &peer) {
            return peer->state() == QLocalSocket::UnconnectedState;
        });
    }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], largest);
}

// The socket is named after the directory itself, however the path to it is written.
TEST_F(SingleInstanceTest, SocketNameFollowsTheCanonicalDirectory) {
    TempDir root(false);
    fs::create_directory(root.path() / "a");
    fs::create_directory(root.path() / "b");
    fs::create_directory_symlink(root.path() / "a", root.path() / "link");
    const auto name = [&](const std::string &relative) {
        return SingleInstance::serverName(
            QString::fromStdString((root.path() / relative).string()));
    };
    EXPECT_EQ(name("a"), name("b/../a"));
    EXPECT_EQ(name("a"), name("link"));
    EXPECT_NE(name("a"), name("b"));
    EXPECT_LT(name("a").size(), 100); // within a socket address wherever it lives
}

} // namespace
