// The pieces that decide what reaches an external program and where a saved file goes: the
// split of a configured program, the terminal's arguments and the hosts refused, where a
// server's uuencoded file is stored, and the proposed name of a saved binary.

#include "jobs/ExternalPrograms.h"
#include "jobs/BinaryFileName.h"
#include "jobs/UuencodedFetch.h"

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

// "::1:2323" could be host "::1" on 2323 or host "::1:2323" on the default port.
TEST(ExternalProgramsTest, AnIPv6HostReachesTN3270InBrackets) {
    EXPECT_EQ(strings(Tn3270Arguments("::1", 2323)), std::vector<std::string>{"[::1]:2323"});
    EXPECT_EQ(strings(Tn3270Arguments("fe80::1", 23)), std::vector<std::string>{"[fe80::1]"});
    EXPECT_EQ(strings(TelnetArguments("::1", 2323)), (std::vector<std::string>{"::1", "2323"}));
}

TEST(ExternalProgramsTest, OnlyPlainHostNamesReachATerminal) {
    for (const char *host : {"bbs.example.org", "10.0.0.1", "::1", "host_1-a", "LOCALHOST"})
        EXPECT_TRUE(IsSafeTerminalHost(host)) << host;
    for (const char *host : {"-f/etc/passwd", "-lroot", "", "a b", "host;id", "h/x", "$(id)",
                             "h\x01", "caf\xc3\xa9.example"})
        EXPECT_FALSE(IsSafeTerminalHost(host)) << host;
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
        EXPECT_EQ(ProposedBinaryName(QString::fromUtf8(c.saveDir), "", c.display, c.extension)
                      .toStdString(),
                  c.proposed)
            << c.display;
}

// The name the server serves a file under is proposed when it is a plain file name with an
// extension; anything that could lead elsewhere, hide the file or disguise the name gives
// the display text's name instead.
TEST(ExternalProgramsTest, TheProposedNameIsTheServedOneWhenItIsAPlainFileName) {
    const std::string longest = "/" + std::string(kServedNameLimit - 4, 'a') + ".bin";
    struct Case {
        std::string selector;
        const char *proposed;
    };
    const Case cases[] = {
        {"/files/bin50m.bin", "/dl/bin50m.bin"},
        {"/pic.png", "/dl/pic.png"},
        {"pic.png", "/dl/pic.png"},
        {"1/archive.tar.gz", "/dl/archive.tar.gz"},
        {"/a%2F..%2Fb.zip", "/dl/a%2F..%2Fb.zip"}, // escapes are not decoded
        {"/get?name=x.png", "/dl/get?name=x.png"},
        {"/\xc3\xa9t\xc3\xa9.jpg", "/dl/\u00e9t\u00e9.jpg"},
        {longest, nullptr},
        // Not a plain file name with an extension: the display text names it.
        {"", "/dl/Picture .GIF"},
        {"/files/README", "/dl/Picture .GIF"},
        {"/files/", "/dl/Picture .GIF"},
        {"/files/name.", "/dl/Picture .GIF"},
        {"/..", "/dl/Picture .GIF"},
        {"/files/.", "/dl/Picture .GIF"},
        {"/.bashrc.sh", "/dl/Picture .GIF"},
        {"/x/../../etc/passwd.txt/", "/dl/Picture .GIF"},
        {"/a\x01"
         "b.bin",
         "/dl/Picture .GIF"},
        {"/a\x7f"
         "b.bin",
         "/dl/Picture .GIF"},
        {"/a\rb.bin", "/dl/Picture .GIF"},
        {std::string("/a\0b.bin", 8), "/dl/Picture .GIF"},
        {"/\xe9t\xe9.jpg", "/dl/Picture .GIF"}, // not UTF-8
        {"/gpj\xe2\x80\xae"
         "exe.bin",
         "/dl/Picture .GIF"}, // a direction override
        {"/a\xc2\x85"
         "b.bin",
         "/dl/Picture .GIF"}, // a C1 control
        {longest + "x", "/dl/Picture .GIF"},
    };
    for (const Case &c : cases) {
        const std::string expected = c.proposed ? c.proposed : "/dl" + longest;
        EXPECT_EQ(
            ProposedBinaryName("/dl/", c.selector, "Picture of the day", ".GIF").toStdString(),
            expected)
            << c.selector;
    }
}

} // namespace
