// Links given on the command line: each opens its item as if chosen in a menu, against a real
// server (or a scripted one for searches, whose request the test reads back).
#include "shell/StartUp.h"

#include "article/DocumentWindow.h"
#include "gopher/ServerList.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/MenuWindow.h"
#include "menuwin/SearchDialog.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/MainWindow.h"
#include "shell/OpenUrlDialog.h"
#include "shell/ServerDialog.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plays the person at a start given a link: answers the search dialog with `words`, cancels
// a server dialog, and once `settled` holds for the work area (or a while has passed) takes
// `look` at it and closes the program.
class User {
public:
    explicit User(std::function<bool(QMdiArea *)> settled)
        : settled_(std::move(settled)) {
        SetMessageBoxHandler([this](QWidget *, const QString &text, QMessageBox::Icon) {
            messages.push_back(text.toStdString());
        });
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    ~User() { SetMessageBoxHandler({}); }

    std::string words;
    std::vector<std::string> messages;
    int serverDialogs = 0;
    int searchDialogs = 0;
    std::function<void(QMdiArea *)> inspect;

private:
    void look() {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = dynamic_cast<ServerDialog *>(modal)) {
            ++serverDialogs;
            dialog->reject();
            return;
        }
        if (auto *dialog = dynamic_cast<SearchDialog *>(modal)) {
            ++searchDialogs;
            dialog->entryField()->setText(QString::fromStdString(words));
            dialog->okButton()->click();
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *main = dynamic_cast<MainWindow *>(w);
            if (!main || !main->isVisible() || !main->workArea())
                continue;
            if (!settled_(main->workArea()) && ++ticks_ < 500)
                return;
            if (inspect)
                inspect(main->workArea());
            main->close();
        }
    }

    std::function<bool(QMdiArea *)> settled_;
    QTimer timer_;
    int ticks_ = 0;
};

std::vector<std::string> titles(QMdiArea *area) {
    std::vector<std::string> all;
    for (QMdiSubWindow *w : area->subWindowList(QMdiArea::CreationOrder))
        all.push_back(w->windowTitle().toStdString());
    return all;
}

template <class Window>
Window *windowAt(QMdiArea *area, int index) {
    const auto windows = area->subWindowList(QMdiArea::CreationOrder);
    return index < windows.size() ? dynamic_cast<Window *>(windows[index]->widget()) : nullptr;
}

bool menuLoaded(QMdiArea *area, int index) {
    auto *menu = windowAt<MenuWindow>(area, index);
    return menu && menu->state()->busy.load() == 0 && menu->items()->rowCount() > 0;
}

std::vector<std::string> rowTexts(MenuWindow *menu) {
    std::vector<std::string> rows;
    for (int row = 0; menu && row < menu->items()->rowCount(); ++row)
        rows.emplace_back(menu->items()->recordAt(row)->display());
    return rows;
}

bool noScratchLeft() {
    for (const auto &entry : fs::directory_iterator("."))
        if (entry.path().filename().string().starts_with("bookmark-"))
            return false;
    return true;
}

class OpenLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GopherServer::available())
            GTEST_SKIP() << "gophernicus is not installed";
        server_ = std::make_unique<GopherServer>();
        server_->addFile("docs/a.txt", "First line\nSecond line\n");
        server_->addFile("docs/b.txt", "b\n");
        OpenProfile(); // a first run: no server chosen yet
        CloseProfile();
    }
    std::string base() const { return "gopher://127.0.0.1:" + std::to_string(server_->port()); }
    std::string label() const { return "127.0.0.1:" + std::to_string(server_->port()); }

    TempDir dir_;
    std::unique_ptr<GopherServer> server_;
};

// A menu deeper in a server opens in a window of its own that fetches it, with no server
// chosen before and no question asked; its cache goes with it.
TEST_F(OpenLinkTest, AMenuLinkOpensTheMenuAloneWithoutAServerChosen) {
    std::vector<std::string> shown, rows;
    User user([](QMdiArea *area) { return menuLoaded(area, 0); });
    user.inspect = [&](QMdiArea *area) {
        shown = titles(area);
        rows = rowTexts(windowAt<MenuWindow>(area, 0));
    };
    EXPECT_EQ(RunTarvel({base() + "/1/docs"}), 0);
    EXPECT_EQ(user.serverDialogs, 0);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(shown, std::vector<std::string>{base() + "/1/docs"});
    const auto listed = [&rows](const std::string &name) {
        return std::any_of(rows.begin(), rows.end(),
                           [&name](const std::string &row) { return row.starts_with(name); });
    };
    EXPECT_TRUE(listed("a.txt") && listed("b.txt"));
    EXPECT_EQ(ServerDirectoryNumber(label()), -1); // only a root menu lists its server
    EXPECT_TRUE(noScratchLeft());
}

// A server's root menu opens as the server's own window, in the server's cache directory.
TEST_F(OpenLinkTest, ARootLinkListsItsServerAndUsesItsCache) {
    std::vector<std::string> shown;
    User user([](QMdiArea *area) { return menuLoaded(area, 0); });
    user.inspect = [&](QMdiArea *area) { shown = titles(area); };
    EXPECT_EQ(RunTarvel({"-l", base() + "/"}), 0);
    EXPECT_EQ(shown, std::vector<std::string>{label()});
    const long number = ServerDirectoryNumber(label());
    ASSERT_GE(number, 0);
    EXPECT_TRUE(fs::is_directory(std::to_string(number)));
    EXPECT_FALSE(fs::is_empty(std::to_string(number)));
}

TEST_F(OpenLinkTest, ADocumentLinkOpensItsArticle) {
    std::string text;
    std::vector<std::string> shown, rows;
    User user([](QMdiArea *area) {
        auto *article = windowAt<DocumentWindow>(area, 1);
        return article && article->view()->toPlainText().contains(QStringLiteral("Second line"));
    });
    user.inspect = [&](QMdiArea *area) {
        shown = titles(area);
        rows = rowTexts(windowAt<MenuWindow>(area, 0));
        if (auto *article = windowAt<DocumentWindow>(area, 1))
            text = article->view()->toPlainText().toStdString();
    };
    const std::string url = base() + "/0/docs/a.txt";
    EXPECT_EQ(RunTarvel({url}), 0);
    // The link's window lists the item alone, titled with its URL, and the article is open.
    EXPECT_EQ(shown, (std::vector<std::string>{url, url}));
    EXPECT_EQ(rows, std::vector<std::string>{url});
    EXPECT_NE(text.find("First line"), std::string::npos);
    EXPECT_TRUE(noScratchLeft());
}

// A search link sends the words it carries; without words it asks for them first.
TEST_F(OpenLinkTest, ASearchLinkSendsItsWordsOrAsksForThem) {
    const struct {
        const char *path;
        const char *typed;
        int dialogs;
    } cases[] = {
        {"/7/find%09gopher%20holes", "", 0},
        {"/7/find?gopher%20holes", "", 0},
        {"/7/find", "gopher holes", 1},
    };
    for (const auto &c : cases) {
        ScriptedPeer peer(ScriptedPeer::chunks({"iFound one\tfake\t(NULL)\t0\r\n"
                                                "0Hole\t/hole\th\t70\r\n.\r\n"}));
        std::vector<std::string> rows;
        User user([](QMdiArea *area) { return menuLoaded(area, 1); });
        user.words = c.typed;
        user.inspect = [&](QMdiArea *area) { rows = rowTexts(windowAt<MenuWindow>(area, 1)); };
        const std::string url = "gopher://127.0.0.1:" + std::to_string(peer.port()) + c.path;
        EXPECT_EQ(RunTarvel({url}), 0) << c.path;
        EXPECT_EQ(user.searchDialogs, c.dialogs) << c.path;
        EXPECT_EQ(peer.finish(), std::vector<std::string>{"/find\tgopher holes\r\n"}) << c.path;
        EXPECT_FALSE(rows.empty()) << c.path;
    }
}

// A link that cannot be opened is named with the reason, and the start goes on as without
// it: here a first run, which asks for a server.
TEST_F(OpenLinkTest, ABadLinkSaysWhyAndTheStartGoesOnWithoutIt) {
    User user([](QMdiArea *) { return true; });
    EXPECT_EQ(RunTarvel({"gopher://127.0.0.1:99999/"}), 0);
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0], "Cannot open gopher://127.0.0.1:99999/\n\n"
                                "The URL's port is not a number from 1 to 65535");
    EXPECT_EQ(user.messages[1], "You must enter a server name to use Tarvel");
    EXPECT_EQ(user.serverDialogs, 1);
}

// Ctrl+L asks for a link, typed without the scheme here; the field keeps the links opened
// from it, newest first, and a text that is no link keeps the dialog open with the reason.
TEST_F(OpenLinkTest, CtrlLOpensWhatIsTypedAndKeepsTheLastTenLinks) {
    OpenProfile();
    WriteSetting("Server", "not.listed.example");
    for (int i = 0; i < 11; ++i)
        RememberOpenedUrl("gopher://old.example/0/" + std::to_string(i));
    std::vector<std::string> messages;
    SetMessageBoxHandler([&messages](QWidget *, const QString &text, QMessageBox::Icon) {
        messages.push_back(text.toStdString());
    });
    auto main = std::make_unique<MainWindow>();
    ASSERT_TRUE(ServeUntil([&] { return main->isVisible() && main->workArea(); }));
    ServeMessagesFor(30);

    const std::string typed = label() + "/0/docs/a.txt";
    std::vector<QString> offered;
    int step = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = dynamic_cast<OpenUrlDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (step == 0) {
            for (int i = 0; i < dialog->field()->count(); ++i)
                offered.push_back(dialog->field()->itemText(i));
            dialog->field()->setEditText(QStringLiteral("https://example.org/"));
        } else {
            dialog->field()->setEditText(QString::fromStdString(" " + typed + " "));
        }
        ++step;
        dialog->buttons()->button(QDialogButtonBox::Ok)->click();
    });
    answer.start(20);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(main->workArea(), Qt::Key_L, Qt::ControlModifier);
    answer.stop();

    ASSERT_EQ(offered.size(), 10u);
    EXPECT_EQ(offered.front(), QStringLiteral("gopher://old.example/0/10"));
    EXPECT_EQ(offered.back(), QStringLiteral("gopher://old.example/0/1"));
    EXPECT_EQ(messages, std::vector<std::string>{"Only gopher:// URLs can be opened"});
    const std::string url = base() + "/0/docs/a.txt";
    EXPECT_TRUE(ServeUntil([&] {
        auto *article = windowAt<DocumentWindow>(main->workArea(), 1);
        return article && article->view()->toPlainText().contains(QStringLiteral("First line"));
    }));
    EXPECT_EQ(titles(main->workArea()), (std::vector<std::string>{url, url}));
    const std::vector<std::string> kept = ReadOpenUrlHistory();
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front(), url);
    EXPECT_EQ(kept.back(), "gopher://old.example/0/2");
    // Opened again, it moves to the top once; a URL too long for the profile is not kept.
    RememberOpenedUrl("gopher://old.example/0/5");
    RememberOpenedUrl("gopher://old.example/0/" + std::string(300, 'x'));
    EXPECT_EQ(ReadOpenUrlHistory()[0], "gopher://old.example/0/5");
    EXPECT_EQ(ReadOpenUrlHistory()[1], url);
    EXPECT_EQ(ReadOpenUrlHistory().size(), 10u);
    SetMessageBoxHandler({});
    main.reset();
    CloseProfile();
}

// A link's windows closed while their server has taken the request and not answered: the
// connection is let go at once and the windows' own cache directory goes with them.
TEST_F(OpenLinkTest, ALinksWindowsClosedWhileTheServerIsSilentLeaveNothing) {
    OpenProfile();
    WriteSetting("Server", "not.listed.example");
    auto main = std::make_unique<MainWindow>();
    ASSERT_TRUE(ServeUntil([&] { return main->isVisible() && main->workArea(); }));
    for (const char *path : {"/0/doc", "/1/menu", "/7/find?words"}) {
        ScriptedPeer peer({peer::readLine(), peer::awaitClientClose(20000)});
        const std::string port = std::to_string(peer.port());
        main->openLink("gopher://127.0.0.1:" + port + path);
        ASSERT_TRUE(ServeUntil([&] { return peer.linesSoFar() == 1; })) << path;
        EXPECT_FALSE(noScratchLeft()) << path;
        EXPECT_FALSE(SlotsFree()) << path;
        main->workArea()->closeAllSubWindows();
        EXPECT_TRUE(ServeUntil([&] { return SlotsFree() && peer.finished(); }, 3000)) << path;
        EXPECT_TRUE(main->workArea()->subWindowList().isEmpty()) << path;
        EXPECT_TRUE(noScratchLeft()) << path;
    }
    main.reset();
    CloseProfile();
}

} // namespace
