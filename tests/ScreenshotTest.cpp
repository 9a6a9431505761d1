// The picture of the running program in the README: the main window with a server's root
// menu, a document and the Window menu open, served by a local gophernicus, drawn on the
// offscreen platform.
#include "article/DocumentWindow.h"
#include "gopher/ServerList.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "shell/MainWindow.h"
#include "shell/Placement.h"
#include "shell/WindowMenu.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"

#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A gophermap: in each line with a tab, the first character is the item type, then the shown text,
// a tab and the selector. The type 8 line leaves its selector empty and gives a host and port
// instead.
const char *const kMenu = "Welcome to the Tarvel test burrow\n"
                          "\n"
                          "0About this server\t/about.txt\n"
                          "1Documents\t/docs\n"
                          "7Search the archive\t/search\n"
                          "9Program archive\t/tarvel.tar.gz\n"
                          "IPicture of the burrow\t/burrow.png\n"
                          "8Library catalogue\t\tlibrary.example\t23\n"
                          "hThe web side\tURL:https://example.org/\n";

// The document's text contains "burrow", which the wait after the View command looks for to tell
// that the document has arrived.
const char *const kAbout = "About this server\n"
                           "=================\n"
                           "\n"
                           "This burrow is served on the loopback interface for\n"
                           "Tarvel's own tests. Menus, documents and searches\n"
                           "are all cached in the directory Tarvel runs in.\n"
                           "\n"
                           "    +--------+      +---------+\n"
                           "    | Tarvel | ---> | gopherd |\n"
                           "    +--------+      +---------+\n";

TEST(ScreenshotTest, MainWindowWithAMenuAndADocument) {
    TempDir dir;
    GopherServer server;
    server.addFile("gophermap", kMenu);
    server.addFile("about.txt", kAbout);
    server.addDirectory("docs");
    // The profile is opened only after the server has its files, and this server is listed and
    // chosen before the window starts, so the first menu window fetches its root menu.
    OpenProfile();
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    AddServerToList(name);
    WriteSetting("Server", name.c_str());
    // A stored placement of 900 by 620 at the origin, so the window opens at that place and size.
    WriteSetting("WND_MAIN_POS", FormatPlacement({0, 0, 900, 620}).c_str());

    MainWindow window;
    ASSERT_TRUE(ServeUntil(
        [&] { return window.workArea() && !window.workArea()->subWindowList().isEmpty(); }));
    auto *menu = dynamic_cast<MenuWindow *>(window.workArea()->subWindowList().front()->widget());
    ASSERT_NE(menu, nullptr);
    // More than two rows are needed, since row 2 is selected next, and the menu must no longer be
    // busy.
    ASSERT_TRUE(ServeUntil([&] { return menu->items()->rowCount() > 2 && !menu->state()->busy; }));

    // The record at row 2 is opened with the View command, as the menu window's own command would
    // open it.
    menu->list()->selectRecord(menu->items()->recordAt(2));
    SendMsg(menu->handle(), WM_COMMAND, MenuWindow::CmdView);
    DocumentWindow *article = nullptr;
    // The document window appears some passes later, so each pass scans every sub-window again.
    // The last document window found is kept.
    ASSERT_TRUE(ServeUntil([&] {
        for (QMdiSubWindow *frame : window.workArea()->subWindowList())
            if (auto *d = dynamic_cast<DocumentWindow *>(frame->widget()))
                article = d;
        return article && article->view()->toPlainText().contains(QStringLiteral("burrow"));
    }));
    ServeMessagesFor(100);

    // The Window menu open over them. A menu is a window of its own, so it is drawn into the
    // picture where it stands.
    WindowMenu *windows = window.windowMenu();
    ASSERT_NE(windows, nullptr);
    // The menu is opened below the left end of its menu bar entry, in global coordinates, where a
    // click on the bar would place it.
    const QRect entry = window.menuBar()->actionGeometry(windows->menuAction());
    windows->popup(window.menuBar()->mapToGlobal(entry.bottomLeft()));
    ASSERT_TRUE(ServeUntil([&] { return windows->isVisible(); }));
    ServeMessagesFor(100);
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    // mapFromGlobal turns the menu's screen position into the main window's coordinates, where its
    // own grab is painted over the picture.
    painter.drawPixmap(window.mapFromGlobal(windows->pos()), windows->grab());
    painter.end();
    windows->close();

    QDir().mkpath(QStringLiteral(TARVEL_ARTIFACT_DIR));
    EXPECT_TRUE(picture.save(QStringLiteral(TARVEL_ARTIFACT_DIR "/screenshot.png")));
    CloseProfile();
}

} // namespace
