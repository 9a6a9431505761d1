// The uuencoded item's job against what a hostile or broken server sends: scripted peers
// serve the type 6 reply, the real uudecode (or a script standing in for a decoder that
// misbehaves) decodes it in its private directory, and the test looks at what came out
// where, under which name and mode, and at what the status line says.

#include "jobs/UuencodedFetch.h"
#include "jobs/UuencodedHeader.h"
#include "menuwin/MenuWindow.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/Uuencode.h"
#include "transport/ConnectionSlots.h"
#include "transport/TimeLimits.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The base64 body of the "begin-base64" forms.
std::string base64Body(const std::string &bytes) {
    const std::string text = EncodeBase64(bytes);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += 76)
        out += text.substr(at, 76) + '\n';
    return out + "====\n";
}

const std::string kData = [] {
    std::string bytes(3000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}();

bool hasUudecode() {
    return ::access("/usr/bin/uudecode", X_OK) == 0;
}

std::set<std::string> entries(const fs::path &dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

unsigned modeOf(const fs::path &file) {
    struct stat st {};
    ::lstat(file.c_str(), &st);
    return st.st_mode & 07777;
}

class UuencodedFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        activeConnectionSlots = 5;
        previousBox = SetMessageBoxHandler(
            [this](QWidget *, const QString &text, auto) { boxes.push_back(text.toStdString()); });
        fs::create_directories(save);
        fs::create_directories("3/7");
        WriteSetting("SaveDir", (save.string() + "/").c_str());
        WriteSetting("UudecodePath", "uudecode");
        area.resize(900, 600);
        area.show();
        window = MenuWindow::create(&area, QStringLiteral("Menu"));
        window->state()->cachePath = "3/7/";
    }

    void TearDown() override {
        ServeUntil(SlotsFree, 10000); // a job of a failed test must not hold a slot on
        SetTimeLimits({});
        SetMessageBoxHandler(previousBox);
        CloseProfile();
    }

    std::shared_ptr<const TransferJob> job(int port) const {
        auto item = std::make_shared<GopherItem>();
        item->assign({"6", "Encoded thing", "/x.uue", "127.0.0.1", std::to_string(port)});
        return std::make_shared<const TransferJob>(TransferJob{item, ".UUE", window->state()});
    }

    // Fetches `reply` from a scripted server as the item's job does, to its end.
    void fetch(const std::string &reply) {
        ScriptedPeer peer({peer::readLine(), peer::send(reply + ".\r\n"), peer::close()});
        const auto j = job(peer.port());
        RunJobServingMessages([j] { FetchUuencoded(j); });
        peer.finish();
    }

    std::string status() const { return window->statusLine()->text().toStdString(); }

    // A program standing in for the decoder: a shell script with `body`.
    std::string decoderScript(const std::string &body) {
        const fs::path script = dir.path() / "decoder.sh";
        WriteFile(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }

    TempDir dir;
    const fs::path save = dir.path() / "a" / "b" / "save";
    QMdiArea area;
    MenuWindow *window = nullptr;
    std::vector<std::string> boxes;
    MessageBoxHandler previousBox;
};

// Each of the four forms the decoder knows, with names that lead elsewhere and modes that
// make programs: the file comes out in SaveDir under its base name, read and write bits only.
TEST_F(UuencodedFetchTest, EveryHeaderFormDecodesIntoSaveDirAsAPlainFile) {
    if (!hasUudecode())
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    struct Case {
        std::string header;
        std::string body;
        std::string saved;
        unsigned mode;
    };
    const Case cases[] = {
        {"begin 755 ../../a.bin", UuencodedBody(kData), "a.bin", 0644},
        {"begin-base64 4755 " + (dir.path() / "b.bin").string(), base64Body(kData), "b.bin", 0644},
        {"begin-encoded 755 " + EncodeBase64("../../c.bin"), UuencodedBody(kData), "c.bin", 0644},
        {"begin-base64-encoded 755 " + EncodeBase64("../../x"), base64Body(kData), "x", 0644},
        {"begin 0600 ~root", UuencodedBody(kData), "_root", 0600},
        {"begin 666 .profile", UuencodedBody(kData), "_profile", 0666},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        fetch("Here it comes:\n" + c.header + "\n" + c.body);
        EXPECT_EQ(status(), "UUDECODE completed");
        EXPECT_EQ(entries(save), std::set<std::string>{c.saved});
        EXPECT_EQ(ReadFile(save / c.saved), kData);
        EXPECT_EQ(modeOf(save / c.saved), c.mode);
        fs::remove(save / c.saved);
    }
    // Where the names would have led.
    for (const fs::path &elsewhere :
         {dir.path() / "a" / "a.bin", dir.path() / "b.bin", dir.path() / "a" / "c.bin",
          dir.path() / "a" / "x", dir.path() / "x", fs::path("x"), fs::path("a.bin")})
        EXPECT_FALSE(fs::exists(elsewhere)) << elsewhere;
    EXPECT_TRUE(boxes.empty());
}

// A window's directory goes when a refresh further up purges the tree, and a submenu's
// directory is made only when something is stored in it: the reply beside it makes it again.
TEST_F(UuencodedFetchTest, TheReplyIsStoredWhereNoDirectoryWasMadeYet) {
    if (!hasUudecode())
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    window->state()->cachePath = "3/5/7/";
    fetch("begin 644 abc.txt\n" + UuencodedBody("abc"));
    EXPECT_EQ(status(), "UUDECODE completed");
    EXPECT_EQ(ReadFile(save / "abc.txt"), "abc");
    EXPECT_TRUE(fs::exists("3/5/7.uue"));
}

// A mode of 22 octal digits once threw out of the job thread and ended the program.
TEST_F(UuencodedFetchTest, AModeOfTwentyTwoDigitsEndsNothing) {
    if (!hasUudecode())
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    fetch("begin 7777777777777777777777 big.bin\n" + UuencodedBody(kData));
    EXPECT_EQ(status(), "UUDECODE completed");
    EXPECT_EQ(ReadFile(save / "big.bin"), kData);
    EXPECT_EQ(modeOf(save / "big.bin"), 0644u);
}

// A fresh profile has no SaveDir: the decoded file goes to the download directory, and a
// server naming the profile does not replace it.
TEST_F(UuencodedFetchTest, WithoutSaveDirTheProfileStaysAndTheFileGoesToDownloads) {
    if (!hasUudecode())
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    const fs::path downloads = dir.path() / "home" / "Downloads here";
    fs::create_directories(dir.path() / "config");
    WriteFile(dir.path() / "config" / "user-dirs.dirs",
              "XDG_DOWNLOAD_DIR=\"" + downloads.string() + "\"\n");
    const char *previous = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    WriteSetting("SaveDir", "");
    CloseProfile();
    const std::string profile = ReadFile("tarvel.ini");
    OpenProfile();

    fetch("begin 644 tarvel.ini\n" + UuencodedBody(kData));

    if (previous)
        ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(status(), "UUDECODE completed");
    EXPECT_EQ(ReadFile(downloads / "tarvel.ini"), kData);
    EXPECT_EQ(ReadFile("tarvel.ini"), profile);
    EXPECT_EQ(ReadSetting("UudecodePath", ""), "uudecode");
}

// What the person configured is taken as meant: a SaveDir that is a link to a directory,
// and a decoder named by a path relative to the directory the program runs in.
TEST_F(UuencodedFetchTest, SaveDirMayBeALinkAndTheDecoderAPathFromHere) {
    if (!hasUudecode())
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    fs::create_directory_symlink(save, dir.path() / "link");
    WriteSetting("SaveDir", (dir.path() / "link").c_str());
    decoderScript("exec uudecode \"$@\"");
    WriteSetting("UudecodePath", "./decoder.sh");
    fetch("begin 644 thing.bin\n" + UuencodedBody(kData));
    EXPECT_EQ(status(), "UUDECODE completed");
    EXPECT_EQ(ReadFile(save / "thing.bin"), kData);
}

// A name that is taken is never replaced: the file gets the next free name beside it and
// the status line says which.
TEST_F(UuencodedFetchTest, AnExistingNameIsKeptAndTheFileTakesAFreeOne) {
    if (!hasUudecode())
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    WriteFile(save / "thing.bin", "mine");
    WriteFile(save / "thing (2).bin", "mine too");
    fetch("begin 644 thing.bin\n" + UuencodedBody(kData));
    EXPECT_EQ(status(), "UUDECODE completed, thing.bin saved as thing (3).bin");
    EXPECT_EQ(ReadFile(save / "thing.bin"), "mine");
    EXPECT_EQ(ReadFile(save / "thing (2).bin"), "mine too");
    EXPECT_EQ(ReadFile(save / "thing (3).bin"), kData);
    EXPECT_EQ(entries(save).size(), 3u);
}

// Whatever the decoder makes besides regular files stays behind and goes with its directory;
// a regular file comes out without its execute and set-id bits.
TEST_F(UuencodedFetchTest, OnlyRegularFilesComeOutOfTheDecodersDirectory) {
    const fs::path secret = dir.path() / "secret";
    WriteFile(secret, "secret");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    WriteSetting("UudecodePath", decoderScript("ln -s " + secret.string() +
                                               " link.txt\n"
                                               "mkdir sub && echo inner > sub/inner.txt\n"
                                               "mkfifo pipe\n"
                                               "printf made > made.txt && chmod 4755 made.txt")
                                     .c_str());
    fetch("begin 644 made.txt\n" + UuencodedBody("made"));
    EXPECT_EQ(status(), "UUDECODE completed");
    EXPECT_EQ(entries(save), std::set<std::string>{"made.txt"});
    EXPECT_EQ(ReadFile(save / "made.txt"), "made");
    EXPECT_EQ(modeOf(save / "made.txt"), 0644u);
    EXPECT_EQ(modeOf(secret), 0600u);
    EXPECT_EQ(ReadFile(secret), "secret");
}

// A header form nobody knows is not guessed at: the box says so, no decoder runs.
TEST_F(UuencodedFetchTest, AnUnknownBeginFormIsRefusedAndNothingIsDecoded) {
    const fs::path ran = dir.path() / "decoder-ran";
    WriteSetting("UudecodePath", decoderScript("touch " + ran.string()).c_str());
    const std::string refusal =
        "The UUENCODED file has a \"begin\" line of a form that is not known: nothing was decoded";
    for (const std::string header : {"begin-foo 644 x", "begin\t644 x", "beginner 644 x"}) {
        boxes.clear();
        fetch(header + "\n" + UuencodedBody(kData));
        EXPECT_EQ(boxes, std::vector<std::string>{refusal}) << header;
        EXPECT_EQ(status(), refusal) << header;
    }
    // One bad header among good ones refuses the whole file.
    boxes.clear();
    fetch("begin 644 good.bin\n" + UuencodedBody(kData) + "begin-foo 644 bad\n" +
          UuencodedBody(kData));
    EXPECT_EQ(boxes, std::vector<std::string>{refusal});
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_TRUE(entries(save).empty());
}

// A decoder that does not do its work is never reported as having done it, and leaves nothing
// in SaveDir, not even the torn file of a short reply.
TEST_F(UuencodedFetchTest, ADecoderThatFailsReadsAsAFailure) {
    if (!hasUudecode())
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    SetTimeLimits({kConnectTimeLimit, std::chrono::milliseconds(500)});
    struct Case {
        std::string decoder;
        std::string reply;
        std::string status;
    };
    const Case cases[] = {
        {"/nonexistent/uudecode", "begin 644 x\n" + UuencodedBody(kData),
         "The UUDECODE program could not be started: /nonexistent/uudecode"},
        // No "end": the real decoder leaves part of a file and fails.
        {"uudecode", "begin 644 torn.bin\n" + UuencodedBody(kData).substr(0, 300),
         "The UUDECODE program failed (exit status 2)"},
        // "-" is the decoder's standard output, which goes nowhere.
        {"uudecode", "begin 644 -\n" + UuencodedBody(kData), "The UUDECODE program made no file"},
        {decoderScript("kill -TERM $$"), "begin 644 x\n",
         "The UUDECODE program failed (signal 15)"},
        {"tail -f", "begin 644 x\n" + UuencodedBody(kData),
         "The UUDECODE program made no progress and was stopped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decoder);
        WriteSetting("UudecodePath", c.decoder.c_str());
        fetch(c.reply);
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(entries(save).empty());
    }
    // A SaveDir that is not there is not made up.
    WriteSetting("UudecodePath", "uudecode");
    WriteSetting("SaveDir", "/nonexistent/save/");
    fetch("begin 644 x\n" + UuencodedBody(kData));
    EXPECT_EQ(status(), "The decoded files cannot be saved in /nonexistent/save/");
    // Only the start that failed also gets a box, as the other programs' failed starts do.
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The UUDECODE program could not be started: /nonexistent/uudecode"});
    EXPECT_TRUE(SlotsFree());
}

TEST_F(UuencodedFetchTest, AMissingDecoderIsNamedInTheBoxAndTheStatusLine) {
    WriteSetting("UudecodePath", "");
    fetch("begin 644 abc.txt\n" + UuencodedBody("abc"));
    EXPECT_EQ(boxes, std::vector<std::string>{"UUDECODE program not configured"});
    EXPECT_EQ(status(), "UUDECODE program not configured");
    EXPECT_TRUE(fs::exists("3/7.uue"));
    EXPECT_TRUE(entries(save).empty());
}

// The window closes while the decoder runs: the decoder is killed at once, its directory
// and the stored reply go, and nothing reaches SaveDir. The slot was given back before.
TEST_F(UuencodedFetchTest, AWindowClosedWhileTheDecoderRuns) {
    const fs::path pidFile = dir.path() / "decoder.pid";
    WriteSetting("UudecodePath", decoderScript("echo $$ > " + pidFile.string() + ".new && mv " +
                                               pidFile.string() + ".new " + pidFile.string() +
                                               "\nprintf part > part.bin\nexec sleep 600")
                                     .c_str());
    ScriptedPeer peer({peer::readLine(),
                       peer::send("begin 644 x\n" + UuencodedBody(kData) + ".\r\n"),
                       peer::close()});
    const auto j = job(peer.port());
    RunningJob running([j] { FetchUuencoded(j); });
    ASSERT_TRUE(ServeUntil([&] { return fs::exists(pidFile); }, 10000));
    const pid_t decoder = std::stoi(ReadFile(pidFile));
    EXPECT_TRUE(SlotsFree());
    window->frame()->close();
    EXPECT_TRUE(running.awaitServing(5000));
    const bool stillThere = ::kill(decoder, 0) == 0;
    EXPECT_FALSE(stillThere);
    if (stillThere)
        ::kill(decoder, SIGKILL);
    EXPECT_TRUE(entries(save).empty());
    EXPECT_FALSE(fs::exists("3/7.uue"));
    EXPECT_TRUE(boxes.empty());
    peer.finish();
}

// The window closes while the server says nothing: the wait ends, the slot comes back and
// no file is left.
TEST_F(UuencodedFetchTest, AWindowClosedWhileTheReplyIsAwaited) {
    const fs::path ran = dir.path() / "decoder-ran";
    WriteSetting("UudecodePath", decoderScript("touch " + ran.string()).c_str());
    ScriptedPeer peer({peer::readLine(), peer::awaitClientClose(20000)});
    const auto j = job(peer.port());
    RunningJob running([j] { FetchUuencoded(j); });
    ASSERT_TRUE(ServeUntil([&] { return status().starts_with("Fetching UUEDNCODED file"); }));
    window->frame()->close();
    EXPECT_TRUE(running.awaitServing(5000));
    EXPECT_TRUE(SlotsFree());
    EXPECT_EQ(peer.finish(), std::vector<std::string>{"/x.uue\r\n"});
    EXPECT_FALSE(fs::exists("3/7.uue"));
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_TRUE(entries(save).empty());
}

} // namespace
