// A selector or search text that holds a NUL, a CR or a LF would end its request early: the
// server would get a shorter request, or a second one. Such a request is never sent, on any
// path that builds one, and the person is told why.
#include "gopher/RequestText.h"
#include "article/DocumentWindow.h"
#include "gopher/MenuLine.h"
#include "jobs/BinaryFetch.h"
#include "menuwin/GopherPlusDialog.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "menuwin/SearchDialog.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMenuWindow.h"
#include "transport/ConnectionSlots.h"
#include "widgets/TextView.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Literals with "s" keep the NUL bytes inside them.
using namespace std::string_literals;

TEST(RequestTextTest, OnlyNulCrAndLfEndARequestEarly) {
    struct Case {
        std::string selector;
        std::string query;
        std::string refusal; // "" when the request may be sent
    };
    const std::string selectorRefused = "Selector of Docs holds a line break or NUL: not sent";
    const std::string queryRefused = "Search text for Docs holds a line break or NUL: not sent";
    const Case cases[] = {
        {"", "", ""},
        {"/a b/c.txt", "words and more", ""},
        {"/caf\xc3\xa9\x7f\x01\x1b", "\xff", ""},
        {"/s\tx", "q\tr", ""}, // a TAB starts the next field, not a new request
        {"sel\rX", "", selectorRefused},
        {"sel\nX", "", selectorRefused},
        {"sel\0X"s, "", selectorRefused},
        {"\r", "", selectorRefused},
        {"/s\r\n", "", selectorRefused},
        {"\0"s, "", selectorRefused},
        {"/s", "a\rb", queryRefused},
        {"/s", "a\nb", queryRefused},
        {"/s", "a\0b"s, queryRefused},
        {"sel\nX", "a\nb", selectorRefused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.selector) + " " + testing::PrintToString(c.query));
        EXPECT_EQ(RequestRefusal(c.selector, c.query, "Docs"), c.refusal);
        EXPECT_EQ(IsWholeRequestText(c.selector + c.query), c.refusal.empty());
    }
}

// The ways a selector gets into an item: a menu line and a bookmark line. Both are cut at
// their first CR or LF as they are read, so only a NUL can reach a selector, and it does.
TEST(RequestTextTest, OnlyANulFromAMenuOrBookmarkLineReachesASelector) {
    TempDir dir;
    const std::string menu = "1A\tsel\rX\th\t70\r\n"
                             "1B\tsel\nX\th\t70\r\n"
                             "1C\tsel\0X\th\t70\r\n"s;
    std::FILE *f = std::fopen("menu", "wb");
    std::fwrite(menu.data(), 1, menu.size(), f);
    std::fclose(f);
    f = std::fopen("menu", "r");
    std::vector<std::string> selectors;
    std::string line;
    while (ReadMenuLine(f, line)) {
        StripLineEnd(line);
        GopherItem item;
        ParseMenuLine(&item, line);
        selectors.emplace_back(RequestSelector(item));
    }
    std::fclose(f);
    // The LF ends B's line, and what follows it is a line of its own.
    EXPECT_EQ(selectors, (std::vector<std::string>{"sel", "sel", "h", "sel\0X"s}));

    std::string bookmarkLine = "1C\tsel\0X\th\t70\t\t3/0/"s;
    BookmarkItem bookmark;
    ParseBookmarkLine(&bookmark, bookmarkLine);
    EXPECT_EQ(RequestSelector(bookmark), "sel\0X"s);
    EXPECT_FALSE(RequestRefusal(bookmark).empty());
}

std::shared_ptr<GopherItem> itemWith(const char *type, const std::string &selector, int port) {
    auto item = std::make_shared<GopherItem>();
    item->assign({type, "Docs", selector, "127.0.0.1", std::to_string(port), "+"});
    return item;
}

const std::string kRefusal = "Selector of Docs holds a line break or NUL: not sent";

// A server that records what reaches it and never gets a byte in these cases: a connection
// it accepted would end its script.
struct Recorder {
    ScriptedPeer peer{{peer::readLine(), peer::close()}};
    bool reached() {
        ServeMessagesFor(150);
        return peer.finished();
    }
};

// Every path that sends an item's selector: the choice of an item in a menu, and below it
// each job that fetches, so a path that does not pass through the choice is held too.
class RequestRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        previousBeep = SetBeepHandler([](int, int) {});
        previousBox = SetMessageBoxHandler(
            [this](QWidget *, const QString &text, auto) { boxes.push_back(text.toStdString()); });
        fs::create_directory("3");
        area.resize(1000, 700);
        area.show();
    }
    void TearDown() override {
        area.closeAllSubWindows();
        ServeMessagesFor();
        SetBeepHandler(previousBeep);
        SetMessageBoxHandler(previousBox);
        CloseProfile();
    }

    // A root window whose menu, served by a scripted peer, is `menu`.
    MenuWindow &openRoot(const std::string &menu) {
        ScriptedPeer server({peer::readLine(), peer::send(menu + ".\r\n"), peer::close()});
        const std::string name = "127.0.0.1:" + std::to_string(server.port());
        MenuWindow *window = MenuWindow::create(&area, QString::fromStdString(name));
        SendMsg(window->handle(), UM_SETSERVER, 3, name.c_str());
        SendMsg(window->handle(), UM_OPENWINDOW, nullptr, 3);
        EXPECT_TRUE(ServeUntil([&] {
            return window->state()->busy.load() == 0 &&
                   window->statusLine()->text() == QStringLiteral("Information Loaded OK");
        }));
        server.finish();
        return *window;
    }

    MenuWindow *newest() {
        const auto frames = area.subWindowList(QMdiArea::CreationOrder);
        return frames.isEmpty() ? nullptr : dynamic_cast<MenuWindow *>(frames.back()->widget());
    }
    int windowCount() const { return int(area.subWindowList().size()); }

    TempDir dir;
    QMdiArea area;
    std::vector<std::string> boxes;
    BeepHandler previousBeep;
    MessageBoxHandler previousBox;
};

// The person chooses an item whose selector holds a NUL: nothing opens, nothing is sent,
// and the menu's status line says why. A sound item beside it is fetched as usual.
TEST_F(RequestRefusalTest, ChoosingAnItemWhoseSelectorWouldEndEarlySendsNothing) {
    Recorder target;
    const std::string port = std::to_string(target.peer.port());
    std::string menu;
    for (const char *type : {"1", "0", "7", "9", "I", "6"})
        menu += std::string(type) + "Docs\tsel\0X\t127.0.0.1\t"s + port + "\r\n";
    MenuWindow &root = openRoot(menu);
    // A dialog that opened after all (a search, a save) must not hold the test.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    dismiss.start(50);
    for (int row = 0; row < root.items()->rowCount(); ++row) {
        SCOPED_TRACE(root.items()->recordAt(row)->type());
        root.statusLine()->clear();
        root.list()->selectRecord(root.items()->recordAt(row));
        SendMsg(root.handle(), WM_COMMAND, MenuWindow::CmdView);
        ServeMessagesFor();
        EXPECT_EQ(root.statusLine()->text().toStdString(), kRefusal);
        EXPECT_EQ(windowCount(), 1);
    }
    EXPECT_FALSE(target.reached());
    EXPECT_TRUE(boxes.empty());

    ScriptedPeer sound(ScriptedPeer::chunks({"Text.\r\n.\r\n"}));
    std::string soundMenu = "0Fine\t/ok\t127.0.0.1\t" + std::to_string(sound.port()) + "\r\n";
    fs::remove_all("3");
    fs::create_directory("3");
    MenuWindow &other = openRoot(soundMenu);
    other.list()->selectRecord(other.items()->recordAt(0));
    SendMsg(other.handle(), WM_COMMAND, MenuWindow::CmdView);
    ASSERT_TRUE(ServeUntil([&] { return sound.finished(); }));
    EXPECT_EQ(sound.finish(), std::vector<std::string>{"/ok\r\n"});
}

// Below the choice, each job refuses on its own: the windows it opens for such an item say
// why in their status lines, and the Gopher+ dialog in its view.
TEST_F(RequestRefusalTest, EveryJobThatWouldSendTheSelectorRefusesIt) {
    Recorder target;
    const std::string port = std::to_string(target.peer.port());
    MenuWindow &root = openRoot("1Docs\tsel\0X\t127.0.0.1\t"s + port + "\r\n" +
                                "0Docs\tsel\0X\t127.0.0.1\t"s + port + "\r\n");
    const auto select = [&](int row) {
        root.list()->selectRecord(root.items()->recordAt(row));
        return root.items()->recordAt(row);
    };

    // The child menu's own load.
    select(0);
    SendMsg(root.handle(), UM_OPENCHILDMENU, nullptr);
    MenuWindow *child = newest();
    ASSERT_NE(child, &root);
    ASSERT_TRUE(ServeUntil([&] { return child->statusLine()->text().toStdString() == kRefusal; }));
    EXPECT_EQ(child->items()->rowCount(), 0);
    // Its refresh too.
    SendMsg(child->handle(), WM_COMMAND, MenuWindow::CmdRefresh);
    ASSERT_TRUE(ServeUntil([&] { return child->state()->busy.load() == 0; }));
    ServeMessagesFor();
    EXPECT_EQ(child->statusLine()->text().toStdString(), kRefusal);

    // An index search on the item, with the search text the person typed.
    select(0);
    QTimer::singleShot(0, [] {
        auto *dialog = dynamic_cast<SearchDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->entryField()->setText(QStringLiteral("words"));
        dialog->accept();
    });
    SendMsg(root.handle(), UM_INDEXSEARCH, nullptr);
    MenuWindow *search = newest();
    ASSERT_NE(search, child);
    ASSERT_TRUE(ServeUntil([&] { return search->statusLine()->text().toStdString() == kRefusal; }));

    // A document: its window shows the status text as its content.
    select(1);
    SendMsg(root.handle(), UM_OPENTEXT);
    auto *article = dynamic_cast<DocumentWindow *>(
        area.subWindowList(QMdiArea::CreationOrder).back()->widget());
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(ServeUntil(
        [&] { return article->view()->toPlainText().contains(QString::fromStdString(kRefusal)); }));

    // A transfer job (binary, viewers and uuencoded files connect the same way).
    TestMenuWindow window("3/");
    const TransferJob job{itemWith("9", "sel\0X"s, target.peer.port()), ".BIN", window.state};
    RunJobServingMessages([&] { EXPECT_EQ(FetchBinary(job), ""); });
    EXPECT_EQ(window.statusLine, kRefusal);

    // The Gopher+ information dialog.
    GopherPlusDialog dialog(nullptr, itemWith("0", "sel\nX", target.peer.port()));
    ASSERT_TRUE(ServeUntil([&] { return dialog.request()->busy.load() == 0; }));
    ServeMessagesFor();
    EXPECT_EQ(dialog.view()->toPlainText().toStdString(), kRefusal);

    EXPECT_FALSE(target.reached());
    for (const auto &slot : connectionSlots)
        EXPECT_EQ(slot.busy.load(), 0);
    EXPECT_TRUE(boxes.empty());
}

// A bookmark window fetches its own item: when that item's selector holds a NUL, the window
// says why it sends nothing, and the server is never reached.
TEST_F(RequestRefusalTest, ABookmarkNeverSendsItsItemsSelector) {
    Recorder target;
    MenuWindow &root = openRoot("iRoot\t\th\t70\r\n");
    fs::create_directories("3/0");
    std::string line =
        "1Docs\tsel\0X\t127.0.0.1\t"s + std::to_string(target.peer.port()) + "\t\t3/0/";
    BookmarkItem bookmark;
    ParseBookmarkLine(&bookmark, line);
    SendMsg(root.handle(), UM_OPENBOOKMARK, &bookmark);
    MenuWindow *window = newest();
    ASSERT_NE(window, &root);
    ASSERT_TRUE(ServeUntil([&] { return window->statusLine()->text().toStdString() == kRefusal; }));
    EXPECT_EQ(window->items()->rowCount(), 0);
    EXPECT_FALSE(target.reached());
}

} // namespace
