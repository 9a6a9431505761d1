#include "menuwin/MenuWindow.h"

#include "article/DocumentWindow.h"
#include "widgets/TextView.h"

#include "gopher/MenuLine.h"
#include "gopher/ServerList.h"
#include "menuwin/BookmarkDialog.h"
#include "menuwin/Bookmarks.h"
#include "menuwin/CsoDialog.h"
#include "menuwin/ItemListView.h"
#include "menuwin/SearchDialog.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/MainWindow.h"
#include "shell/ServerDialog.h"
#include "tests/support/ContextMenu.h"
#include "tests/support/CsoPeer.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "transport/ConnectionSlots.h"
#include "widgets/LookMenu.h"
#include "widgets/PresentationMemory.h"
#include "widgets/ToolBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::string>;
using Tone = std::pair<int, int>;
using Tones = std::vector<Tone>;

constexpr Tone kBeep{100, 100};

Rows rowsOf(const MenuWindow &window) {
    Rows rows;
    for (int row = 0; row < window.items()->rowCount(); ++row) {
        const auto record = window.items()->record(row);
        rows.push_back(std::string(record->type()) + record->display());
    }
    return rows;
}

// The first rows of a list, without the footer the server adds to every menu it makes.
Rows firstRows(const MenuWindow &window, std::size_t count) {
    Rows rows = rowsOf(window);
    rows.resize(std::min(rows.size(), count));
    return rows;
}

void select(MenuWindow &window, int row) {
    window.list()->selectRecord(window.items()->recordAt(row));
}

// A loading job of the window has run to its end.
bool loaded(const MenuWindow &window) {
    return window.statusLine()->text() == QStringLiteral("Information Loaded OK") &&
           window.state()->busy.load() == 0;
}

void command(MenuWindow &window, int id) {
    SendMsg(window.handle(), WM_COMMAND, id);
}

// Accelerators go to the window that has the focus, in the active window.
void focusList(MenuWindow &window) {
    QApplication::setActiveWindow(window.window());
    window.list()->setFocus();
}

// Answers the search dialog that is about to open.
void answerSearchDialog(const QString &text, bool confirm) {
    QTimer::singleShot(0, [text, confirm] {
        auto *dialog = dynamic_cast<SearchDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->entryField()->setText(text);
        if (confirm)
            dialog->accept();
        else
            dialog->reject();
    });
}

// Where a menu window's frame is in the work area, top left corner as the screen has it.
QPoint cornerOf(const MenuWindow &window) {
    return window.frame()->geometry().topLeft();
}

class MenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        menuCascade = {};
        currentItem.reset();
        currentMenuWindow = {};
        previousBeep = SetBeepHandler([this](int hz, int ms) { tones.emplace_back(hz, ms); });
        previousBox = SetMessageBoxHandler([this](QWidget *owner, const QString &text, auto) {
            boxes.push_back(text.toStdString());
            boxOwners.push_back(owner);
        });
        previousHelp = SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });

        // Twelve information lines, so that the menu item is at position 12.
        std::string root;
        for (int i = 0; i < 12; ++i)
            root += "line " + std::to_string(i) + "\n";
        server.addFile("gophermap", root + "1Docs\t/docs\n");
        server.addFile("docs/gophermap", "7Find\t/docs/find\n0Inner\t/docs/i.txt\n");
        server.addFile("docs/find/gophermap", "0Result one\t/r1.txt\n1Not a text\t/x\n");
        fs::create_directory("3");

        area.resize(1000, 700);
        area.show();
    }

    void TearDown() override {
        SetBeepHandler(previousBeep);
        SetMessageBoxHandler(previousBox);
        SetHelpPanelHandler(previousHelp);
        CloseProfile();
    }

    std::string serverName() const { return "127.0.0.1:" + std::to_string(server.port()); }
    std::string port() const { return std::to_string(server.port()); }

    MenuWindow *newest() {
        const auto frames = area.subWindowList(QMdiArea::CreationOrder);
        return frames.isEmpty() ? nullptr : dynamic_cast<MenuWindow *>(frames.back()->widget());
    }
    int windowCount() const { return static_cast<int>(area.subWindowList().size()); }

    // The opening sequence of a server's root window, as the main window runs it.
    MenuWindow &openRoot(const std::string &name, long number = 3) {
        MenuWindow *window = MenuWindow::create(&area, QString::fromStdString(name));
        SendMsg(window->handle(), UM_SETSERVER, number, name.c_str());
        SendMsg(window->handle(), UM_OPENWINDOW, nullptr, number);
        EXPECT_TRUE(ServeUntil([&] { return loaded(*window); }));
        return *window;
    }
    MenuWindow &openRoot() { return openRoot(serverName()); }

    // Opens the selected record of `parent` with View and waits for its list.
    MenuWindow &viewRow(MenuWindow &parent, int row) {
        select(parent, row);
        const int before = windowCount();
        command(parent, MenuWindow::CmdView);
        EXPECT_EQ(windowCount(), before + 1);
        MenuWindow &child = *newest();
        EXPECT_TRUE(ServeUntil([&] { return loaded(child); }));
        return child;
    }

    // The test's server listed after three others (so its cache is 3/) and chosen.
    void listTheServerFourth() {
        for (const char *other : {"zero.example", "one.example", "two.example"})
            AddServerToList(other);
        AddServerToList(serverName());
        WriteSetting("Server", serverName().c_str());
    }

    // The root window the main window opens for the chosen server, once its list is loaded;
    // null if none comes.
    MenuWindow *rootWindowOf(MainWindow &main) {
        if (!ServeUntil(
                [&] { return main.workArea() && !main.workArea()->subWindowList().isEmpty(); }))
            return nullptr;
        auto *root = dynamic_cast<MenuWindow *>(main.workArea()->subWindowList().front()->widget());
        return root && ServeUntil([&] { return loaded(*root); }) ? root : nullptr;
    }

    // The menu "Docs" at position 12 of the root window, in 3/12/.
    MenuWindow &openDocs() { return viewRow(openRoot(), 12); }

    TempDir dir;
    GopherServer server;
    QMdiArea area;
    Tones tones;
    std::vector<std::string> boxes;
    std::vector<QWidget *> boxOwners;
    std::vector<int> panels;
    BeepHandler previousBeep;
    MessageBoxHandler previousBox;
    HelpPanelHandler previousHelp;
};

TEST_F(MenuWindowTest, MainWindowOpensTheCurrentServersRootWindowInTheTopLeftCorner) {
    for (const char *other : {"zero.example", "one.example", "two.example"})
        AddServerToList(other);
    AddServerToList(serverName());
    WriteSetting("Server", serverName().c_str());

    MainWindow main;
    ASSERT_TRUE(
        ServeUntil([&] { return main.workArea() && !main.workArea()->subWindowList().isEmpty(); }));
    auto *root = dynamic_cast<MenuWindow *>(main.workArea()->subWindowList().front()->widget());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ServeUntil([&] { return loaded(*root); }));

    EXPECT_EQ(root->objectName(), QStringLiteral("Gopher"));
    EXPECT_EQ(root->frame()->windowTitle(), QString::fromStdString(serverName()));
    EXPECT_EQ(root->state()->cachePath, "3/");
    EXPECT_EQ(root->state()->hostName, serverName());
    EXPECT_EQ(root->state()->parentItem, nullptr);
    EXPECT_EQ(rowsOf(*root).at(0), "iline 0");
    EXPECT_EQ(rowsOf(*root).at(12), "1Docs");
    EXPECT_TRUE(fs::exists("3/tarvel.net"));

    const QSize work = main.workArea()->viewport()->size();
    EXPECT_EQ(root->frame()->geometry(),
              QRect(0, 0, work.width() * 65 / 100, work.height() * 65 / 100));

    // Under the menu bar: the tool bar, the status line, and the list down to the bottom.
    const QRect bar = root->toolBar()->geometry();
    const QRect status = root->statusLine()->geometry();
    const QRect list = root->list()->geometry();
    EXPECT_EQ(bar.top(), root->menuBar()->geometry().bottom() + 1);
    EXPECT_EQ(bar.height(), 40);
    EXPECT_EQ(status.top(), bar.bottom() + 1);
    EXPECT_EQ(status.height(), 20);
    EXPECT_EQ(list.top(), status.bottom() + 1);
    EXPECT_EQ(list.bottom(), root->rect().bottom());
    for (const QRect &r : {bar, status, list})
        EXPECT_EQ(r.width(), root->width());
}

TEST_F(MenuWindowTest, WindowsCascadeAndStartOverAtTheBottomAndTheRightEdge) {
    const QSize work = area.viewport()->size();
    const int w = work.width() * 65 / 100, h = work.height() * 65 / 100;

    MenuWindow &first = openRoot();
    const CascadeSize button = SystemMenuSize(first.frame());
    ASSERT_GT(button.width, 0);
    ASSERT_GT(button.height, 0);
    EXPECT_EQ(cornerOf(first), QPoint(0, 0));
    EXPECT_EQ(first.frame()->size(), QSize(w, h));

    // (sx + 2, H - h - (sy + 2)) from the lower left corner.
    EXPECT_EQ(cornerOf(openRoot()), QPoint(button.width + 2, button.height + 2));

    // One step more would reach below the bottom: a new column a quarter across, at the top.
    menuCascade = {100, button.height + 1};
    EXPECT_EQ(cornerOf(openRoot()), QPoint(work.width() / 4, 0));

    // One step more would stick out on the right: the lower left corner, then the top left.
    menuCascade = {work.width() - w - button.width - 2 + 1, 200};
    EXPECT_EQ(cornerOf(openRoot()), QPoint(0, work.height() - h));
    EXPECT_EQ(cornerOf(openRoot()), QPoint(0, 0));
}

TEST_F(MenuWindowTest, AMenuItemOpensAChildFromTheServerThenFromTheCacheAndEnterActsAsView) {
    MenuWindow &root = openRoot();
    const int afterRoot = server.connections();

    MenuWindow &child = viewRow(root, 12);
    EXPECT_EQ(child.frame()->windowTitle(), QStringLiteral("Docs"));
    EXPECT_EQ(child.state()->parentItem.get(), root.items()->recordAt(12));
    EXPECT_EQ(child.state()->cachePath, "3/12/");
    EXPECT_EQ(child.state()->searchWindow, 0);
    EXPECT_EQ(firstRows(child, 2), (Rows{"7Find", "0Inner"}));
    EXPECT_TRUE(fs::exists("3/12/tarvel.net"));
    EXPECT_EQ(server.connections(), afterRoot + 1);

    // Enter on the record: the same window again, from the cache.
    select(root, 12);
    focusList(root);
    QTest::keyClick(root.list(), Qt::Key_Return);
    ASSERT_TRUE(ServeUntil([&] { return windowCount() == 3 && loaded(*newest()); }));
    MenuWindow &again = *newest();
    EXPECT_EQ(again.frame()->windowTitle(), QStringLiteral("Docs"));
    EXPECT_EQ(again.state()->cachePath, "3/12/");
    EXPECT_EQ(rowsOf(again), rowsOf(child));
    EXPECT_EQ(server.connections(), afterRoot + 1);

    // A double-click too.
    select(root, 12);
    root.list()->scrollTo(root.items()->index(12, 1));
    const QRect docs = root.list()->recordRect(root.items()->recordAt(12));
    // As the window system delivers one: press, release, double-click, release.
    QTest::mouseClick(root.list()->viewport(), Qt::LeftButton, {}, docs.center());
    QTest::mouseDClick(root.list()->viewport(), Qt::LeftButton, {}, docs.center());
    QTest::mouseRelease(root.list()->viewport(), Qt::LeftButton, {}, docs.center());
    ASSERT_TRUE(ServeUntil([&] { return windowCount() == 4 && loaded(*newest()); }));
    EXPECT_EQ(newest()->state()->cachePath, "3/12/");
    EXPECT_TRUE(tones.empty());
}

TEST_F(MenuWindowTest, AnEmptyQueryStillOpensTheResultWindowAndSendsTheSelectorAndATab) {
    ScriptedPeer search(ScriptedPeer::chunks({"0Everything\t/all\th\t70\r\n.\r\n"}));
    WriteFile("3/tarvel.net",
              "7Search\t/find\t127.0.0.1\t" + std::to_string(search.port()) + "\r\n");
    MenuWindow &root = openRoot(); // listed from the cache
    answerSearchDialog(QString(), true);
    MenuWindow &results = viewRow(root, 0);
    EXPECT_EQ(search.finish().at(0), "/find\t\r\n");
    EXPECT_EQ(results.state()->cachePath, "3/0/");
    EXPECT_EQ(rowsOf(results), (Rows{"0Everything"}));
}

TEST_F(MenuWindowTest, ATextItemOpensAnArticleWindowWithTheDocument) {
    server.addFile("docs/i.txt", "The inner document.\n  Indented, as served.\n");
    MenuWindow &docs = openDocs();
    select(docs, 1);
    const int before = windowCount();
    command(docs, MenuWindow::CmdView);
    ASSERT_EQ(windowCount(), before + 1);
    auto *article = dynamic_cast<DocumentWindow *>(
        area.subWindowList(QMdiArea::CreationOrder).back()->widget());
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->state()->articleFile, "3/12/1.art");
    ASSERT_TRUE(ServeUntil(
        [&] { return article->view()->toPlainText().contains(QStringLiteral("inner document")); }));
    EXPECT_TRUE(article->view()->toPlainText().contains(QStringLiteral("\n  Indented")));
    EXPECT_EQ(ReadFile("3/12/1.art"), "The inner document.\r\n  Indented, as served.\r\n");
}

TEST_F(MenuWindowTest, WhileItsListLoadsTheWindowRefusesViewAndRefreshAndShowsTheWaitPointer) {
    // A server that takes its time, for the second menu the window is asked to load.
    ScriptedPeer slow({peer::readLine(), peer::pause(700), peer::send("1Late\t/l\th\t70\r\n.\r\n"),
                       peer::close()});
    WriteFile("3/tarvel.net", "1A\t/a\th\t70\r\n1B\t/b\th\t70\r\n");
    MenuWindow &window = openRoot("127.0.0.1:" + std::to_string(slow.port()));
    ASSERT_EQ(rowsOf(window), (Rows{"1A", "1B"}));
    QWidget *list = window.list()->viewport();
    EXPECT_EQ(list->cursor().shape(), Qt::ArrowCursor);

    select(window, 0);
    window.statusLine()->clear();
    SendMsg(window.handle(), UM_LOADMENU, "3/1/", false);
    ASSERT_TRUE(ServeUntil([&] { return list->cursor().shape() == Qt::WaitCursor; }));
    EXPECT_EQ(window.statusLine()->cursor().shape(), Qt::WaitCursor);
    command(window, MenuWindow::CmdView);
    command(window, MenuWindow::CmdRefresh);
    EXPECT_EQ(tones, (Tones{kBeep, kBeep}));
    EXPECT_EQ(windowCount(), 1);

    ASSERT_TRUE(ServeUntil([&] { return loaded(window); }));
    ASSERT_TRUE(ServeUntil([&] { return list->cursor().shape() == Qt::ArrowCursor; }));
    EXPECT_EQ(window.statusLine()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(rowsOf(window), (Rows{"1A", "1B", "1Late"}));
    slow.finish();
}

TEST_F(MenuWindowTest, AnIndexSearchOpensItsResultWindowBesideTheItemAndRefreshThereOnlyBeeps) {
    MenuWindow &docs = openDocs();
    select(docs, 0);
    answerSearchDialog(QStringLiteral("words"), false);
    command(docs, MenuWindow::CmdView);
    EXPECT_EQ(windowCount(), 2); // cancelled: no window, no query

    answerSearchDialog(QStringLiteral("words"), true);
    MenuWindow &search = viewRow(docs, 0);
    EXPECT_EQ(search.frame()->windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(search.state()->cachePath, "3/12/0/");
    EXPECT_EQ(search.state()->searchWindow, 1);
    EXPECT_EQ(search.state()->parentItem.get(), docs.items()->recordAt(0));
    EXPECT_TRUE(fs::exists("3/12/0.sch"));
    EXPECT_EQ(firstRows(search, 1), (Rows{"0Result one"}));
    const Rows results = rowsOf(search);

    const int connections = server.connections();
    command(search, MenuWindow::CmdRefresh);
    ServeMessagesFor(100);
    EXPECT_EQ(server.connections(), connections);
    EXPECT_EQ(tones, (Tones{kBeep}));
    EXPECT_EQ(rowsOf(search), results);
}

// Against the real server: a result keeps the reply's info lines around its text items, and
// a reply without an item to choose says that nothing was found.
TEST_F(MenuWindowTest, SearchResultsKeepTheServersLinesAndSayWhenNothingWasFound) {
    server.addFile("docs/gophermap",
                   "7Find\t/docs/find\n0Inner\t/docs/i.txt\n7Nothing\t/docs/none\n");
    // Lines without a tab are the server's info lines.
    server.addFile("docs/find/gophermap", "Two matches\n0Result one\t/r1.txt\n1Not a text\t/x\n");
    server.addFile("docs/none/gophermap", "No document matched\n");
    MenuWindow &docs = openDocs();

    answerSearchDialog(QStringLiteral("words"), true);
    MenuWindow &found = viewRow(docs, 0);
    EXPECT_EQ(firstRows(found, 2), (Rows{"iTwo matches", "0Result one"}));
    const Rows rows = rowsOf(found);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "1Not a text"), 0);
    EXPECT_EQ(found.statusLine()->text(), QStringLiteral("Information Loaded OK"));

    select(docs, 2);
    answerSearchDialog(QStringLiteral("words"), true);
    command(docs, MenuWindow::CmdView);
    MenuWindow &nothing = *newest();
    ASSERT_NE(&nothing, &found);
    ASSERT_TRUE(ServeUntil([&] {
        return nothing.statusLine()->text() == QStringLiteral("No items found") &&
               nothing.state()->busy.load() == 0;
    }));
    EXPECT_EQ(firstRows(nothing, 1), (Rows{"iNo document matched"}));
}

TEST_F(MenuWindowTest,
       SetBookmarkWritesTheWindowsItemAndPathWithEitherCaseAndRefusesRootAndSearch) {
    MenuWindow &docs = openDocs();
    focusList(docs);
    QTest::keyClick(docs.list(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(docs.list(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    const std::string line = "1Docs\t/docs\t127.0.0.1\t" + port() + "\t\t3/12/\n";
    EXPECT_EQ(ReadFile(kBookmarkFileName), line + line);
    EXPECT_TRUE(boxes.empty());

    select(docs, 0);
    answerSearchDialog(QStringLiteral("words"), true);
    MenuWindow &search = viewRow(docs, 0);
    MenuWindow *root = dynamic_cast<MenuWindow *>(area.subWindowList().front()->widget());
    command(*root, MenuWindow::CmdSetBookmark);
    command(search, MenuWindow::CmdSetBookmark);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot set a bookmark for a root window",
                                               "Cannot set a bookmark for a search window"}));
    EXPECT_EQ(boxOwners, (std::vector<QWidget *>{&area, &area}));
    EXPECT_EQ(tones, (Tones{kBeep, kBeep}));
    EXPECT_EQ(ReadFile(kBookmarkFileName), line + line);
}

TEST_F(MenuWindowTest, ABookmarkWindowIsLoadedOnceFromItsPathAndRefreshFetchesItsOwnItemThere) {
    MenuWindow &docs = openDocs();
    MenuWindow &root = *dynamic_cast<MenuWindow *>(area.subWindowList().front()->widget());
    const int connections = server.connections();
    const std::string docsMenu = ReadFile("3/12/tarvel.net");

    std::string line = "1Docs\t/docs\t127.0.0.1\t" + port() + "\t\t3/12/";
    BookmarkItem bookmark;
    ParseBookmarkLine(&bookmark, line);
    SendMsg(root.handle(), UM_OPENBOOKMARK, &bookmark);
    ASSERT_EQ(windowCount(), 3);
    MenuWindow &marked = *newest();
    ASSERT_TRUE(ServeUntil([&] { return loaded(marked); }));
    ServeMessagesFor(200); // time enough for a second load to show
    EXPECT_EQ(marked.frame()->windowTitle(), QStringLiteral("Docs"));
    EXPECT_EQ(marked.state()->cachePath, "3/12/");
    EXPECT_EQ(marked.state()->hostName, serverName());
    EXPECT_EQ(marked.state()->parentItem, nullptr);
    EXPECT_EQ(rowsOf(marked), rowsOf(docs));
    EXPECT_EQ(server.connections(), connections);

    command(marked, MenuWindow::CmdSetBookmark);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot set a bookmark for a root window"}));

    // Refresh asks for the bookmarked menu again, not the server's root menu.
    marked.statusLine()->clear();
    command(marked, MenuWindow::CmdRefresh);
    ASSERT_TRUE(ServeUntil([&] { return loaded(marked); }));
    EXPECT_EQ(server.connections(), connections + 1);
    EXPECT_EQ(rowsOf(marked), rowsOf(docs));
    EXPECT_EQ(ReadFile("3/12/tarvel.net"), docsMenu);
}

// A path that is gone with its server, that another server's cache has taken over, or that
// names anything but the item's cache is never listed or written: the bookmark's item is
// fetched into a directory of the window's own, which goes with the window.
TEST_F(MenuWindowTest, ABookmarkWhosePathIsNotItsOwnIsFetchedFromItsItemIntoADirectoryOfItsOwn) {
    const Rows docsRows = rowsOf(openDocs());
    area.closeAllSubWindows();
    MenuWindow &root = openRoot();
    const std::string rootMenu = ReadFile("3/tarvel.net");
    const std::string docsMenu = ReadFile("3/12/tarvel.net");
    fs::create_directory("3/5");
    WriteFile("3/5/tarvel.net", "0Another menu\t/a\th\t70\r\n");
    const int connections = server.connections();
    const char *paths[] = {"",       "/",    "../3/", "3", "3//", "/tmp/", "3/x/",
                           "3/",               // the server's root menu, not this item's
                           "3/5/",             // the cache of another item of the menu
                           "03/12/", "4/12/"}; // no menu of the list above; not its server
    int fetched = 0;
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        std::string line = "1Docs\t/docs\t127.0.0.1\t" + port() + "\t\t" + path;
        BookmarkItem bookmark;
        ParseBookmarkLine(&bookmark, line);
        SendMsg(root.handle(), UM_OPENBOOKMARK, &bookmark);
        ASSERT_EQ(windowCount(), 2);
        MenuWindow &marked = *newest();
        ASSERT_TRUE(ServeUntil([&] { return loaded(marked); }));
        EXPECT_EQ(server.connections(), connections + ++fetched);
        EXPECT_EQ(rowsOf(marked), docsRows);
        const std::string own = marked.state()->cachePath;
        EXPECT_EQ(own.rfind("bookmark-", 0), 0u) << own;
        EXPECT_TRUE(fs::exists(own + "tarvel.net"));

        marked.frame()->close();
        ServeMessagesFor(50);
        EXPECT_FALSE(fs::exists(own));
    }
    EXPECT_EQ(tones, Tones{});
    EXPECT_EQ(ReadFile("3/tarvel.net"), rootMenu);
    EXPECT_EQ(ReadFile("3/12/tarvel.net"), docsMenu);
    EXPECT_EQ(ReadFile("3/5/tarvel.net"), "0Another menu\t/a\th\t70\r\n");
    EXPECT_FALSE(fs::exists("03"));
    EXPECT_FALSE(fs::exists("4"));
}

// The window's own directory goes with the last window that uses it, also while a job still
// waits for a server that says nothing; a bookmark set below it names no directory.
TEST_F(MenuWindowTest, ABookmarkWindowsOwnDirectoryGoesWithItAndNoBookmarkNamesIt) {
    MenuWindow &root = openRoot();
    const auto open = [&](const std::string &line) -> MenuWindow & {
        std::string text = line;
        BookmarkItem bookmark;
        ParseBookmarkLine(&bookmark, text);
        SendMsg(root.handle(), UM_OPENBOOKMARK, &bookmark);
        return *newest();
    };
    const auto ownDirectories = [] {
        int count = 0;
        for (const auto &entry : fs::directory_iterator("."))
            count += entry.path().filename().string().rfind("bookmark-", 0) == 0;
        return count;
    };

    MenuWindow &marked = open("1Root\t\t127.0.0.1\t" + port() + "\t\t");
    ASSERT_TRUE(ServeUntil([&] { return loaded(marked); }));
    EXPECT_EQ(firstRows(marked, 13), firstRows(root, 13));
    MenuWindow &docs = viewRow(marked, 12);
    EXPECT_EQ(docs.state()->cachePath, marked.state()->cachePath + "12/");
    command(docs, MenuWindow::CmdSetBookmark);
    EXPECT_EQ(ReadFile(kBookmarkFileName), "1Docs\t/docs\t127.0.0.1\t" + port() + "\t\t\n");
    // The window below keeps the directory for as long as it is open.
    marked.frame()->close();
    ServeMessagesFor(50);
    EXPECT_EQ(ownDirectories(), 1);
    docs.statusLine()->clear();
    command(docs, MenuWindow::CmdRefresh);
    ASSERT_TRUE(ServeUntil([&] { return loaded(docs); }));
    EXPECT_EQ(rowsOf(docs)[0], "7Find");
    docs.frame()->close();
    ServeMessagesFor(50);
    EXPECT_EQ(ownDirectories(), 0);

    ScriptedPeer silent({peer::readLine(), peer::awaitClientClose(120000)});
    MenuWindow &waiting =
        open("1Docs\t/docs\t127.0.0.1\t" + std::to_string(silent.port()) + "\t\t");
    ASSERT_TRUE(ServeUntil(
        [&] { return waiting.statusLine()->text() == QStringLiteral("Loading Docs..."); }));
    EXPECT_EQ(ownDirectories(), 1);
    waiting.frame()->close();
    EXPECT_TRUE(ServeUntil(SlotsFree));
    ServeMessagesFor(100);
    EXPECT_EQ(ownDirectories(), 0);
}

// Every file below a directory with its bytes, by its path inside it.
std::map<std::string, std::string> treeOf(const fs::path &top) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (const auto &entry : fs::recursive_directory_iterator(top, ec))
        tree[fs::relative(entry.path(), top).string()] =
            entry.is_regular_file() ? ReadFile(entry.path()) : "(directory)";
    return tree;
}

// A bookmark set on Docs survives a Refresh in its window and the removal of any server: Goto
// Bookmark shows Docs after each, and the cache of no other server is written. The other two
// servers' caches hold a menu of their own at position 12, where a path that did not follow
// the renumbering would lead.
TEST_F(MenuWindowTest, ABookmarkShowsItsMenuAfterRefreshAndAfterRemovingAnyServer) {
    struct Case {
        const char *what;
        int removedRow;   // the server removed in the server dialog, -1 for none
        const char *path; // the bookmark's cache path afterwards
        int connections;  // Goto, Refresh, Goto again
    };
    const Case cases[] = {
        {"refresh only", -1, "1/12/", 1},
        {"a server before it removed", 0, "0/12/", 1},
        {"a server after it removed", 2, "1/12/", 1},
        {"its own server removed", 1, "", 3},
    };
    const std::vector<std::string> others = {"zero.example", "two.example"}; // rows 0 and 2
    const auto gotoFirstBookmark = [&](MenuWindow &from) -> MenuWindow * {
        QTimer::singleShot(0, [] {
            auto *dialog = dynamic_cast<BookmarkDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->actionButton()->click();
        });
        const int before = windowCount();
        command(from, MenuWindow::CmdGotoBookmark);
        if (windowCount() != before + 1)
            return nullptr;
        MenuWindow *marked = newest();
        return ServeUntil([&] { return loaded(*marked); }) ? marked : nullptr;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseDir;
        WriteFile(kServerFileName, "zero.example\xFE"
                                   "0\n" +
                                       serverName() + "\xFE" + "1\ntwo.example\xFE" + "2\n");
        for (int n : {0, 2}) {
            const std::string top = std::to_string(n) + "/";
            std::string menu;
            for (int i = 0; i < 12; ++i)
                menu += "iother " + std::to_string(i) + "\t\tnull.host\t1\r\n";
            fs::create_directories(top + "12");
            WriteFile(top + "tarvel.net", menu + "1Other docs\t/docs\tother.example\t70\r\n");
            WriteFile(top + "12/tarvel.net", "0Other of " + top + "\t/o\tother.example\t70\r\n");
        }
        MenuWindow &docs = viewRow(openRoot(serverName(), 1), 12);
        const Rows docsRows = rowsOf(docs);
        const std::string docsMenu = ReadFile("1/12/tarvel.net");
        command(docs, MenuWindow::CmdSetBookmark);
        area.closeAllSubWindows();
        ServeMessagesFor(50);
        std::map<std::string, std::map<std::string, std::string>> before;
        for (const std::string &other : others)
            before[other] = treeOf(std::to_string(ServerDirectoryNumber(other)));

        if (c.removedRow >= 0) {
            ServerDialog dialog;
            dialog.serverList()->setCurrentRow(c.removedRow);
            dialog.removeButton()->click();
            dialog.cancelButton()->click();
        }
        EXPECT_EQ(ReadFile(kBookmarkFileName),
                  "1Docs\t/docs\t127.0.0.1\t" + port() + "\t\t" + c.path + "\n");

        const int connections = server.connections();
        MenuWindow *from = MenuWindow::create(&area, QStringLiteral("from"));
        MenuWindow *marked = gotoFirstBookmark(*from);
        ASSERT_NE(marked, nullptr);
        EXPECT_EQ(rowsOf(*marked), docsRows);
        marked->statusLine()->clear();
        command(*marked, MenuWindow::CmdRefresh);
        ASSERT_TRUE(ServeUntil([&] { return loaded(*marked); }));
        EXPECT_EQ(rowsOf(*marked), docsRows);
        marked->frame()->close();
        ServeMessagesFor(50);
        marked = gotoFirstBookmark(*from);
        ASSERT_NE(marked, nullptr);
        EXPECT_EQ(marked->frame()->windowTitle(), QStringLiteral("Docs"));
        EXPECT_EQ(rowsOf(*marked), docsRows);
        EXPECT_EQ(server.connections(), connections + c.connections);
        area.closeAllSubWindows();
        ServeMessagesFor(50);

        for (std::size_t i = 0; i < others.size(); ++i) {
            if (c.removedRow == static_cast<int>(2 * i))
                continue; // gone, with its cache
            const std::string &other = others[i];
            EXPECT_EQ(treeOf(std::to_string(ServerDirectoryNumber(other))), before[other]) << other;
        }
        if (*c.path) {
            EXPECT_EQ(ReadFile(std::string(c.path) + "tarvel.net"), docsMenu);
        }
        for (const auto &entry : fs::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind("bookmark-", 0), std::string::npos);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(MenuWindowTest, ClosingEmptiesTheCacheDirectoryOnlyWhenRemoveListIsOne) {
    struct Case {
        const char *removeList; // null: not set
        bool purged;
    };
    for (const Case c : {Case{"1", true}, Case{"0", false}, Case{nullptr, false}}) {
        if (c.removeList)
            WriteSetting("RemoveList", c.removeList);
        MenuWindow &docs = openDocs();
        ASSERT_TRUE(fs::exists("3/12/tarvel.net"));
        QPointer<MenuWindow> closing(&docs);
        docs.frame()->close();
        EXPECT_EQ(docs.items()->rowCount(), 0);
        EXPECT_EQ(docs.statusLine()->text() == QStringLiteral("Purging list files..."), c.purged);
        ServeMessagesFor(50);
        ASSERT_TRUE(closing.isNull());
        EXPECT_TRUE(fs::is_directory("3/12"));
        EXPECT_EQ(fs::is_empty("3/12"), c.purged) << (c.removeList ? c.removeList : "absent");
        EXPECT_TRUE(fs::exists("3/tarvel.net")); // the window above keeps its cache
    }
}

// A submenu gets its directory when its menu is first stored, not when its parent lists it.
// A window whose directory is not there (a refresh above took it) still refreshes, sets its
// bookmark, closes with RemoveList set, and its bookmark opens it again.
TEST_F(MenuWindowTest, AWindowWithoutItsDirectoryRefreshesIsBookmarkedClosedAndReopened) {
    MenuWindow &root = openRoot();
    EXPECT_FALSE(fs::exists("3/12"));
    MenuWindow &docs = viewRow(root, 12);
    ASSERT_TRUE(fs::exists("3/12/tarvel.net"));
    const auto refreshAndWait = [](MenuWindow &window) {
        window.statusLine()->clear();
        command(window, MenuWindow::CmdRefresh);
        EXPECT_TRUE(ServeUntil([&] { return loaded(window); }));
    };
    refreshAndWait(root);
    ASSERT_FALSE(fs::exists("3/12"));

    command(docs, MenuWindow::CmdSetBookmark);
    const std::string line = "1Docs\t/docs\t127.0.0.1\t" + port() + "\t\t3/12/\n";
    EXPECT_EQ(ReadFile(kBookmarkFileName), line);
    refreshAndWait(docs);
    EXPECT_EQ(firstRows(docs, 2), (Rows{"7Find", "0Inner"}));
    EXPECT_TRUE(fs::exists("3/12/tarvel.net"));

    refreshAndWait(root);
    WriteSetting("RemoveList", "1");
    QPointer<MenuWindow> closing(&docs);
    docs.frame()->close();
    ServeMessagesFor(50);
    ASSERT_TRUE(closing.isNull());
    EXPECT_FALSE(fs::exists("3/12"));
    EXPECT_TRUE(fs::exists("3/tarvel.net"));
    WriteSetting("RemoveList", "0");

    std::string read = line.substr(0, line.size() - 1); // as the dialog reads it, without its end
    BookmarkItem bookmark;
    ParseBookmarkLine(&bookmark, read);
    SendMsg(root.handle(), UM_OPENBOOKMARK, &bookmark);
    ASSERT_EQ(windowCount(), 2);
    MenuWindow &marked = *newest();
    ASSERT_TRUE(ServeUntil([&] { return loaded(marked); }));
    EXPECT_EQ(marked.state()->cachePath, "3/12/");
    EXPECT_FALSE(rowsOf(marked).empty());
    EXPECT_TRUE(fs::exists("3/12/tarvel.net"));
}

// A server's listed submenus have no directories yet; once a server below it is removed and
// its cache moves down a number, they open under the new number.
TEST_F(MenuWindowTest, ANeverOpenedSubmenuOpensUnderItsServersNewNumber) {
    listTheServerFourth();
    openRoot().frame()->close();
    ServeMessagesFor(50);
    ASSERT_TRUE(fs::exists("3/tarvel.net"));
    ASSERT_FALSE(fs::exists("3/12"));

    std::vector<ServerEntry> entries = ReadServerFile();
    ASSERT_TRUE(RemoveServer(entries, 0));
    ASSERT_EQ(ServerDirectoryNumber(serverName()), 2);
    EXPECT_FALSE(fs::exists("3"));
    const int connections = server.connections();
    MenuWindow &root = openRoot(serverName(), 2);
    EXPECT_EQ(server.connections(), connections); // from the cache it took along
    MenuWindow &docs = viewRow(root, 12);
    EXPECT_EQ(docs.state()->cachePath, "2/12/");
    EXPECT_EQ(firstRows(docs, 2), (Rows{"7Find", "0Inner"}));
    EXPECT_TRUE(fs::exists("2/12/tarvel.net"));
}

// The close sets the flag before it purges, so the job that was storing the menu neither
// keeps its slot nor puts the file back afterwards.
TEST_F(MenuWindowTest, ClosingWhileTheMenuArrivesFreesTheSlotAndLeavesNoFile) {
    WriteSetting("RemoveList", "1");
    ScriptedPeer silent(
        {peer::readLine(), peer::send("0Partial\t/p\th\t70\r\n"), peer::awaitClientClose(120000)});
    const std::string name = "127.0.0.1:" + std::to_string(silent.port());
    MenuWindow *window = MenuWindow::create(&area, QString::fromStdString(name));
    SendMsg(window->handle(), UM_SETSERVER, 3, name.c_str());
    SendMsg(window->handle(), UM_OPENWINDOW, nullptr, 3);
    ASSERT_TRUE(ServeUntil([] { return fs::exists("3/tarvel.net"); }));
    window->frame()->close();
    EXPECT_TRUE(ServeUntil(SlotsFree));
    ServeMessagesFor(100);
    EXPECT_FALSE(fs::exists("3/tarvel.net"));
}

TEST_F(MenuWindowTest, TheListsFontAndColoursAreKeptForTheNextWindow) {
    MenuWindow &first = openRoot();
    first.list()->setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    SetPresentationColour(first.list(), QColor(1, 2, 3), ColourRole::Background);
    SetPresentationColour(first.list(), QColor(250, 240, 230), ColourRole::Foreground);
    EXPECT_EQ(ReadSetting("CLIENT_FONT", ""), "14.DejaVu Sans");
    EXPECT_EQ(ReadSetting("CLIENT_BCOLOR", ""), "001,002,003");
    EXPECT_EQ(ReadSetting("CLIENT_FCOLOR", ""), "250,240,230");

    MenuWindow &next = openRoot();
    EXPECT_EQ(next.list()->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(next.list()->font().pointSize(), 14);
    EXPECT_EQ(next.list()->palette().color(QPalette::Base), QColor(1, 2, 3));
    EXPECT_EQ(next.list()->palette().color(QPalette::Text), QColor(250, 240, 230));
    // The status line keeps its own look.
    EXPECT_EQ(next.statusLine()->palette().color(QPalette::Base), QColor(208, 208, 208));
    EXPECT_EQ(next.statusLine()->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(next.statusLine()->maxLength(), 256);
    EXPECT_EQ(next.statusLine()->font().pointSize(), 10);
}

// Off the records the list's context menu offers its colours and font; what is chosen there,
// or a colour dropped on the list, is kept for the next window.
TEST_F(MenuWindowTest, ColoursAndFontFromTheListsContextMenuAreKeptForTheNextWindow) {
    WriteFile("3/tarvel.net", "1Only\t/p\th\t70\r\n");
    MenuWindow &first = openRoot();
    const auto previousColour =
        std::exchange(LookMenu::chooseColour, [](const QColor &) { return QColor(10, 20, 30); });
    const auto previousFont = std::exchange(LookMenu::chooseFont, [](const QFont &) {
        return std::optional<QFont>(QFont(QStringLiteral("DejaVu Serif"), 15));
    });
    QWidget *viewport = first.list()->viewport();
    const QPoint belowRecords(5, viewport->height() - 5);
    EXPECT_EQ(ChooseFromContextMenu(viewport, belowRecords, QStringLiteral("Colour...")),
              (QStringList{"Colour...", "Text colour...", "Font..."}));
    ChooseFromContextMenu(viewport, belowRecords, QStringLiteral("Font..."));
    LookMenu::chooseColour = previousColour;
    LookMenu::chooseFont = previousFont;
    EXPECT_EQ(ReadSetting("CLIENT_BCOLOR", ""), "010,020,030");
    EXPECT_EQ(ReadSetting("CLIENT_FONT", ""), "15.DejaVu Serif");

    MenuWindow &next = openRoot();
    EXPECT_EQ(next.list()->palette().color(QPalette::Base), QColor(10, 20, 30));
    EXPECT_EQ(next.list()->font().family(), QStringLiteral("DejaVu Serif"));

    QMimeData data;
    data.setColorData(QColor(0, 128, 255));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(next.list()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(next.list()->viewport(), &drop);
    EXPECT_EQ(ReadSetting("CLIENT_BCOLOR", ""), "000,128,255");
}

// A Gopher+ item's request opens its information; any other request, on a plain item or with
// nothing selected, offers the list's colours and font instead of a bare beep (after Copy URL
// for a plain item).
TEST_F(MenuWindowTest, TheContextRequestTakesGopherPlusItemsAndOffersTheLookOtherwise) {
    WriteFile("3/tarvel.net", "1Plain\t/p\th\t70\r\n1Plus\t/q\th\t70\t+\r\n");
    MenuWindow &window = openRoot();
    QWidget *viewport = window.list()->viewport();
    const QPoint onFirstRow(5, 5);

    select(window, 1);
    QString title;
    QTimer::singleShot(0, [&title] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, onFirstRow,
                            viewport->mapToGlobal(onFirstRow));
    QApplication::sendEvent(viewport, &event);
    EXPECT_EQ(title, QStringLiteral("Additional Information for \"Plus\""));
    EXPECT_EQ(currentItem.get(), window.items()->recordAt(1));
    EXPECT_EQ(currentMenuWindow, window.handle());

    const QStringList look{"Colour...", "Text colour...", "Font..."};
    select(window, 0);
    EXPECT_EQ(ChooseFromContextMenu(viewport, onFirstRow, QString()),
              QStringList{QStringLiteral("Copy URL")} + look);
    window.list()->clearSelection();
    EXPECT_EQ(ChooseFromContextMenu(viewport, onFirstRow, QString()), look);
    EXPECT_TRUE(tones.empty());
    command(window, MenuWindow::CmdView); // nothing to view
    EXPECT_EQ(tones, (Tones{kBeep}));
    EXPECT_EQ(currentItem.get(), window.items()->recordAt(1));
}

TEST_F(MenuWindowTest, APhoneBookItemOpensTheSearchDialogThatAsksItsServer) {
    CsoPeer phoneBook(std::vector<CsoEntry>{{{"name", "Ann Lee"}, {"phone", "555 1234"}}});
    WriteFile("3/tarvel.net", "2Phones\t\t127.0.0.1\t" + std::to_string(phoneBook.port()) + "\r\n");
    MenuWindow &window = openRoot();
    select(window, 0);
    std::string results;
    QTimer::singleShot(0, [&results] {
        auto *dialog = dynamic_cast<CsoDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->nameField()->setText(QStringLiteral("ann"));
        dialog->okButton()->click();
        ServeUntil([&] { return dialog->query()->busy.load() == 0; });
        ServeMessagesFor();
        results = dialog->resultsView()->toPlainText().toStdString();
        dialog->cancelButton()->click();
    });
    command(window, MenuWindow::CmdView);
    EXPECT_EQ(currentItem.get(), window.items()->recordAt(0));
    EXPECT_EQ(results,
              "There were 1 matches to your request.\nname: Ann Lee\nphone: 555 1234\nOk.\n\n");
}

TEST_F(MenuWindowTest, MenusToolBarAndAcceleratorsReachTheirCommands) {
    const auto entries = [](const QList<QAction *> &actions) {
        std::vector<std::string> texts;
        for (const QAction *action : actions)
            texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return texts;
    };
    using Texts = std::vector<std::string>;
    MenuWindow &root = openRoot();
    const QList<QAction *> top = root.menuBar()->actions();
    EXPECT_EQ(entries(top), (Texts{"Re&fresh", "&View", "S&earch", "&Bookmark", "&Help"}));
    EXPECT_EQ(entries(top[2]->menu()->actions()),
              (Texts{"&Set search...\tCtrl+S", "-", "&Find Next\tCtrl+F"}));
    EXPECT_EQ(entries(top[3]->menu()->actions()),
              (Texts{"&Goto Bookmark...\tCtrl+G", "-", "&Set Bookmark\tCtrl+B",
                     "&Delete Bookmark...\tCtrl+D", "-", "&Add to server list\tCtrl+A"}));

    top[4]->trigger();
    root.toolBar()->buttonWindow(ToolBarHelpButton)->click();
    EXPECT_EQ(panels, (std::vector<int>{kMenuHelpPanel, kMenuToolBarHelpPanel}));

    // Set search asks for the text; Find Next without a selection beeps.
    answerSearchDialog(QStringLiteral("line 3"), true);
    root.toolBar()->buttonWindow(420)->click();
    EXPECT_EQ(root.list()->firstSelectedRecord().get(), root.items()->recordAt(3));
    root.list()->clearSelection();
    root.toolBar()->buttonWindow(430)->click();
    EXPECT_EQ(tones, (Tones{kBeep}));

    const int connections = server.connections();
    root.statusLine()->clear();
    root.toolBar()->buttonWindow(120)->click();
    ASSERT_TRUE(ServeUntil([&] { return loaded(root); }));
    EXPECT_EQ(server.connections(), connections + 1);
    // The refresh job is done only after its last status text.
    EXPECT_TRUE(
        ServeUntil([&] { return root.list()->viewport()->cursor().shape() == Qt::ArrowCursor; }));

    // The bookmark dialogs open with this window as the one to send their choice to.
    for (const auto &[key, title] :
         {std::pair{Qt::Key_G, "Goto Bookmark"}, std::pair{Qt::Key_D, "Delete Bookmark"}}) {
        focusList(root);
        currentMenuWindow = {};
        QString shown;
        QTimer::singleShot(0, [&shown] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            shown = dialog->windowTitle();
            dialog->close();
        });
        QTest::keyClick(root.list(), key, Qt::ControlModifier);
        EXPECT_EQ(shown, QString::fromLatin1(title));
        EXPECT_EQ(currentMenuWindow, root.handle());
    }
}

// Shift+F10 is the context request from the keyboard, at the current row: a Gopher+ item's
// information, or else the menu with Copy URL and the list's looks; in an article, the
// view's own menu.
TEST_F(MenuWindowTest, ShiftF10MakesTheContextRequestOfTheListAndTheArticle) {
    server.addFile("docs/i.txt", "inner text\n");
    fs::create_directory("4");
    WriteFile("4/tarvel.net", "1Plain\t/p\th\t70\r\n1Plus\t/q\th\t70\t+\r\n");
    MenuWindow &window = openRoot("plus.example", 4);
    const auto request = [](QWidget *target) {
        QString shown;
        QTimer::singleShot(0, [&shown] {
            QWidget *up = QApplication::activeModalWidget();
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                up = menu;
                for (QAction *action : menu->actions())
                    shown += action->isSeparator() ? QStringLiteral("|") : action->text() + ",";
            } else if (up) {
                shown = up->windowTitle();
            }
            if (up)
                up->close();
        });
        QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
        return shown;
    };
    select(window, 1);
    focusList(window);
    EXPECT_EQ(request(window.list()), QStringLiteral("Additional Information for \"Plus\""));
    select(window, 0);
    focusList(window);
    EXPECT_EQ(request(window.list()),
              QStringLiteral("Copy URL,|Colour...,Text colour...,Font...,"));

    MenuWindow &docs = openDocs();
    select(docs, 1);
    command(docs, MenuWindow::CmdView);
    auto *article = dynamic_cast<DocumentWindow *>(area.subWindowList().back()->widget());
    ASSERT_NE(article, nullptr);
    QApplication::setActiveWindow(&area);
    article->view()->setFocus();
    const QString offered = request(article->view());
    EXPECT_TRUE(offered.contains(QStringLiteral("Copy URL,|Colour...,Text colour...,Font...,")))
        << offered.toStdString();
    EXPECT_TRUE(offered.startsWith(QStringLiteral("&Undo"))) << offered.toStdString();
}

// F10 opens the main window's File menu from a menu window and from an article, where the
// windows' own bars have no way to Open connection, Configure or Exit.
TEST_F(MenuWindowTest, F10TakesTheKeyboardToTheMainWindowsMenuFromAnyWindow) {
    listTheServerFourth();
    MainWindow main;
    MenuWindow *root = rootWindowOf(main);
    ASSERT_NE(root, nullptr);
    QMenu *file = main.menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    select(*root, 12);
    command(*root, MenuWindow::CmdView);
    auto *docs = dynamic_cast<MenuWindow *>(main.workArea()->subWindowList().back()->widget());
    ASSERT_TRUE(ServeUntil([&] { return loaded(*docs); }));
    select(*docs, 1);
    command(*docs, MenuWindow::CmdView);
    auto *article =
        dynamic_cast<DocumentWindow *>(main.workArea()->subWindowList().back()->widget());
    ASSERT_NE(article, nullptr);

    for (QWidget *focus :
         {static_cast<QWidget *>(root->list()), static_cast<QWidget *>(article->view())}) {
        QApplication::setActiveWindow(&main);
        focus->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        EXPECT_EQ(QApplication::activePopupWidget(), file);
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    }
    QStringList entries;
    for (QAction *action : file->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("&Open connection...")));
    EXPECT_TRUE(entries.contains(QStringLiteral("&Configure Tarvel...")));
    EXPECT_TRUE(entries.contains(QStringLiteral("E&xit")));
}

// Backspace goes back up a descent: each window closes and the one it was opened from is
// active again, also after the person has been in another window meanwhile. A text field
// with the focus, or an article the person has typed in, keeps the key for editing.
TEST_F(MenuWindowTest, BackspaceClosesAWindowBackToTheOneItWasOpenedFrom) {
    server.addFile("docs/i.txt", "inner text\n");
    MenuWindow &docs = openDocs();
    MenuWindow &root = *dynamic_cast<MenuWindow *>(area.subWindowList().front()->widget());
    select(docs, 1);
    command(docs, MenuWindow::CmdView);
    QMdiSubWindow *articleFrame = area.subWindowList().back();
    auto *article = dynamic_cast<DocumentWindow *>(articleFrame->widget());
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(ServeUntil(
        [&] { return article->view()->toPlainText().startsWith(QStringLiteral("inner text")); }));
    // The job's last steps reset what can be undone: the person types once it is done.
    ASSERT_TRUE(ServeUntil([&] { return article->state().use_count() == 1; }));
    ServeMessagesFor(50);
    const QString text = article->view()->toPlainText();

    // The person looks at the root window and comes back to the article.
    area.setActiveSubWindow(root.frame());
    area.setActiveSubWindow(articleFrame);
    QApplication::setActiveWindow(&area);
    article->view()->setFocus();
    QTest::keyClick(article->view(), Qt::Key_X);
    QTest::keyClick(article->view(), Qt::Key_Backspace); // edits what was typed
    EXPECT_EQ(windowCount(), 3);
    EXPECT_EQ(article->view()->toPlainText(), text);
    article->view()->document()->clearUndoRedoStacks();
    QTest::keyClick(article->view(), Qt::Key_Backspace);
    ServeMessagesFor(50);
    EXPECT_EQ(windowCount(), 2);
    EXPECT_EQ(area.activeSubWindow(), docs.frame());

    docs.statusLine()->setFocus();
    QTest::keyClick(docs.statusLine(), Qt::Key_Backspace);
    EXPECT_EQ(windowCount(), 2);
    focusList(docs);
    QTest::keyClick(docs.list(), Qt::Key_Backspace);
    ServeMessagesFor(50);
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(area.activeSubWindow(), root.frame());
}

TEST_F(MenuWindowTest, AddToServerListTakesTheHostOfTheWindowsItemWithItsPort) {
    MenuWindow &docs = openDocs();
    focusList(docs);
    QTest::keyClick(docs.list(), Qt::Key_A, Qt::ControlModifier);
    std::vector<ServerEntry> entries = ReadServerFile();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, serverName());

    MenuWindow &root = *dynamic_cast<MenuWindow *>(area.subWindowList().front()->widget());
    command(root, MenuWindow::CmdAddToServerList);
    EXPECT_EQ(ReadServerFile().size(), 1u);
}

// Alt+F is the main window's "~File" and the menu window's "Re~fresh" at once. The window the
// user works in takes its own letters, and its Refresh is only highlighted: the key alone
// never throws a cache away. With no window active the main window's File menu opens.
TEST_F(MenuWindowTest, AltFReachesTheFocusedWindowsOwnEntryAndNeverRefreshesByItself) {
    listTheServerFourth();
    MainWindow main;
    MenuWindow *root = rootWindowOf(main);
    ASSERT_NE(root, nullptr);
    const QString menu = QString::fromStdString(ReadFile("3/tarvel.net"));
    QAction *refresh = root->menuBar()->actions().at(0);
    const int connections = server.connections();

    focusList(*root);
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << press;
        EXPECT_EQ(root->menuBar()->activeAction(), refresh) << press;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(root->menuBar()->activeAction(), nullptr);
    ServeUntil([] { return false; }, 200);
    EXPECT_EQ(server.connections(), connections);
    EXPECT_EQ(QString::fromStdString(ReadFile("3/tarvel.net")), menu);

    // A letter of a submenu opens it; Enter on a highlighted entry carries it out.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), root->menuBar()->actions().at(3)->menu());
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
    focusList(*root);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(ServeUntil([&] { return server.connections() == connections + 1; }));
    EXPECT_TRUE(ServeUntil([&] { return loaded(*root); }));

    // In an article window beside two menu windows: its own Edit for Alt+E, which is also
    // the menu windows' Search, and nothing for a letter only the menu windows use.
    select(*root, 12);
    command(*root, MenuWindow::CmdView);
    auto *docs = dynamic_cast<MenuWindow *>(main.workArea()->subWindowList().back()->widget());
    ASSERT_TRUE(ServeUntil([&] { return loaded(*docs); }));
    select(*docs, 1);
    command(*docs, MenuWindow::CmdView);
    auto *article =
        dynamic_cast<DocumentWindow *>(main.workArea()->subWindowList().back()->widget());
    ASSERT_NE(article, nullptr);
    QApplication::setActiveWindow(&main);
    article->view()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), article->menuBar()->actions().at(1)->menu());
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();

    main.workArea()->closeAllSubWindows();
    ServeUntil([] { return false; }, 50);
    ASSERT_TRUE(main.workArea()->subWindowList().isEmpty());
    QApplication::setActiveWindow(&main);
    main.setFocus();
    QTest::keyClick(&main, Qt::Key_F, Qt::AltModifier);
    QMenu *file = main.menuBar()->actions().at(0)->menu();
    EXPECT_TRUE(ServeUntil([&] { return QApplication::activePopupWidget() == file; }));
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
}

// The server dialog opened from the main window knows the windows of its work area: while one
// is open, Remove leaves every cache directory where it is.
TEST_F(MenuWindowTest, RemoveInTheServerDialogWaitsUntilTheMainWindowsWindowsAreClosed) {
    listTheServerFourth();
    MainWindow main;
    MenuWindow *root = rootWindowOf(main);
    ASSERT_NE(root, nullptr);

    const auto removeFirstServer = [&] {
        QTimer::singleShot(0, [] {
            auto *dialog = dynamic_cast<ServerDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->serverList()->setCurrentRow(0);
            dialog->removeButton()->click();
            dialog->cancelButton()->click();
        });
        SendMsg(main.handle(), WM_COMMAND, CmdOpenConnection);
    };
    removeFirstServer();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Close the menu and article windows", 0), 0u) << boxes[0];
    EXPECT_EQ(ServerDirectoryNumber(serverName()), 3);
    EXPECT_TRUE(fs::exists("3/tarvel.net"));

    main.workArea()->closeAllSubWindows();
    removeFirstServer();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ServerDirectoryNumber(serverName()), 2);
    EXPECT_TRUE(fs::exists("2/tarvel.net"));
}

} // namespace
