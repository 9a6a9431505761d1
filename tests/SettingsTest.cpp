/*
 * Tests the profile store behind ReadSetting and WriteSetting: defaults in an empty directory,
 * byte-exact round trips through tarvel.ini, cutting values to a buffer and to kMaxSettingLength
 * without splitting a UTF-8 character, refused writes and how they are logged, and reads racing a
 * writer. The fixture tests name tarvel.ini and tarvel.log relative to the current directory and
 * expect the fixture's TempDir to hold them. The profile and activity log are shared process-wide
 * state, so TearDown closes both after each test. Failed writes are checked through the log lines
 * that logLines reads back. NumberAt is tested on its own at the end, with no profile.
 */
#include "platform/Settings.h"

#include "platform/ActivityLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drops the first seven characters of each line, the time stamp, so that tests compare only the
// message text.
std::vector<std::string> logLines() {
    std::istringstream in(ReadFile("tarvel.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(7)); // without the time stamp
    return lines;
}

class SettingsTest : public ::testing::Test {
protected:
    // Closing the profile and the log and switching logging off keeps one test's open profile or
    // logging from carrying into the next.
    void TearDown() override {
        CloseProfile();
        CloseActivityLog();
        loggingEnabled = 0;
    }
    TempDir dir;
};

TEST_F(SettingsTest, FreshDirectoryYieldsEveryDefaultAndCreatesTheProfile) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Server", ""},         {"WND_MAIN_POS", "0000,0000,0000,0000"},
        {"MAIN_BCOLOR", ""},    {"CLIENT_BCOLOR", ""},
        {"CLIENT_FCOLOR", ""},  {"CLIENT_FONT", ""},
        {"ARTICLE_BCOLOR", ""}, {"ARTICLE_FCOLOR", ""},
        {"ARTICLE_FONT", ""},   {"Printer", ""},
        {"RemoveList", "0"},    {"RemoveArticle", "0"},
        {"UudecodePath", ""},   {"ImagePath", ""},
        {"VideoPath", ""},      {"SoundPath", ""},
        {"TelnetPath", ""},     {"Tn3270Path", ""},
        {"FileText", ".TXT"},   {"FileImage", ".GIF"},
        {"FileVideo", ".AVI"},  {"FileSound", ".WAV"},
        {"FileBinary", ".BIN"}, {"FileDosBin", ".ZIP"},
        {"FileMacBin", ".HQX"}, {"FileUUENCODE", ".UUE"},
        {"SaveDir", ""},
    };
    // The size check against kSettingDefaults fails whenever a default is added or removed without
    // updating this table.
    OpenProfile();
    EXPECT_TRUE(fs::is_regular_file("tarvel.ini"));
    ASSERT_EQ(kSettingDefaults.size(), expected.size());
    for (const auto &[key, value] : expected) {
        EXPECT_EQ(DefaultSetting(key.c_str()), value) << key;
        char buffer[256];
        // The buffer form is given the key's own default, so in a fresh profile it must return
        // exactly that default.
        ReadSetting(key.c_str(), buffer, DefaultSetting(key.c_str()), sizeof buffer);
        EXPECT_EQ(std::string(buffer), value) << key;
    }
    EXPECT_STREQ(DefaultSetting("NoSuchKey"), "");
}

// Values QSettings would otherwise split into lists, take for typed @ values, trim, or
// treat as comments, and bytes that are not UTF-8: all must come back unchanged, both
// from the open profile and from the file read afresh in another directory.
TEST_F(SettingsTest, ValuesRoundTripByteForByte) {
    const std::vector<std::string> values = {
        "000,128,255",
        "0000,0000,0000,0000",
        "a,b",
        "a, b",
        "@String(x)",
        "@@x",
        "@ByteArray(x)",
        "@Invalid()",
        " padded ",
        "semi;colon=eq",
        "#hash",
        "[Tarvel]",
        "q\"uote\\slash",
        "tab\tnew\nline\r",
        "\x01"
        "a\x7f",
        "\\x41",
        "Gr\xc3\xbc\xc3\x9f"
        "e",
        "\xff\xfe not utf-8 \xc3",
        "10.Helv",
        "",
    };
    OpenProfile();
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(WriteSetting(("Key" + std::to_string(i)).c_str(), values[i].c_str()));
    auto expectAll = [&](const char *where) {
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(ReadSetting(("Key" + std::to_string(i)).c_str(), "absent"), values[i])
                << where << " value " << i;
    };
    expectAll("open profile");
    CloseProfile();

    // Another path, so nothing QSettings remembers of the first file can answer.
    TempDir elsewhere;
    fs::copy_file(dir.path() / "tarvel.ini", "tarvel.ini");
    OpenProfile();
    expectAll("file read afresh");
    CloseProfile();
}

TEST_F(SettingsTest, EmptyStoredValueIsNotTheDefault) {
    OpenProfile();
    // A stored empty string counts as a value: the read must return "" and not the ".TXT"
    // fallback.
    ASSERT_TRUE(WriteSetting("FileText", ""));
    EXPECT_EQ(ReadSetting("FileText", ".TXT"), "");
    ASSERT_TRUE(WriteSetting("FileText", ".DOC"));
    EXPECT_EQ(ReadSetting("FileText", ".TXT"), ".DOC");
}

// What a person writes by hand: unquoted commas, other groups, comments.
TEST_F(SettingsTest, HandEditedProfileReadsAsWritten) {
    WriteFile("tarvel.ini", "[Other]\nServer=not.this.one\n"
                            "[Tarvel]\n; my colours\nMAIN_BCOLOR=000,128,255\n"
                            "Server=gopher.example.org\nCLIENT_FONT=10.Helv\n");
    // Only the [Tarvel] group counts, so Server in [Other] is ignored, and the comment line and
    // the unquoted commas pass through untouched.
    OpenProfile();
    EXPECT_EQ(ReadSetting("MAIN_BCOLOR", ""), "000,128,255");
    EXPECT_EQ(ReadSetting("Server", ""), "gopher.example.org");
    EXPECT_EQ(ReadSetting("CLIENT_FONT", ""), "10.Helv");
    EXPECT_EQ(ReadSetting("FileText", ".TXT"), ".TXT");
}

TEST_F(SettingsTest, ReadsAreCutToTheBufferAndTo255Characters) {
    OpenProfile();
    const std::string stored(300, 's');
    const std::string fallback(400, 'd');
    ASSERT_TRUE(WriteSetting("Server", stored.c_str()));
    // The string form cuts both a stored value and a fallback to kMaxSettingLength, which is 255
    // characters here.
    EXPECT_EQ(ReadSetting("Server", ""), stored.substr(0, kMaxSettingLength));
    EXPECT_EQ(ReadSetting("Printer", fallback.c_str()), fallback.substr(0, kMaxSettingLength));

    struct Case {
        int bufferSize;
        size_t expectedLength;
    };
    // The buffer form keeps one byte for the terminator: a size of 256 gives 255 characters, 4
    // gives 3, and 1 gives an empty string.
    for (const Case c : {Case{256, 255}, Case{4, 3}, Case{1, 0}}) {
        char buffer[300];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(ReadSetting("Server", buffer, "", c.bufferSize), int(c.expectedLength));
        EXPECT_EQ(std::string(buffer), stored.substr(0, c.expectedLength));
        // The buffer is filled with '#' and is larger than any case, so a byte written at
        // buffer[bufferSize] would show up as a changed sentinel.
        EXPECT_EQ(buffer[c.bufferSize], '#') << "wrote past a buffer of " << c.bufferSize;
    }
}

// The profile keeps bytes: a long value of non-ASCII text is cut before the character that
// would not fit whole, never inside it.
TEST_F(SettingsTest, ReadsNeverCutInsideAUtf8Character) {
    OpenProfile();
    struct Case {
        const char *name;
        std::string character;
        int count;
    } const cases[] = {
        {"two bytes", "\xc3\xa9", 200},
        {"three bytes", "\xe2\x82\xac", 100},
        {"four bytes", "\xf0\x9f\x98\x80", 70},
    };
    for (const Case &c : cases) {
        std::string value;
        for (int i = 0; i < c.count; ++i)
            value += c.character;
        ASSERT_TRUE(WriteSetting("SaveDir", value.c_str()));
        // The whole characters that fit in 255 bytes: two-byte characters give 254, three-byte
        // give 255, and four-byte give 252.
        const std::size_t whole = kMaxSettingLength / c.character.size() * c.character.size();
        EXPECT_EQ(ReadSetting("SaveDir", ""), value.substr(0, whole)) << c.name;
        char buffer[8];
        // A buffer of 8 leaves 7 bytes for text, which gives 6 bytes for two- and three-byte
        // characters and 4 for a four-byte one.
        const std::size_t small = 7 / c.character.size() * c.character.size();
        EXPECT_EQ(ReadSetting("SaveDir", buffer, "", sizeof buffer), int(small)) << c.name;
        EXPECT_EQ(std::string(buffer), value.substr(0, small)) << c.name;
    }
}

TEST_F(SettingsTest, ClosedProfileGivesDefaultsAndRefusesWrites) {
    loggingEnabled = 1;
    OpenActivityLog();
    OpenProfile();
    ASSERT_TRUE(WriteSetting("Server", "gopher.example.org"));
    CloseProfile();
    // After CloseProfile, reads return the fallback even though the file still holds the value, as
    // the reopen below shows.
    EXPECT_EQ(ReadSetting("Server", "none"), "none");
    EXPECT_EQ(WriteSetting("Server", "later"), 0);
    // A refused write is logged with its key and value in this exact form.
    EXPECT_EQ(logLines().back(), "Profile Write Error: [Server]=later");
    OpenProfile();
    EXPECT_EQ(ReadSetting("Server", "none"), "gopher.example.org");
}

// The only test of the once-per-process report.
TEST_F(SettingsTest, UnopenableProfileLeavesDefaultsAndReportsOnce) {
    // A non-empty directory named tarvel.ini cannot be opened as the profile file.
    fs::create_directories("tarvel.ini/keep");
    loggingEnabled = 1;
    OpenActivityLog();
    testing::internal::CaptureStderr();
    OpenProfile();
    CloseProfile();
    OpenProfile();
    const std::string reported = testing::internal::GetCapturedStderr();
    // The profile is opened twice, yet stderr must hold only one report.
    EXPECT_EQ(reported, "Tarvel: cannot open tarvel.ini; using default settings\n");
    EXPECT_EQ(ReadSetting("FileImage", ".GIF"), ".GIF");
    EXPECT_EQ(WriteSetting("FileImage", ".PNG"), 0);
    EXPECT_EQ(ReadSetting("FileImage", ".GIF"), ".GIF");
    EXPECT_EQ(logLines().back(), "Profile Write Error: [FileImage]=.PNG");
}

struct RefusedWrite {
    const char *name;
    fs::perms file;
    fs::perms directory;
};

void PrintTo(const RefusedWrite &refusal, std::ostream *out) {
    *out << refusal.name;
}

class SettingsWriteFailureTest : public SettingsTest,
                                 public ::testing::WithParamInterface<RefusedWrite> {};

// Permissions do not bind root, so as root the failing write runs in a child that has
// given up root. Exit codes: 0 as expected, 1 write claimed success, 2 value not kept,
// 77 could not give up root.
int writeInUnprivilegedChild() {
    // The child inherits the open profile and the log. It gives up root if it has it, tries the
    // write, and reports the result only through its exit code. _exit skips the test framework's
    // teardown in the child.
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(77);
        const int written = WriteSetting("Server", "new.example.org");
        const std::string kept = ReadSetting("Server", "");
        _exit(written ? 1 : kept != "old.example.org" ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ends by a signal returns -1, which fails the check against 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(SettingsWriteFailureTest, FailedWriteLogsOnceAndKeepsTheOldValue) {
    loggingEnabled = 1;
    OpenActivityLog();
    OpenProfile();
    ASSERT_TRUE(WriteSetting("Server", "old.example.org"));
    const std::string before = ReadFile("tarvel.ini");
    fs::permissions("tarvel.ini", GetParam().file);
    // The modes are set before the fork, so the child meets a refusing file or directory.
    fs::permissions(".", GetParam().directory);
    const int result = writeInUnprivilegedChild();
    // The directory is made fully accessible again before the skip or any assertion, so no early
    // return leaves it locked.
    fs::permissions(".", fs::perms::owner_all);
    if (result == 77)
        GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(result, 0);
    const auto lines = logLines();
    // The profile's log line and the child's error line make exactly two, so the failed write was
    // logged once.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Profile Write Error: [Server]=new.example.org");
    // The file's bytes are compared, not only the read value, so a half-written replacement would
    // also fail.
    EXPECT_EQ(ReadFile("tarvel.ini"), before);
}

constexpr auto kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// Read and execute without write for everyone: files inside can be opened, but no new file can be
// made in the directory.
constexpr auto kEnterable =
    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec | kReadable;
constexpr auto kWritableByAll =
    kReadable | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// A read-only file is refused before anything changes; a writable file in a directory
// that refuses the replacement file fails only when QSettings syncs.
INSTANTIATE_TEST_SUITE_P(Refusals, SettingsWriteFailureTest,
                         ::testing::Values(RefusedWrite{"ReadOnlyFile", kReadable, kEnterable},
                                           RefusedWrite{"ReadOnlyDirectory", kWritableByAll,
                                                        kEnterable}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ConcurrentReadersNeverSeeATornValue) {
    OpenProfile();
    const std::string first(200, 'a');
    const std::string second(180, 'b');
    ASSERT_TRUE(WriteSetting("Server", first.c_str()));
    // Both values are shorter than 255 bytes, so neither is ever cut, and any read other than a
    // whole "first" or "second" counts as torn.
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            char buffer[256];
            while (writing) {
                std::string value = ReadSetting("Server", "");
                if (t == 0)
                    value = std::string(buffer, ReadSetting("Server", buffer, "", sizeof buffer));
                if (value != first && value != second)
                    ++torn;
                // FileText is never written, so anything but its fallback means the writes
                // disturbed an unrelated key.
                if (ReadSetting("FileText", ".TXT") != ".TXT")
                    ++torn;
                ++reads;
            }
        });
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(WriteSetting("Server", (i % 2 ? first : second).c_str()));
    writing = false;
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(torn, 0);
    // Checks that the readers ran at least once while the writes were going on.
    EXPECT_GT(reads, 0);
}

// Digits must start exactly at the position, after an optional sign. In "12,34,56,78", position 4
// is the '4' of 34 and position 8 is a comma, which gives 0. A leading space, a bare sign or a
// position past the end also gives 0, and too many digits clamp to INT_MAX or INT_MIN.
TEST(NumberAtTest, ReadsSignedDecimalsAtAPosition) {
    struct Case {
        const char *value;
        size_t position;
        int expected;
    } const cases[] = {
        {"000,128,255", 0, 0},
        {"000,128,255", 4, 128},
        {"000,128,255", 8, 255},
        {"12,34,56,78", 4, 4},
        {"12,34,56,78", 8, 0},
        {"-0042,x", 0, -42},
        {"+7.Helv", 0, 7},
        {"10.Helv", 0, 10},
        {"-", 0, 0},
        {"Helv", 0, 0},
        {" 5", 0, 0},
        {"5", 1, 0},
        {"5", 99, 0},
        {"99999999999", 0, INT_MAX},
        {"-99999999999", 0, INT_MIN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumberAt(c.value, c.position), c.expected) << c.value << " @" << c.position;
}

} // namespace
