// The pieces that decide what reaches an external program and where a saved file goes: the
// split of a configured program, the terminal's arguments and the hosts refused, the names
// a server's uuencoded file may decode to, and the proposed name of a saved binary.

#include "jobs/ExternalPrograms.h"
#include "jobs/BinaryFileName.h"
#include "jobs/UuencodedFetch.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> words(const ProgramCall &call) {
    std::vector<std::string> all{call.program.toStdString()};
    for (const QString &a : call.arguments)
        all.push_back(a.toStdString());
    return all;
}

std::vector<std::string> strings(const QStringList &list) {
    std::vector<std::string> all;
    for (const QString &s : list)
        all.push_back(s.toStdString());
    return all;
}

TEST(ExternalProgramsTest, AConfiguredProgramIsSplitLikeShellWordsWithoutAShell) {
    struct Case {
        const char *configured;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"xdg-open", {"xdg-open"}},
        {"feh -F", {"feh", "-F"}},
        {"xterm -e telnet", {"xterm", "-e", "telnet"}},
        {"\"/opt/my viewer/view\" --full", {"/opt/my viewer/view", "--full"}},
        // What a shell would act on is only text here.
        {"view; rm -rf ~ $(id) `id` | cat",
         {"view;", "rm", "-rf", "~", "$(id)", "`id`", "|", "cat"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(words(ConfiguredProgram(c.configured)), c.words) << c.configured;
    EXPECT_TRUE(ConfiguredProgram("").program.isEmpty());
    EXPECT_TRUE(ConfiguredProgram("   ").program.isEmpty());
}

TEST(ExternalProgramsTest, TerminalsGetTheItemsPortUnlessItIsTheDefault) {
    struct Case {
        int port;
        std::vector<std::string> telnet;
        std::vector<std::string> tn3270;
    };
    const Case cases[] = {
        {0, {"bbs.example"}, {"bbs.example"}},
        {23, {"bbs.example"}, {"bbs.example"}},
        {2323, {"bbs.example", "2323"}, {"bbs.example:2323"}},
        {65535, {"bbs.example", "65535"}, {"bbs.example:65535"}},
        // Not a port: nothing a terminal could take for one, let alone for an option.
        {-5, {"bbs.example"}, {"bbs.example"}},
        {70000, {"bbs.example"}, {"bbs.example"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(strings(TelnetArguments("bbs.example", c.port)), c.telnet) << c.port;
        EXPECT_EQ(strings(Tn3270Arguments("bbs.example", c.port)), c.tn3270) << c.port;
    }
}

TEST(ExternalProgramsTest, OnlyPlainHostNamesReachATerminal) {
    for (const char *host : {"bbs.example.org", "10.0.0.1", "::1", "host_1-a", "LOCALHOST"})
        EXPECT_TRUE(IsSafeTerminalHost(host)) << host;
    for (const char *host : {"-f/etc/passwd", "-lroot", "", "a b", "host;id", "h/x", "$(id)",
                             "h\x01", "caf\xc3\xa9.example"})
        EXPECT_FALSE(IsSafeTerminalHost(host)) << host;
}

TEST(ExternalProgramsTest, AUuencodedFileNameIsReducedToItsBaseName) {
    struct Case {
        const char *name;
        const char *base;
    };
    const Case cases[] = {
        {"picture.gif", "picture.gif"},
        {"/etc/passwd", "passwd"},
        {"../../evil", "evil"},
        {"a/b/", "b"},
        {"..", "uudecoded"},
        {"", "uudecoded"},
        {"name.bin\r", "name.bin"},
        {"x\x1b[2Jy", "x[2Jy"},
        {"/", "uudecoded"},
        {"with blank.txt", "with blank.txt"},
        // No hidden files either: the directory may be the user's home.
        {".bashrc", "_bashrc"},
        {"../.ssh/authorized_keys", "authorized_keys"},
        {"...x", "___x"},
        {"a.b.c", "a.b.c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlainBaseName(c.name), c.base) << c.name;
}

TEST(ExternalProgramsTest, BeginLinesAreRewrittenAndTheRestIsLeftAlone) {
    TempDir dir;
    const std::string body = "M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)3\n"
                             "`\nend\n";
    WriteFile("x.uue", "Here it comes\r\n"
                       "begin 4755 ../../evil\r\n" +
                           body + "begin-base64 600 /etc/cron.d/job\n" + "begin 644 fine.txt\n");
    ASSERT_TRUE(ConfineUuencodedNames("x.uue"));
    EXPECT_EQ(ReadFile("x.uue"), "Here it comes\r\n"
                                 "begin 644 evil\n" +
                                     body + "begin-base64 600 job\n" + "begin 644 fine.txt\n");
    EXPECT_FALSE(ConfineUuencodedNames("missing.uue"));
}

TEST(ExternalProgramsTest, TheUuencodedFileLiesBesideTheMenusCacheDirectory) {
    EXPECT_EQ(UuencodedFileName("3/7/"), "3/7.uue");
    EXPECT_EQ(UuencodedFileName("3/"), "3.uue");
}

TEST(ExternalProgramsTest, TheProposedNameFollowsTheDisplayTextAndTheExtension) {
    struct Case {
        const char *saveDir;
        const char *display;
        const char *extension;
        const char *proposed;
    };
    const Case cases[] = {
        {"/home/me/dl/", "Picture of the day", ".GIF", "/home/me/dl/Picture .GIF"},
        {"/home/me/dl/", "readme.txt", ".ZIP", "/home/me/dl/readme.ZIP"},
        {"/home/me/dl/", "readme.txt", "ZIP", "/home/me/dl/readme.ZIP"},
        {"/home/me/dl/", "README", ".BIN", "/home/me/dl/README.BIN"},
        {"/home/me/dl/", "abcdefgh.ijk", "TAR.GZ", "/home/me/dl/abcdefghTAR.GZ"},
        {"", "README", ".BIN", "README.BIN"},
        {"", "README", "", "README."},
        // A display text cannot lead the name out of the directory.
        {"/home/me/dl/", "a/b", ".BIN", "/home/me/dl/a_b.BIN"},
        {"/home/me/dl/", "../x", ".BIN", "/home/me/dl/.BIN"},
        {"/home/me/dl/", "/etc/pw", ".BIN", "/home/me/dl/_etc_pw.BIN"},
        {"/home/me/dl/", "tab\there\n", ".BIN", "/home/me/dl/tab_here.BIN"},
        // Eight characters, not eight bytes.
        {"", "\xc3\xa9t\xc3\xa9 \xc3\xa0 Paris", ".JPG", "\u00e9t\u00e9 \u00e0 Pa.JPG"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ProposedBinaryName(QString::fromUtf8(c.saveDir), c.display, c.extension).toStdString(),
            c.proposed)
            << c.display;
}

} // namespace
