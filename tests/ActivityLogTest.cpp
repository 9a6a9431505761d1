/*
 * Tests the activity log's life in a temporary directory: OpenActivityLog, LogMessage and
 * CloseActivityLog are driven through the global loggingEnabled switch, and each check reads
 * tarvel.log back as lines. The tests expect every line to begin with a stamp of two digits, a
 * colon, two digits and "->", which textOf skips. The fixture closes the log and switches logging
 * off after every test, so no test inherits an open file or an enabled switch.
 */
#include "platform/ActivityLog.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the file from disk at the moment of the call, so it sees only what has already been
// flushed, even while the log is still open.
std::vector<std::string> logLines() {
    std::istringstream in(ReadFile("tarvel.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string textOf(const std::string &line) {
    // The stamp is seven characters, e.g. "12:34->now" gives "now".
    return line.substr(7);
}

// Local seconds and hundredths as one count of hundredths within the minute.
int hundredthsNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Example: 12 seconds and 345000000 nanoseconds give 12 * 100 + 34 = 1234, in the same units
    // as a stamp read as seconds and hundredths.
    return local.tm_sec * 100 + static_cast<int>(now.tv_nsec / 10000000);
}

class ActivityLogTest : public ::testing::Test {
protected:
    void TearDown() override {
        CloseActivityLog();
        loggingEnabled = 0;
    }
    TempDir dir;
};

TEST_F(ActivityLogTest, OffDeletesOldLogAndWritesNothing) {
    WriteFile("tarvel.log", "an old run\n");
    loggingEnabled = 0;
    // With logging off, opening removes the old file, and nothing written afterwards creates it
    // again.
    OpenActivityLog();
    EXPECT_EQ(LogMessage("Tarvel:Started"), 0);
    CloseActivityLog();
    EXPECT_FALSE(std::filesystem::exists("tarvel.log"));
}

TEST_F(ActivityLogTest, OnWritesStampedFlushedLinesFromOpenToClose) {
    WriteFile("tarvel.log", "an old run\n");
    loggingEnabled = 1;
    OpenActivityLog();
    LogMessage("ServerDirectory = %ld", -1L);
    // Flushed per line: the file on disk already holds it while the log is still open.
    auto lines = logLines();
    // Two lines: the "Log Open" line written on opening, then the message; the -1L checks that %ld
    // prints a negative long.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(textOf(lines[1]), "ServerDirectory = -1");
    CloseActivityLog();

    lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    const std::regex stamp(R"(^\d\d:\d\d->.*$)");
    for (const auto &line : lines)
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
    EXPECT_EQ(textOf(lines[0]), "Log Open");
    EXPECT_EQ(textOf(lines[2]), "Log Closed");
}

TEST_F(ActivityLogTest, StampIsSecondsAndHundredthsOfLocalTime) {
    loggingEnabled = 1;
    OpenActivityLog();
    const int before = hundredthsNow();
    LogMessage("now");
    const int after = hundredthsNow();
    const std::string line = logLines().at(1);
    // "07:42" reads as 7 * 100 + 42 = 742, comparable with hundredthsNow.
    const int stamped = std::stoi(line.substr(0, 2)) * 100 + std::stoi(line.substr(3, 2));
    // Within [before, after], counting around the end of the minute.
    EXPECT_LE((stamped - before + 6000) % 6000, (after - before + 6000) % 6000) << line;
}

TEST_F(ActivityLogTest, MessageLengthsUpToTheBufferAreWrittenWholeLongerOnesCut) {
    loggingEnabled = 1;
    OpenActivityLog();
    // 4095 characters must come back whole; the 6000-character message must come back as its first
    // 4095 only.
    const std::string whole(4095, 'w');
    const std::string longer(6000, 'x');
    LogMessage("%s", whole.c_str());
    LogMessage("%s", longer.c_str());
    const auto lines = logLines();
    EXPECT_EQ(textOf(lines.at(1)), whole);
    EXPECT_EQ(textOf(lines.at(2)), longer.substr(0, 4095));
}

TEST_F(ActivityLogTest, MessageBeforeTheLogIsOpenIsDropped) {
    loggingEnabled = 1;
    // LogMessage returns 0 and writes nothing here: after opening, only the "Log Open" line is in
    // the file.
    EXPECT_EQ(LogMessage("Profile Write Error: [%s]=%s", "Server", "x"), 0);
    OpenActivityLog();
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(textOf(lines[0]), "Log Open");
}

TEST_F(ActivityLogTest, LinesOfConcurrentThreadsNeverMix) {
    loggingEnabled = 1;
    OpenActivityLog();
    // Each line carries a run of 200 copies of its thread's letter, so characters of another
    // thread inside a line would break the pattern below.
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            const std::string body(200, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                LogMessage("%d:%s:%d", t, body.c_str(), i);
        });
    for (auto &t : threads)
        t.join();
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u + kThreads * kLines);
    // Group 1 is the thread number and group 2 its letter; \2{199} makes the letter repeat to a
    // run of 200, and the check below ties the two together, e.g. thread 2 must write 'c'.
    const std::regex intact(R"(^\d\d:\d\d->([0-3]):([a-d])\2{199}:\d+$)");
    for (size_t i = 1; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, intact)) << lines[i];
        EXPECT_EQ(m[1].str()[0] - '0', m[2].str()[0] - 'a');
    }
}

TEST_F(ActivityLogTest, UncreatableLogLeavesTheProgramRunning) {
    // A directory of that name (not empty, so it is not deleted) blocks the file.
    std::filesystem::create_directories("tarvel.log/keep");
    loggingEnabled = 1;
    OpenActivityLog();
    EXPECT_EQ(LogMessage("Tarvel:Started"), 0);
    CloseActivityLog();
    // The directory is still there, and the LogMessage call above returned 0.
    EXPECT_TRUE(std::filesystem::is_directory("tarvel.log"));
}

} // namespace
