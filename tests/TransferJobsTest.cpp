// The binary, viewer, uuencoded and terminal jobs in real menu windows: items served by a
// real gophernicus on loopback, the real "Save As" dialog answered as a person would, the
// real uudecode, a recording script standing in for viewers and terminals, and one real
// telnet. Scripted peers stand in where a server must stay silent.

#include "jobs/BinaryFetch.h"
#include "jobs/BinaryFileName.h"
#include "jobs/ProcessSelection.h"
#include "jobs/TerminalSessions.h"
#include "jobs/TransferJobSet.h"
#include "jobs/UuencodedFetch.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Job.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/Uuencode.h"
#include "transport/ConnectionSlots.h"
#include "transport/TimeLimits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Argv = std::vector<std::string>;

const std::string kRecorder = TARVEL_RECORD_ARGV;

// Bytes no text handling would leave alone: NULs, CR LF, a lone-dot line, high bytes.
std::string binaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 16);
    }
    return bytes.replace(100, 5, "\r\n.\r\n");
}

// The standard uuencoding of `bytes` under `name` on the "begin" line.
std::string uuencode(const std::string &bytes, const std::string &name) {
    return "begin 644 " + name + "\n" + UuencodedBody(bytes);
}

// A loopback listener that accepts and never says anything.
class SilentListener {
public:
    SilentListener() {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr *>(&address), size);
        ::listen(socket_, 4);
        ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (accepted_ >= 0)
            ::close(accepted_);
        ::close(socket_);
    }
    int port() const { return port_; }
    // Whether a client connected within `ms`.
    bool accepted(int ms) {
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1)
            return false;
        accepted_ = ::accept(socket_, nullptr, nullptr);
        return accepted_ >= 0;
    }

private:
    int socket_ = -1;
    int accepted_ = -1;
    int port_ = 0;
};

// What one "Save As" dialog looked like, and how it was answered.
struct DialogSeen {
    QString title;
    QString proposed;
    QWidget *parent = nullptr;
    bool saveKind = false;
};

class TransferJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GopherServer::available())
            GTEST_SKIP() << "gophernicus is not installed";
        server = std::make_unique<GopherServer>();
        OpenProfile();
        activeConnectionSlots = 5;
        InstallTransferJobs();
        previousBox = SetMessageBoxHandler([this](QWidget *owner, const QString &text, auto) {
            boxes.push_back(text.toStdString());
            boxOwners.push_back(owner);
        });
        argvFile = (dir.path() / "argv").string();
        ::setenv("RECORD_ARGV_TO", argvFile.c_str(), 1);
        area.resize(900, 600);
        area.show();
    }

    void TearDown() override {
        if (!server)
            return;
        ServeUntil(SlotsFree, 10000); // a job of a failed test must not hold a slot on
        SetMessageBoxHandler(previousBox);
        transferJobs = {};
        CloseProfile();
    }

    std::string port() const { return std::to_string(server->port()); }
    std::string path(const std::string &name) const { return (dir.path() / name).string(); }

    // The root window of the local server, its menu loaded.
    MenuWindow &openRoot() {
        const std::string host = "127.0.0.1:" + port();
        fs::create_directories("3");
        MenuWindow *window = MenuWindow::create(&area, QString::fromStdString(host));
        SendMsg(window->handle(), UM_SETSERVER, 3, host.c_str());
        SendMsg(window->handle(), UM_OPENWINDOW, nullptr, 3);
        EXPECT_TRUE(ServeUntil([&] {
            return window->statusLine()->text() == QStringLiteral("Information Loaded OK");
        }));
        return *window;
    }

    // Chooses the item at `row` as a person does: select it, then View.
    void view(MenuWindow &window, int row) {
        window.list()->selectRecord(window.items()->recordAt(row));
        SendMsg(window.handle(), WM_COMMAND, MenuWindow::CmdView);
    }

    // A window that nothing has loaded, for jobs started directly.
    MenuWindow &bareWindow(const std::string &cachePath = "3/") {
        MenuWindow *window = MenuWindow::create(&area, QStringLiteral("Menu"));
        window->state()->cachePath = cachePath;
        return *window;
    }

    std::shared_ptr<const TransferJob> job(MenuWindow &window, char type,
                                           const std::string &display, const std::string &selector,
                                           const std::string &host, const std::string &itemPort,
                                           std::string extension) {
        auto item = std::make_shared<GopherItem>();
        item->assign({std::string(1, type), display, selector, host, itemPort});
        return std::make_shared<const TransferJob>(
            TransferJob{item, std::move(extension), window.state()});
    }

    void run(TransferJobEntry entry, std::shared_ptr<const TransferJob> j) {
        RunJobServingMessages([entry, j] { entry(j); });
    }

    // Answers the next "Save As" dialog: confirms `name` (a full path), or cancels when
    // `name` is empty. With `closeFirst`, closes that dialog's menu window instead.
    void answerSaveAs(const QString &name, MenuWindow *closeFirst = nullptr) {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QPointer<MenuWindow> closing(closeFirst);
        QObject::connect(timer, &QTimer::timeout, [this, timer, name, closing] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            dialogs.push_back({dialog->windowTitle(), dialog->selectedFiles().value(0),
                               dialog->parentWidget(),
                               dialog->acceptMode() == QFileDialog::AcceptSave});
            if (closing) {
                closing->frame()->close();
            } else if (name.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(name);
                static_cast<QDialog *>(dialog)->accept(); // as its Save button does
            }
        });
        timer->start();
    }

    // The argument vector the recording script was started with, once it has written it.
    std::optional<Argv> recorded(int ms = 5000) {
        if (!ServeUntil([&] { return fs::exists(argvFile); }, ms))
            return std::nullopt;
        const std::string bytes = ReadFile(argvFile);
        Argv argv;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            argv.push_back(bytes.substr(start, end - start));
        fs::remove(argvFile);
        return argv;
    }

    std::string recordedDirectory() { return ReadFile(argvFile + ".cwd"); }

    TempDir dir;
    std::unique_ptr<GopherServer> server;
    QMdiArea area;
    std::string argvFile;
    std::vector<std::string> boxes;
    std::vector<QWidget *> boxOwners;
    std::vector<DialogSeen> dialogs;
    MessageBoxHandler previousBox;
};

// The root menu of the tests that choose items from a real menu.
std::string rootMenu(const std::string &port) {
    const std::string at = "\t127.0.0.1\t" + port + "\n";
    return "9Some data file\t/data.bin" + at + "gPicture of the day\t/pic.gif" + at +
           "6Encoded thing\t/thing.uue" + at + "8Login here\tguest\t127.0.0.1\t2323\n" +
           "TMainframe\t\t127.0.0.1\t2324\n";
}

TEST_F(TransferJobsTest, ABinarySavedThroughTheDialogIsTheServedFile) {
    const std::string served = binaryBytes(300000);
    server->addFile("data.bin", served);
    server->addFile("gophermap", rootMenu(port()));
    MenuWindow &root = openRoot();

    answerSaveAs(QString::fromStdString(path("saved.bin")));
    view(root, 0);
    ASSERT_TRUE(ServeUntil(
        [&] { return root.statusLine()->text() == QStringLiteral("Binary load completed"); }));
    EXPECT_EQ(ReadFile("saved.bin"), served);

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(dialogs[0].parent, &root);
    // No SaveDir yet: the served name is proposed, not in the current directory.
    EXPECT_EQ(dialogs[0].proposed, SaveAsDirectory() + "data.bin");
    EXPECT_NE(QFileInfo(dialogs[0].proposed).absolutePath(), QDir::currentPath());
    EXPECT_TRUE(boxes.empty());
}

// Sets an environment variable for as long as it lives.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char *name, const std::string &value)
        : name_(name) {
        if (const char *previous = std::getenv(name))
            previous_ = previous;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> previous_;
};

// Without a SaveDir the dialog opens where the desktop keeps downloads, or in the home
// directory when there is none; never in the current directory with the profile and cache.
TEST_F(TransferJobsTest, TheDialogOpensInSaveDirElseDownloadsElseHome) {
    const fs::path home = dir.path() / "home";
    const fs::path downloads = home / "Downloads here";
    fs::create_directories(dir.path() / "config");
    WriteFile(dir.path() / "config" / "user-dirs.dirs",
              "XDG_DOWNLOAD_DIR=\"" + downloads.string() + "\"\n");
    const EnvironmentVariable config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    const EnvironmentVariable homeVariable("HOME", home.string());
    struct Case {
        const char *saveDir;
        bool downloadsThere;
        fs::path opened;
    } const cases[] = {
        {"", true, downloads},
        {"", false, home},
        {"saved/", true, dir.path() / "saved"},
    };
    MenuWindow &window = bareWindow();
    for (const Case &c : cases) {
        fs::create_directories(home);
        fs::create_directories(dir.path() / "saved");
        if (c.downloadsThere)
            fs::create_directories(downloads);
        else
            fs::remove_all(downloads);
        WriteSetting("SaveDir", c.saveDir);
        dialogs.clear();
        answerSaveAs(QString());
        SaveAsRequest request{"Picture of the day", "/pic.png", ".GIF", {}};
        SendMsg(window.handle(), UM_SAVEAS, &request);
        ASSERT_EQ(dialogs.size(), 1u) << c.opened;
        EXPECT_EQ(QFileInfo(dialogs[0].proposed).absoluteFilePath(),
                  QString::fromStdString((c.opened / "pic.png").string()));
    }
}

// Two items whose display texts begin alike propose the same name: the second must not
// replace the first unasked.
TEST_F(TransferJobsTest, AnExistingFileIsReplacedOnlyWhenThePersonSaysSo) {
    server->addFile("pic.gif", "new");
    WriteFile("Picture .GIF", "old");
    MenuWindow &window = bareWindow();
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        int asked = 0;
        bool saving = false;
        QTimer person;
        person.setInterval(5);
        QObject::connect(&person, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                ++asked;
                box->button(answer)->click();
            } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                if (asked) {
                    dialog->reject(); // told No, the person gives up
                } else if (!saving) {
                    saving = true;
                    dialog->selectFile(QString::fromStdString(path("Picture .GIF")));
                    // Outside this tick: the question it asks must find the timer free.
                    QTimer::singleShot(0, dialog,
                                       [dialog] { static_cast<QDialog *>(dialog)->accept(); });
                }
            }
        });
        person.start();
        run(FetchBinaryJob,
            job(window, 'g', "Picture of the day", "/pic.gif", "127.0.0.1", port(), ".GIF"));
        person.stop();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ReadFile("Picture .GIF"), answer == QMessageBox::Yes ? "new" : "old");
    }
    EXPECT_EQ(window.statusLine()->text(), QStringLiteral("Binary load completed"));
}

TEST_F(TransferJobsTest, CancellingTheDialogSendsNothingAndStartsNoViewer) {
    ScriptedPeer peer({peer::readLine()});
    WriteSetting("ImagePath", kRecorder.c_str());
    MenuWindow &window = bareWindow();
    // An earlier fetch saved a file; the cancelled one must not hand it on.
    WriteFile("Picture .GIF", "old");

    answerSaveAs(QString());
    run(ViewImage, job(window, 'g', "Picture of the day", "/pic.gif", "127.0.0.1",
                       std::to_string(peer.port()), ".GIF"));

    EXPECT_EQ(peer.finish(), std::vector<std::string>{""});
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(window.statusLine()->text(), QString());
    EXPECT_FALSE(recorded(300));
    EXPECT_TRUE(SlotsFree());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobsTest, AnImageWithoutAViewerIsSavedAndTheBoxSaysSo) {
    const std::string image("GIF89a\x01\x00\x01\x00", 10);
    server->addFile("pic.gif", image);
    server->addFile("gophermap", rootMenu(port()));
    WriteSetting("SaveDir", (dir.path().string() + "/").c_str());
    MenuWindow &root = openRoot();

    answerSaveAs(QString::fromStdString(path("day.gif")));
    view(root, 1);
    ASSERT_TRUE(ServeUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The Image has been saved, but Image Viewer program not configured"});
    EXPECT_EQ(boxOwners[0], root.window());
    EXPECT_EQ(ReadFile("day.gif"), image);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].proposed, QString::fromStdString(path("pic.gif")));
}

TEST_F(TransferJobsTest, TheConfiguredViewerGetsItsWordsAndTheSavedNameAsOneArgument) {
    server->addFile("pic.gif", "GIF89a");
    server->addFile("gophermap", rootMenu(port()));
    WriteSetting("ImagePath", (kRecorder + " --fullscreen \"two words\"").c_str());
    MenuWindow &root = openRoot();

    // A name no shell could take as it stands.
    const std::string saved = path("a picture; $(touch pwned) `id`.gif");
    answerSaveAs(QString::fromStdString(saved));
    view(root, 1);
    const auto argv = recorded();
    ASSERT_TRUE(argv);
    EXPECT_EQ(*argv, (Argv{kRecorder, "--fullscreen", "two words", saved}));
    EXPECT_EQ(ReadFile(saved), "GIF89a");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobsTest, VideoAndSoundNameTheirOwnMissingPlayer) {
    server->addFile("clip.bin", "RIFF");
    struct Case {
        TransferJobEntry entry;
        char type;
        const char *box;
    };
    const Case cases[] = {
        {ViewVideo, ';',
         "The Video has been saved, but Video Viewer program has not been configured"},
        {PlaySound, 's',
         "The Audio has been saved, but Audio Player program has not been configured"},
    };
    MenuWindow &window = bareWindow();
    for (const Case &c : cases) {
        boxes.clear();
        answerSaveAs(QString::fromStdString(path(std::string("clip") + c.type)));
        run(c.entry, job(window, c.type, "Clip", "/clip.bin", "127.0.0.1", port(), ".X"));
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(ReadFile(path(std::string("clip") + c.type)), "RIFF");
    }
}

// A failure looks like one: neither "Binary load completed" nor "UUDECODE completed" when
// nothing could even be asked for.
TEST_F(TransferJobsTest, AConnectionThatFailsIsNamedAndNothingIsAsked) {
    const int refusing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(refusing, reinterpret_cast<sockaddr *>(&address), size); // bound, never listening
    ::getsockname(refusing, reinterpret_cast<sockaddr *>(&address), &size);
    const std::string refusedPort = std::to_string(ntohs(address.sin_port));
    WriteSetting("UudecodePath", kRecorder.c_str());
    fs::create_directories("3/7");
    MenuWindow &window = bareWindow("3/7/");
    for (TransferJobEntry entry : {FetchBinaryJob, ViewImage, FetchUuencoded}) {
        run(entry, job(window, '9', "Item", "/x", "127.0.0.1", refusedPort, ".BIN"));
        EXPECT_EQ(window.statusLine()->text(),
                  QString::fromStdString("Cannot connect to 127.0.0.1:" + refusedPort));
    }
    ::close(refusing);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(fs::exists("3/7.uue"));
    EXPECT_FALSE(recorded(300));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(SlotsFree());
}

// A server that sends nothing, or stops part-way, leaves nothing to decode: the decoder is not
// started and the status line says what happened instead of "UUDECODE completed".
TEST_F(TransferJobsTest, AUuencodedFileThatDoesNotArriveWholeIsNotDecoded) {
    WriteSetting("UudecodePath", kRecorder.c_str());
    fs::create_directories("3/7");
    MenuWindow &window = bareWindow("3/7/");
    SetTimeLimits({std::chrono::seconds(5), std::chrono::seconds(1)});
    struct Case {
        const char *name;
        std::vector<PeerStep> script;
        const char *status;
    };
    const Case cases[] = {
        {"silence", {peer::readLine(), peer::awaitClientClose(20000)}, "No reply from %s"},
        {"a reset part-way",
         {peer::readLine(), peer::send("begin 644 x.bin\r\nM86)C\r\n"), peer::pause(100),
          peer::reset()},
         "Reply from %s broken off"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer server(c.script);
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        run(FetchUuencoded,
            job(window, '6', "Item", "/x", "127.0.0.1", std::to_string(server.port()), ".UUE"));
        std::string status = c.status;
        status.replace(status.find("%s"), 2, host);
        EXPECT_EQ(window.statusLine()->text().toStdString(), status);
        server.finish();
    }
    SetTimeLimits({});
    EXPECT_FALSE(recorded(300));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(SlotsFree());
}

TEST_F(TransferJobsTest, AUuencodedItemIsDecodedByTheRealUudecode) {
    if (::access("/usr/bin/uudecode", X_OK) != 0)
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    const std::string original = binaryBytes(5000);
    server->addFile("thing.uue", uuencode(original, "thing.bin"));
    server->addFile("gophermap", rootMenu(port()));
    WriteSetting("UudecodePath", "uudecode");
    fs::create_directories("saved");
    WriteSetting("SaveDir", path("saved/").c_str());
    MenuWindow &root = openRoot();

    view(root, 2);
    EXPECT_TRUE(ServeUntil(
        [&] { return root.statusLine()->text() == QStringLiteral("UUDECODE completed"); }));
    EXPECT_EQ(ReadFile("saved/thing.bin"), original);
    // Beside the root window's cache directory 3/.
    EXPECT_TRUE(fs::exists("3.uue"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobsTest, AUuencodedFileDecodesIntoSaveDirWhateverItsBeginLineNames) {
    if (::access("/usr/bin/uudecode", X_OK) != 0)
        GTEST_SKIP() << "uudecode (Debian package sharutils) is not installed";
    // SaveDir deep enough that "../../" would still land inside the test's directory.
    const fs::path save = dir.path() / "a" / "b" / "save";
    fs::create_directories(save);
    fs::create_directories("3/7");
    WriteSetting("SaveDir", (save.string() + "/").c_str());
    WriteSetting("UudecodePath", "uudecode");
    const std::string original = binaryBytes(2000);
    struct Case {
        std::string beginName;
        std::string base;
        fs::path elsewhere; // where the name would have put it
    };
    const Case cases[] = {
        {(dir.path() / "abs" / "evil1").string(), "evil1", dir.path() / "abs" / "evil1"},
        {"../../evil2", "evil2", dir.path() / "a" / "evil2"},
    };
    fs::create_directories(dir.path() / "abs");
    MenuWindow &window = bareWindow("3/7/");
    for (const Case &c : cases) {
        server->addFile("x.uue", uuencode(original, c.beginName));
        run(FetchUuencoded, job(window, '6', "Thing", "/x.uue", "127.0.0.1", port(), ".UUE"));
        EXPECT_TRUE(fs::exists("3/7.uue"));
        EXPECT_EQ(ReadFile(save / c.base), original) << c.beginName;
        EXPECT_FALSE(fs::exists(c.elsewhere)) << c.beginName;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobsTest, TerminalsFromARealMenuGetTheItemsHostAndPort) {
    server->addFile("gophermap", rootMenu(port()));
    WriteSetting("TelnetPath", (kRecorder + " -e telnet").c_str());
    WriteSetting("Tn3270Path", kRecorder.c_str());
    MenuWindow &root = openRoot();

    view(root, 3);
    EXPECT_EQ(recorded(), (Argv{kRecorder, "-e", "telnet", "127.0.0.1", "2323"}));
    EXPECT_TRUE(ServeUntil([&] { return root.statusLine()->text() == "Log in as guest"; }));
    view(root, 4);
    EXPECT_EQ(recorded(), (Argv{kRecorder, "127.0.0.1:2324"}));
    EXPECT_TRUE(ServeUntil([&] { return root.statusLine()->text().isEmpty(); }));
    EXPECT_TRUE(boxes.empty());
}

// The selector of a terminal item is the account to log in with: the person reads it in the
// status line, as it came, and the program never gets it, whatever it looks like.
TEST_F(TransferJobsTest, TheSelectorIsAnAccountShownAndNeverPassed) {
    WriteSetting("TelnetPath", kRecorder.c_str());
    WriteSetting("Tn3270Path", kRecorder.c_str());
    MenuWindow &window = bareWindow();
    for (const TransferJobEntry entry : {StartTelnet, StartTn3270}) {
        for (const char *selector : {"guest", "-lroot", "<b>root</b>", "a b; rm -rf ~ %s"}) {
            run(entry, job(window, '8', "Login", selector, "bbs.example", "23", ""));
            EXPECT_EQ(recorded(), (Argv{kRecorder, "bbs.example"})) << selector;
            EXPECT_EQ(window.statusLine()->text(), QString("Log in as ") + selector);
        }
    }
    run(StartTelnet, job(window, '8', "Login", "  ", "bbs.example", "23", ""));
    EXPECT_EQ(recorded(), (Argv{kRecorder, "bbs.example"}));
    EXPECT_EQ(window.statusLine()->text(), QString()); // a blank selector names no account
    // A program that does not start leaves no hint for a login that will not come.
    WriteSetting("TelnetPath", "/nonexistent/telnet-program");
    run(StartTelnet, job(window, '8', "Login", "guest", "bbs.example", "23", ""));
    EXPECT_EQ(window.statusLine()->text(), QString());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TransferJobsTest, TerminalsLeaveTheDefaultPortToTheProgram) {
    WriteSetting("TelnetPath", kRecorder.c_str());
    WriteSetting("Tn3270Path", kRecorder.c_str());
    MenuWindow &window = bareWindow();
    for (const char *itemPort : {"0", "23"}) {
        run(StartTelnet, job(window, '8', "Login", "", "bbs.example", itemPort, ""));
        EXPECT_EQ(recorded(), (Argv{kRecorder, "bbs.example"})) << itemPort;
        run(StartTn3270, job(window, 'T', "Login", "", "bbs.example", itemPort, ""));
        EXPECT_EQ(recorded(), (Argv{kRecorder, "bbs.example"})) << itemPort;
    }
    EXPECT_EQ(window.statusLine()->text(), QString());
}

TEST_F(TransferJobsTest, AHostThatATerminalCouldTakeForAnOptionIsRefused) {
    WriteSetting("TelnetPath", kRecorder.c_str());
    MenuWindow &window = bareWindow();
    run(StartTelnet, job(window, '8', "Login", "", "-f/etc/passwd", "23", ""));
    run(StartTn3270, job(window, 'T', "Login", "", "-lroot", "23", ""));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("-f/etc/passwd"), std::string::npos) << boxes[0];
    // Not configured is said before anything about the host.
    EXPECT_EQ(boxes[1], "TN3270 program not configured");
    EXPECT_FALSE(recorded(300));
}

TEST_F(TransferJobsTest, ARealTelnetIsStartedForTheItemsPort) {
    if (::access("/usr/bin/telnet", X_OK) != 0)
        GTEST_SKIP() << "telnet (Debian package inetutils-telnet) is not installed";
    SilentListener listener;
    WriteSetting("TelnetPath", "telnet");
    MenuWindow &window = bareWindow();
    run(StartTelnet,
        job(window, '8', "Login", "", "127.0.0.1", std::to_string(listener.port()), ""));
    EXPECT_TRUE(listener.accepted(10000));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobsTest, AProgramThatCannotBeStartedIsNamed) {
    WriteSetting("TelnetPath", "/nonexistent/telnet-program -x");
    MenuWindow &window = bareWindow();
    run(StartTelnet, job(window, '8', "Login", "", "bbs.example", "23", ""));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("/nonexistent/telnet-program"), std::string::npos) << boxes[0];
}

// A job whose window closes while it waits for a connection slot gives the slot back as
// soon as it gets one, and neither connects nor asks nor starts anything.
TEST_F(TransferJobsTest, AWindowClosedWhileItsJobWaitsForASlot) {
    WriteSetting("ImagePath", kRecorder.c_str());
    WriteSetting("UudecodePath", kRecorder.c_str());
    struct Case {
        TransferJobEntry entry;
        char type;
    };
    for (const Case &c :
         {Case{FetchBinaryJob, '9'}, Case{ViewImage, 'g'}, Case{FetchUuencoded, '6'}}) {
        std::vector<int> held;
        for (int i = 0; i < activeConnectionSlots; ++i)
            held.push_back(NetGetConnection());
        std::atomic<bool> waiting{false};
        detail::onConnectionScanMissed = [&] { waiting = true; };
        MenuWindow &window = bareWindow("3/7/");
        std::atomic<bool> done{false};
        auto j = job(window, c.type, "Item", "/x", "127.0.0.1", port(), ".BIN");
        StartJobThread(
            [j, &done, entry = c.entry] {
                entry(j);
                done = true;
            },
            0);
        ASSERT_TRUE(ServeUntil([&] { return waiting.load(); }));
        window.frame()->close();
        for (int slot : held)
            NetReleaseConnection(slot);
        EXPECT_TRUE(ServeUntil([&] { return done.load(); })) << c.type;
        detail::onConnectionScanMissed = nullptr;
        EXPECT_TRUE(SlotsFree()) << c.type;
    }
    ServeMessagesFor(300);
    EXPECT_EQ(server->connections(), 0);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(recorded(0));
    EXPECT_FALSE(fs::exists("3/7.uue"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferJobsTest, AWindowClosedWhileItsDialogIsUp) {
    ScriptedPeer peer({peer::readLine()});
    WriteSetting("ImagePath", kRecorder.c_str());
    MenuWindow *window = &bareWindow();
    QPointer<QWidget> watch(window);
    answerSaveAs(QString::fromStdString(path("never.gif")), window);
    run(ViewImage,
        job(*window, 'g', "Picture", "/pic.gif", "127.0.0.1", std::to_string(peer.port()), ".GIF"));

    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(peer.finish(), std::vector<std::string>{""});
    EXPECT_TRUE(SlotsFree());
    EXPECT_FALSE(fs::exists("never.gif"));
    EXPECT_FALSE(recorded(300));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(ServeUntil([&] { return watch.isNull(); }));
}

} // namespace

namespace {

// Says Yes whenever the "Save As" dialog asks whether to replace a file, while it lives.
class ReplaceConfirmer {
public:
    ReplaceConfirmer() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        timer_.start(5);
    }

private:
    QTimer timer_;
};

// Files in the test's directory whose names mark them as parts of a fetch.
std::vector<std::string> partFiles() {
    std::vector<std::string> parts;
    for (const auto &entry : fs::directory_iterator("."))
        if (entry.path().filename().string().ends_with(".part"))
            parts.push_back(entry.path().filename().string());
    return parts;
}

// The server took the request and says nothing, with the usual limit of a minute: the
// window's close ends the wait at once, the slot comes back, the server sees the connection
// closed, the file the person chose to replace stays whole, and no viewer is started.
TEST_F(TransferJobsTest, AWindowClosedWhileItsJobWaitsForData) {
    ScriptedPeer peer({peer::readLine(), peer::awaitClientClose(60000)});
    WriteSetting("ImagePath", kRecorder.c_str());
    MenuWindow &window = bareWindow();
    const std::string saved = path("waiting.gif");
    WriteFile(saved, "an older picture");
    ReplaceConfirmer replacing;
    answerSaveAs(QString::fromStdString(saved));
    // Shared with the job: it may outlive a failing test.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto j =
        job(window, 'g', "Picture", "/pic.gif", "127.0.0.1", std::to_string(peer.port()), ".GIF");
    StartJobThread(
        [j, done] {
            ViewImage(j);
            *done = true;
        },
        0);
    ASSERT_TRUE(ServeUntil([&] { return peer.linesSoFar() == 1; }));
    ServeMessagesFor(300); // well inside the wait
    EXPECT_EQ(partFiles().size(), 1u);
    window.frame()->close();
    EXPECT_TRUE(ServeUntil([&] { return done->load(); }, 3000));
    EXPECT_TRUE(ServeUntil([&] { return peer.finished(); }, 3000));
    EXPECT_EQ(peer.finish(), std::vector<std::string>{"/pic.gif\r\n"});
    EXPECT_TRUE(SlotsFree());
    EXPECT_EQ(ReadFile(saved), "an older picture");
    EXPECT_TRUE(partFiles().empty());
    EXPECT_FALSE(recorded(300));
    EXPECT_TRUE(boxes.empty());
}

// A reply that is empty or breaks off is no file: the status line says what happened, the
// name the person chose keeps what it held, no part of the reply is left anywhere, and no
// viewer is started.
TEST_F(TransferJobsTest, AFetchThatFailsLeavesTheChosenNameAsItWas) {
    WriteSetting("ImagePath", kRecorder.c_str());
    MenuWindow &window = bareWindow();
    SetTimeLimits({std::chrono::seconds(5), std::chrono::seconds(1)});
    struct Case {
        const char *name;
        std::vector<PeerStep> script;
        const char *status;
    };
    const Case cases[] = {
        {"closed without a byte", {peer::readLine(), peer::close()}, "No reply from %s"},
        {"silence", {peer::readLine(), peer::awaitClientClose(20000)}, "No reply from %s"},
        {"a reset part-way",
         {peer::readLine(), peer::send("GIF89a"), peer::pause(100), peer::reset()},
         "Reply from %s broken off"},
        {"silence part-way",
         {peer::readLine(), peer::send("GIF89a"), peer::awaitClientClose(20000)},
         "Reply from %s broken off"},
    };
    const std::string saved = path("day.gif");
    ReplaceConfirmer replacing;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool existing : {true, false}) {
            if (existing)
                WriteFile(saved, "the picture of yesterday");
            else
                fs::remove(saved);
            ScriptedPeer server(c.script);
            answerSaveAs(QString::fromStdString(saved));
            run(ViewImage, job(window, 'g', "Picture", "/pic.gif", "127.0.0.1",
                               std::to_string(server.port()), ".GIF"));
            std::string status = c.status;
            status.replace(status.find("%s"), 2, "127.0.0.1:" + std::to_string(server.port()));
            EXPECT_EQ(window.statusLine()->text().toStdString(), status);
            if (existing)
                EXPECT_EQ(ReadFile(saved), "the picture of yesterday");
            else
                EXPECT_FALSE(fs::exists(saved));
            EXPECT_TRUE(partFiles().empty());
            server.finish();
        }
    }
    SetTimeLimits({});
    EXPECT_FALSE(recorded(300));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(SlotsFree());
}

} // namespace
