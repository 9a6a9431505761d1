// The program's run from start to shutdown, on the window thread of the test. Each test runs
// in a process of its own, as the program does.
#include "shell/StartUp.h"

#include "gopher/ServerList.h"
#include "menuwin/MenuWindow.h"
#include "platform/ActivityLog.h"
#include "platform/AppState.h"
#include "platform/Job.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/MainWindow.h"
#include "shell/ServerDialog.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Plays the user: answers the server dialog when it comes up, and closes the main window
// once it has opened its server.
class User {
public:
    enum Answer { CancelDialog, FailIfAsked, TypeAndOk };

    explicit User(Answer answer)
        : answer_(answer) {
        SetMessageBoxHandler([this](QWidget *, const QString &text, QMessageBox::Icon icon) {
            messages.push_back(text.toStdString());
            icons.push_back(icon);
        });
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    ~User() { SetMessageBoxHandler({}); }

    std::string typed; // TypeAndOk: the name typed into the dialog before OK
    std::string rootTitle;
    std::string rootStatus; // the root window's status line when the user closed the program
    std::vector<std::string> messages;
    std::vector<QMessageBox::Icon> icons;
    int dialogsSeen = 0;
    bool sawMainWindow = false;
    int menuWindows = -1;

private:
    void look() {
        if (auto *dialog = dynamic_cast<ServerDialog *>(QApplication::activeModalWidget())) {
            ++dialogsSeen;
            if (answer_ == TypeAndOk) {
                dialog->nameField()->setText(QString::fromStdString(typed));
                dialog->okButton()->click();
            } else {
                dialog->reject();
            }
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *main = dynamic_cast<MainWindow *>(w);
            if (!main || !main->isVisible() || !main->workArea())
                continue;
            sawMainWindow = true;
            if (++ticksWithWorkArea_ < 5) // let the posted start steps finish
                return;
            const auto windows = main->workArea()->subWindowList();
            menuWindows = static_cast<int>(windows.size());
            if (!windows.isEmpty()) {
                rootTitle = windows.first()->windowTitle().toStdString();
                // A root window's load ends with a status text of its own; wait for it a while.
                if (auto *root = dynamic_cast<MenuWindow *>(windows.first()->widget())) {
                    rootStatus = root->statusLine()->text().toStdString();
                    const bool working = rootStatus.empty() || rootStatus.ends_with("...") ||
                                         root->state()->busy.load() != 0;
                    if (working && ticksWithWorkArea_ < 250)
                        return;
                }
            }
            main->close();
        }
    }

    Answer answer_;
    QTimer timer_;
    int ticksWithWorkArea_ = 0;
};

std::vector<std::string> logTexts() {
    std::istringstream in(ReadFile("tarvel.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(7));
    return lines;
}

TEST(StartUpTest, FirstRunWithoutServerEndsWithTheMessageAndCodeZero) {
    TempDir dir;
    User user(User::CancelDialog);
    EXPECT_EQ(RunTarvel({}), 0);
    EXPECT_EQ(user.dialogsSeen, 1);
    EXPECT_FALSE(user.sawMainWindow);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "You must enter a server name to use Tarvel");
    EXPECT_EQ(user.icons[0], QMessageBox::Critical);
}

// A loopback port that nothing listens on.
std::string RefusingServer() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(probe);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// A server named with "-s" that the list does not have yet is listed and opened, reachable
// or not: the person chose it.
TEST(StartUpTest, ServerOptionListsAndOpensAServerNotYetListed) {
    TempDir dir;
    const std::string server = RefusingServer();
    AddServerToList("other.example");
    {
        User user(User::FailIfAsked);
        EXPECT_EQ(RunTarvel({"-s" + server, "-l"}), 0);
        EXPECT_EQ(user.dialogsSeen, 0);
        EXPECT_EQ(user.menuWindows, 1);
        EXPECT_EQ(user.rootTitle, server);
        EXPECT_EQ(user.rootStatus, "Cannot connect to " + server);
    }
    OpenProfile(); // shutdown closed it
    EXPECT_EQ(ReadSetting("Server", ""), server);
    EXPECT_EQ(ServerDirectoryNumber(server), 1);
    EXPECT_TRUE(std::filesystem::is_directory("1"));
    EXPECT_FALSE(std::filesystem::exists("-1"));
    const auto log = logTexts();
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
              (std::vector<std::string>{"Log Open", "Tarvel:Started", "ServerDirectory = 1",
                                        "Software Version = 1.0", "Main:Creating main window"}));
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Main:Closing App", "Log Closed"}));
}

// The first run: a name typed and confirmed with OK, without Add, is listed and opened.
TEST(StartUpTest, FirstRunOpensTheServerTypedWithoutAdd) {
    TempDir dir;
    User user(User::TypeAndOk);
    user.typed = RefusingServer();
    EXPECT_EQ(RunTarvel({}), 0);
    EXPECT_EQ(user.dialogsSeen, 1);
    EXPECT_EQ(user.menuWindows, 1);
    EXPECT_EQ(user.rootTitle, user.typed);
    EXPECT_EQ(user.rootStatus, "Cannot connect to " + user.typed);
    EXPECT_EQ(ServerDirectoryNumber(user.typed), 0);
    EXPECT_FALSE(std::filesystem::exists("-1"));
}

TEST(StartUpTest, OnlyAnExactDashLTurnsLoggingOn) {
    TempDir dir;
    AddServerToList("gopher.example");
    User user(User::FailIfAsked);
    EXPECT_EQ(RunTarvel({"-L", "-lx", "-sgopher.example", "-S"}), 0);
    EXPECT_FALSE(std::filesystem::exists("tarvel.log"));
    EXPECT_EQ(loggingEnabled.load(), 0);
}

TEST(StartUpTest, ListedServerGetsItsOwnDirectoryNumber) {
    TempDir dir;
    AddServerToList("first.example");
    AddServerToList("second.example");
    User user(User::FailIfAsked);
    EXPECT_EQ(RunTarvel({"-l", "-ssecond.example"}), 0);
    const auto log = logTexts();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2], "ServerDirectory = 1");
}

// Jobs are not waited for: still busy with the main window, the log and the profile while
// the program shuts down and exits, they must not bring it down.
void busyJob(void *) {
    for (;;) {
        SendMsg(mainFrame, WM_SETWINDOWTEXT, "Tarvel for OS/2 - x");
        LogMessage("still working");
        ReadSetting("Server", "");
    }
}

TEST(StartUpDeathTest, JobsStillRunningAtExitEndWithTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int code = -1;
            {
                TempDir dir;
                User user(User::FailIfAsked);
                QTimer::singleShot(0, [] {
                    for (int i = 0; i < 3; ++i)
                        StartJob(busyJob, 20000, nullptr);
                });
                code = RunTarvel({"-l", "-sgopher.example"});
            }
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
