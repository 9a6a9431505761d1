#include "gopher/ServerList.h"

#include "gopher/BookmarkFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string S(1, kServerSeparator);

// Every file the process writes from here on fails past its first byte: a full disk, and
// one that stops root as well as anybody else.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// Records every rename of the renumbering and still carries it out.
class RenameRecorder {
public:
    RenameRecorder()
        : original_(renameServerDirectory) {
        renameServerDirectory = [this](const std::string &from, const std::string &to) {
            renames.emplace_back(from, to);
            return from != failingFrom && original_(from, to);
        };
    }
    ~RenameRecorder() { renameServerDirectory = original_; }
    std::vector<std::pair<std::string, std::string>> renames;
    std::string failingFrom; // the directory that cannot be moved, if any

private:
    std::function<bool(const std::string &, const std::string &)> original_;
};

// The cache directory of a server, with a marker naming its server and a child menu below
// it, so that a test can tell whose cache a directory holds after renumbering.
void makeCache(long number, const std::string &server) {
    fs::create_directories(std::to_string(number) + "/3");
    WriteFile(std::to_string(number) + "/marker.txt", server);
    WriteFile(std::to_string(number) + "/3/tarvel.net", "menu of " + server);
}

std::string cacheOwner(long number) {
    const fs::path marker = std::to_string(number) + "/marker.txt";
    return fs::exists(marker) ? ReadFile(marker) : "(none)";
}

// Five servers s0..s4 numbered as the dialog writes them, each with its cache.
std::vector<ServerEntry> fiveServers() {
    std::string file;
    for (int i = 0; i < 5; ++i) {
        file += "s" + std::to_string(i) + S + std::to_string(i) + "\n";
        makeCache(i, "s" + std::to_string(i));
    }
    WriteFile(kServerFileName, file);
    return ReadServerFile();
}

// Every numbered server in the file finds its own cache under the number the lookup gives it.
void expectFileAndCacheAgree() {
    for (const ServerEntry &entry : ReadServerFile()) {
        if (!entry.numbered)
            continue;
        EXPECT_EQ(ServerDirectoryNumber(entry.name), entry.number) << entry.name;
        EXPECT_EQ(cacheOwner(entry.number), entry.name);
    }
}

// One bookmark per server s0..s4, each on a menu in its server's cache ("i/3/").
std::string bookmarksOfFiveServers() {
    std::string file;
    for (int i = 0; i < 5; ++i)
        file += "1Menu\t/m\ts" + std::to_string(i) + "\t70\t\t" + std::to_string(i) + "/3/\n";
    return file;
}

// Every bookmark of those names the cache of its own server as the file numbers it now, and
// the bookmark of a server that is gone names none.
void expectBookmarksFollowTheirServers() {
    std::string bytes = ReadFile(kBookmarkFileName);
    for (std::size_t at = 0, end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = bytes.substr(at, end - at);
        const std::string host = line.substr(9, 2);
        const long number = ServerDirectoryNumber(host);
        const std::string path = line.substr(line.rfind('\t') + 1);
        EXPECT_EQ(path, number < 0 ? "" : std::to_string(number) + "/3/") << line;
    }
}

class ServerListTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(ServerListTest, LookupTakesTheLastExactLineForTheHost) {
    struct Case {
        std::string file;
        std::string host;
        long number;
    };
    const std::vector<Case> cases = {
        {"a" + S + "1\nb" + S + "2\na" + S + "4\n", "a", 4},
        {"Gopher.Example" + S + "0\ngopher.example" + S + "1\n", "Gopher.Example", 0},
        {"Gopher.Example" + S + "0\ngopher.example" + S + "1\n", "gopher.example", 1},
        {"Gopher.Example" + S + "0\ngopher.example" + S + "1\n", "GOPHER.EXAMPLE", -1},
        {"gopher.example.org" + S + "0\n", "gopher.example", -1},
        {"host:7070" + S + "3\r\nhost" + S + "5\r\n", "host:7070", 3},
        {"a\nb" + S + "1", "a", -1},
        {"a\nb" + S + "1", "b", 1},
        {"neg" + S + "-1\n", "neg", -1},
        {"a" + S + "2\na" + S + "junk\na" + S + "99999999999\n", "a", 2},
        {"a" + S + "7 trailing\n", "a", 7},
        {"", "a", -1},
    };
    for (const Case &c : cases) {
        WriteFile(kServerFileName, c.file);
        EXPECT_EQ(ServerDirectoryNumber(c.host), c.number) << c.host << " in " << c.file;
    }
    fs::remove(kServerFileName);
    EXPECT_EQ(ServerDirectoryNumber("a"), -1);
}

TEST_F(ServerListTest, AddAppendsTheNextNumberAndCreatesItsDirectory) {
    struct Case {
        bool fileExists;
        std::string file;
        std::string host;
        std::string expected;
        long createdDirectory; // -1: none
    };
    const std::vector<Case> cases = {
        {false, "", "gopher.example", "gopher.example" + S + "0\n", 0},
        {true, "", "gopher.example", "gopher.example" + S + "0\n", 0},
        // Whole names: a host that only begins a listed name is another server.
        {true, "gopher.example.org" + S + "0\n", "gopher.example",
         "gopher.example.org" + S + "0\ngopher.example" + S + "1\n", 1},
        {true, "localhost:7081" + S + "0\n", "localhost",
         "localhost:7081" + S + "0\nlocalhost" + S + "1\n", 1},
        {true, "a" + S + "0\nlocalhost" + S + "1\n", "localhost",
         "a" + S + "0\nlocalhost" + S + "1\n", -1},
        {true, "Host" + S + "0\n", "host", "Host" + S + "0\nhost" + S + "1\n", 1},
        // The number follows the last numbered line, not the count of lines.
        {true, "a" + S + "0\njunk\nb" + S + "5\n", "c",
         "a" + S + "0\njunk\nb" + S + "5\nc" + S + "6\n", 6},
        // A last line without its line end is not joined to the new one.
        {true, "a" + S + "0", "b", "a" + S + "0\nb" + S + "1\n", 1},
        // Names from a server that would break the file's lines are left out.
        {true, "a" + S + "0\n", "evil\nb", "a" + S + "0\n", -1},
        {true, "a" + S + "0\n", "x" + S + "9", "a" + S + "0\n", -1},
        {true, "a" + S + "0\n", "", "a" + S + "0\n", -1},
    };
    for (const Case &c : cases) {
        TempDir fresh;
        if (c.fileExists)
            WriteFile(kServerFileName, c.file);
        AddServerToList(c.host);
        EXPECT_EQ(ReadFile(kServerFileName), c.expected) << c.host;
        std::vector<std::string> dirs;
        for (const auto &entry : fs::directory_iterator("."))
            if (entry.is_directory())
                dirs.push_back(entry.path().filename().string());
        const std::vector<std::string> expectedDirs =
            c.createdDirectory < 0 ? std::vector<std::string>{}
                                   : std::vector<std::string>{std::to_string(c.createdDirectory)};
        EXPECT_EQ(dirs, expectedDirs) << c.host;
    }
}

TEST_F(ServerListTest, FileRoundTripKeepsBytesAndNumbersNewEntriesAfterTheHighest) {
    WriteFile(kServerFileName, "caf\xE9" + S + "1\r\n\nplain\nb" + S + "0\n");
    std::vector<ServerEntry> entries = ReadServerFile();
    ASSERT_EQ(entries.size(), 3u); // the blank line is no server
    EXPECT_EQ(entries[0].name, "caf\xE9");
    EXPECT_FALSE(entries[1].numbered);

    ASSERT_TRUE(WriteServerFile(entries));
    EXPECT_EQ(ReadFile(kServerFileName), "caf\xE9" + S + "1\nplain\nb" + S + "0\n");

    entries.push_back({"new"});
    const std::vector<ServerEntry> numbered = NumberServerEntries(entries);
    std::vector<long> numbers;
    for (const ServerEntry &entry : numbered)
        numbers.push_back(entry.numbered ? entry.number : -100);
    EXPECT_EQ(numbers, (std::vector<long>{1, 2, 0, 3}));

    // A list the program wrote itself, with names added after it: entry i numbered i.
    std::vector<ServerEntry> own = {{"a", 0, true}, {"b", 1, true}, {"c"}, {"d"}};
    numbers.clear();
    for (const ServerEntry &entry : NumberServerEntries(own))
        numbers.push_back(entry.number);
    EXPECT_EQ(numbers, (std::vector<long>{0, 1, 2, 3}));
}

TEST_F(ServerListTest, RemovingAServerMovesTheCachesAboveItDownLowestFirst) {
    std::vector<ServerEntry> entries = fiveServers();
    RenameRecorder recorder;
    ASSERT_TRUE(RemoveServer(entries, 2));

    using Renames = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(recorder.renames, (Renames{{"3", "2"}, {"4", "3"}}));
    EXPECT_EQ(cacheOwner(0), "s0");
    EXPECT_EQ(cacheOwner(1), "s1");
    EXPECT_EQ(cacheOwner(2), "s3");
    EXPECT_EQ(ReadFile("2/3/tarvel.net"), "menu of s3");
    EXPECT_EQ(cacheOwner(3), "s4");
    EXPECT_FALSE(fs::exists("4"));
    EXPECT_EQ(ReadFile(kServerFileName),
              "s0" + S + "0\ns1" + S + "1\ns3" + S + "2\ns4" + S + "3\n");
    EXPECT_EQ(entries.size(), 4u);
    expectFileAndCacheAgree();
}

TEST_F(ServerListTest, RemovingTheLastServerRenamesNothing) {
    std::vector<ServerEntry> entries = fiveServers();
    RenameRecorder recorder;
    ASSERT_TRUE(RemoveServer(entries, 4));
    EXPECT_TRUE(recorder.renames.empty());
    EXPECT_FALSE(fs::exists("4"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cacheOwner(i), "s" + std::to_string(i));
    expectFileAndCacheAgree();
}

// In a file whose numbers are not the positions, the server removed from the list is the
// one whose cache goes, and every other server keeps its own.
TEST_F(ServerListTest, RemoveDeletesTheServersOwnNumberNotItsPosition) {
    WriteFile(kServerFileName, "a" + S + "2\nb" + S + "0\nloose\nc" + S + "1\n");
    makeCache(0, "b");
    makeCache(1, "c");
    makeCache(2, "a");
    std::vector<ServerEntry> entries = ReadServerFile();

    ASSERT_TRUE(RemoveServer(entries, 1)); // b, number 0
    EXPECT_EQ(ReadFile(kServerFileName), "a" + S + "1\nloose\nc" + S + "0\n");
    EXPECT_EQ(cacheOwner(0), "c");
    EXPECT_EQ(cacheOwner(1), "a");
    EXPECT_FALSE(fs::exists("2"));
    expectFileAndCacheAgree();

    // A line without a number owns no directory: only the line goes.
    RenameRecorder recorder;
    ASSERT_TRUE(RemoveServer(entries, 1));
    EXPECT_TRUE(recorder.renames.empty());
    EXPECT_EQ(ReadFile(kServerFileName), "a" + S + "1\nc" + S + "0\n");
    expectFileAndCacheAgree();
}

// The paths follow the directories, byte for byte otherwise: the bookmark file is read in
// pieces of 4095 characters, and each piece that ends a line is a bookmark to renumber.
TEST_F(ServerListTest, RemoveRenumbersTheBookmarksCachePathsAndKeepsEveryOtherByte) {
    std::vector<ServerEntry> entries = fiveServers();
    const std::string longDisplay(5000, 'x');
    const std::string before = "1A\t/a\ts0\t70\t\t0/3/\n"
                               "1B\t/b\ts2\t70\t+\t2/3/\r\n"
                               "1C\t/c\ts3\t70\t\t3/3/1/\n"
                               "1D\t/d\ts4\t7070\t\t4/\textra\n"
                               "\t/e\ts4\t70\t\t4/0/\n"
                               "1F\t/f\th\t70\t\t04/1/\n"
                               "1G\t/g\th\t70\t\t7/1/\n"
                               "1I\t/i\th\t70\t \t \n"
                               "short\n"
                               "\n"
                               "1" +
                               longDisplay + "\t/l\ts3\t70\t\t3/1/\n" + "1H\t/h\ts3\t70\t\t3/";
    const std::string after = "1A\t/a\ts0\t70\t\t0/3/\n"
                              "1B\t/b\ts2\t70\t+\t\r\n"
                              "1C\t/c\ts3\t70\t\t2/3/1/\n"
                              "1D\t/d\ts4\t7070\t\t3/\textra\n"
                              "\t/e\ts4\t70\t\t3/0/\n"
                              "1F\t/f\th\t70\t\t04/1/\n"
                              "1G\t/g\th\t70\t\t7/1/\n"
                              "1I\t/i\th\t70\t \t \n"
                              "short\n"
                              "\n"
                              "1" +
                              longDisplay + "\t/l\ts3\t70\t\t2/1/\n" + "1H\t/h\ts3\t70\t\t2/";
    WriteFile(kBookmarkFileName, before);
    ASSERT_TRUE(RemoveServer(entries, 2));
    EXPECT_EQ(ReadFile(kBookmarkFileName), after);
    EXPECT_EQ(cacheOwner(2), "s3");

    // Without a bookmark file there is nothing to renumber, and none is made.
    fs::remove(kBookmarkFileName);
    ASSERT_TRUE(RemoveServer(entries, 0));
    EXPECT_FALSE(fs::exists(kBookmarkFileName));
}

// Neither file is changed unless both can be: a bookmark file that cannot be written keeps
// the server and its cache; a server file that cannot be written puts the bookmarks back.
TEST_F(ServerListTest, RemoveChangesNothingWhenTheBookmarkFileOrTheServerFileCannotBeWritten) {
    std::vector<ServerEntry> entries = fiveServers();
    const std::string servers = ReadFile(kServerFileName);
    const std::string bookmarks = bookmarksOfFiveServers();
    WriteFile(kBookmarkFileName, bookmarks);
    RemoveOutcome outcome;
    {
        FileSizeLimit full;
        outcome = RemoveServer(entries, 1);
    }
    EXPECT_EQ(outcome.status, RemoveOutcome::BookmarksNotWritten);

    fs::create_directory(std::string(kServerFileName) + ".new"); // no file can be made there
    outcome = RemoveServer(entries, 1);
    EXPECT_EQ(outcome.status, RemoveOutcome::FileNotWritten);

    EXPECT_EQ(ReadFile(kServerFileName), servers);
    EXPECT_EQ(ReadFile(kBookmarkFileName), bookmarks);
    EXPECT_EQ(entries.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cacheOwner(i), "s" + std::to_string(i));
    for (const auto &entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("tarvel.bmk.", 0), std::string::npos);
}

TEST_F(ServerListTest, FailedWritesKeepTheOldFileAndEveryCache) {
    std::vector<ServerEntry> entries = fiveServers();
    const std::string before = ReadFile(kServerFileName);
    {
        FileSizeLimit full;
        EXPECT_FALSE(WriteServerFile(entries));
        EXPECT_FALSE(RemoveServer(entries, 2));
    }
    EXPECT_EQ(ReadFile(kServerFileName), before);
    EXPECT_EQ(entries.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cacheOwner(i), "s" + std::to_string(i));
    EXPECT_FALSE(fs::exists(std::string(kServerFileName) + ".new"));
}

// A directory that cannot move stops the renumbering there: the servers above keep their
// numbers and their caches, and no server takes over a directory another one left behind.
TEST_F(ServerListTest, ARenameThatFailsStopsTheRenumberingAndTheFileFollowsTheCaches) {
    using Renames = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char *what;
        std::size_t removed;
        std::string failingFrom; // the directory that cannot move, "" for none
        std::function<void()> setUp;
        std::string cacheless; // the server that has no cache after the set-up
        RemoveOutcome::Status status;
        long stoppedAt;
        Renames renames;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"first rename fails",
         2,
         "3",
         {},
         "",
         RemoveOutcome::RenumberingStopped,
         2,
         {{"3", "2"}},
         "s0" + S + "0\ns1" + S + "1\ns3" + S + "3\ns4" + S + "4\n"},
        {"last rename fails",
         1,
         "4",
         {},
         "",
         RemoveOutcome::RenumberingStopped,
         3,
         {{"2", "1"}, {"3", "2"}, {"4", "3"}},
         "s0" + S + "0\ns2" + S + "1\ns3" + S + "2\ns4" + S + "4\n"},
        // The purge deletes names with a dot as files: a directory so named stays, and
        // with it the removed server's directory.
        {"removed directory stays",
         1,
         "",
         [] {
             fs::create_directories("1/odd.dir");
             WriteFile("1/odd.dir/kept", "x");
         },
         "",
         RemoveOutcome::RenumberingStopped,
         1,
         {},
         "s0" + S + "0\ns2" + S + "2\ns3" + S + "3\ns4" + S + "4\n"},
        // A server that never had a cache has nothing to move and stops nobody.
        {"a server without cache",
         1,
         "",
         [] { fs::remove_all("3"); },
         "s3",
         RemoveOutcome::Done,
         -1,
         {{"2", "1"}, {"3", "2"}, {"4", "3"}},
         "s0" + S + "0\ns2" + S + "1\ns3" + S + "2\ns4" + S + "3\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseDir;
        std::vector<ServerEntry> entries = fiveServers();
        WriteFile(kBookmarkFileName, bookmarksOfFiveServers());
        if (c.setUp)
            c.setUp();
        RenameRecorder recorder;
        recorder.failingFrom = c.failingFrom;
        const RemoveOutcome outcome = RemoveServer(entries, c.removed);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.stoppedAt, c.stoppedAt);
        EXPECT_TRUE(outcome.fileWritten);
        EXPECT_TRUE(outcome.bookmarksWritten);
        EXPECT_EQ(recorder.renames, c.renames);
        EXPECT_EQ(ReadFile(kServerFileName), c.file);
        EXPECT_EQ(entries.size(), 4u);
        for (const ServerEntry &entry : ReadServerFile()) {
            EXPECT_EQ(ServerDirectoryNumber(entry.name), entry.number) << entry.name;
            EXPECT_EQ(cacheOwner(entry.number), entry.name == c.cacheless ? "(none)" : entry.name);
        }
        expectBookmarksFollowTheirServers();
    }
}

} // namespace
