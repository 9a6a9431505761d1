// Links in and out of the windows: Copy URL from a menu row (Ctrl+C and the context menu) and
// from an article window, read back from the clipboard; the URL at the end of a row's
// tooltip; and web links, handed to a recording program that stands first on PATH as the
// desktop's xdg-open, or refused with a box.

#include "article/DocumentWindow.h"
#include "gopher/GopherUrl.h"
#include "menuwin/ItemListModel.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/ContextMenu.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/Slots.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// Failures show the texts, not their code units.
void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Tones = std::vector<std::pair<int, int>>;
using Argv = std::vector<std::string>;

const std::string kRecorder = TARVEL_RECORD_ARGV;

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

class LinksInWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        previousBeep = SetBeepHandler([this](int hz, int ms) { tones.emplace_back(hz, ms); });
        previousBox = SetMessageBoxHandler(
            [this](QWidget *, const QString &text, auto) { boxes.push_back(text.toStdString()); });
        fs::create_directory("3");
        area.resize(1000, 700);
        area.show();
    }

    void TearDown() override {
        ServeUntil(SlotsFree); // a job of a failed test must not hold a slot on
        SetBeepHandler(previousBeep);
        SetMessageBoxHandler(previousBox);
        CloseProfile();
    }

    // A root window listing `menu`, read from its cache: no server is asked.
    MenuWindow &openCachedMenu(const std::string &menu) {
        WriteFile("3/tarvel.net", menu);
        return openRoot("gopher.example");
    }

    MenuWindow &openRoot(const std::string &name) {
        MenuWindow *window = MenuWindow::create(&area, QString::fromStdString(name));
        SendMsg(window->handle(), UM_SETSERVER, 3, name.c_str());
        SendMsg(window->handle(), UM_OPENWINDOW, nullptr, 3);
        EXPECT_TRUE(ServeUntil([&] {
            return window->statusLine()->text() == QStringLiteral("Information Loaded OK") &&
                   window->state()->busy.load() == 0;
        }));
        return *window;
    }

    static void select(MenuWindow &window, int row) {
        window.list()->selectRecord(window.items()->recordAt(row));
    }

    // Accelerators go to the window that has the focus, in the active window.
    static void pressInList(MenuWindow &window, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(window.window());
        window.list()->setFocus();
        QTest::keyClick(window.list(), Qt::Key_C, modifiers);
    }

    // The context menu of the list, asked for on `row` (selected first, as a right click
    // does), choosing `entry`; the entries it offered.
    static QStringList contextMenuOnRow(MenuWindow &window, int row, const QString &entry) {
        select(window, row);
        const QRect cell =
            window.list()->visualRect(window.items()->index(row, ItemListModel::DescriptionColumn));
        return ChooseFromContextMenu(window.list()->viewport(), cell.center(), entry);
    }

    int windowCount() const { return int(area.subWindowList().size()); }

    TempDir dir;
    QMdiArea area;
    Tones tones;
    std::vector<std::string> boxes;
    BeepHandler previousBeep;
    MessageBoxHandler previousBox;
};

// A display string that is markup, and a selector with a blank, "%", "?", "#" and bytes over
// 127 (UTF-8 and not), on a port other than 70.
const std::string kHostileRow = "0<b>x</b>\t/a b%?#\xC3\xA9\xFF\tGopher.Example\t7070\r\n";
const QString kHostileUrl =
    QStringLiteral("gopher://Gopher.Example:7070/0/a%20b%25%3F%23%C3%A9%FF");
const std::string kCopyMenu = "iJust information\t\terror.host\t1\r\n" + kHostileRow +
                              "1Sub menu\t/m\tgopher.example\t70\r\n" + "0Nowhere\t/x\t\t70\r\n" +
                              "0With Gopher+ data\t/p\tgopher.example\t70\t+\r\n";

TEST_F(LinksInWindowsTest, CtrlCAndTheContextMenuCopyTheSelectedItemsUrl) {
    MenuWindow &window = openCachedMenu(kCopyMenu);
    const QStringList look{"Colour...", "Text colour...", "Font..."};

    select(window, 1);
    pressInList(window, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), kHostileUrl);
    const GopherUrlParse parse = ParseGopherUrl(clipboardText().toStdString());
    ASSERT_TRUE(parse.ok);
    const GopherItem &listed = *window.items()->recordAt(1);
    EXPECT_EQ(parse.url.item.view(GopherItem::Type), listed.view(GopherItem::Type));
    EXPECT_EQ(parse.url.item.view(GopherItem::Selector), listed.view(GopherItem::Selector));
    EXPECT_EQ(parse.url.item.view(GopherItem::Host), "gopher.example"); // any case names it
    EXPECT_EQ(parse.url.item.view(GopherItem::Port), listed.view(GopherItem::Port));

    // Menu windows' accelerators take the letter with Shift alike.
    select(window, 2);
    pressInList(window, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("gopher://gopher.example/1/m"));
    // An item with Gopher+ data keeps the context request for its information; Ctrl+C still
    // copies its URL.
    select(window, 4);
    pressInList(window, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("gopher://gopher.example/0/p"));

    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(contextMenuOnRow(window, 1, QStringLiteral("Copy URL")),
              QStringList{QStringLiteral("Copy URL")} + look);
    EXPECT_EQ(clipboardText(), kHostileUrl);
    EXPECT_TRUE(tones.empty());

    // An information line and an item without a host lead nowhere: a beep, the clipboard
    // as it was, and no entry in the context menu.
    for (const int row : {0, 3}) {
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        select(window, row);
        pressInList(window, Qt::ControlModifier);
        EXPECT_EQ(clipboardText(), QStringLiteral("kept")) << row;
        EXPECT_EQ(contextMenuOnRow(window, row, QString()), look) << row;
    }
    window.list()->clearSelection();
    pressInList(window, Qt::ControlModifier);
    EXPECT_EQ(tones, (Tones{{100, 100}, {100, 100}, {100, 100}}));
    EXPECT_EQ(clipboardText(), QStringLiteral("kept"));
}

// The tooltip is plain text: a display string that is markup shows as the characters it
// holds, above the URL.
TEST_F(LinksInWindowsTest, ARowsTooltipEndsWithItsUrlAsPlainText) {
    MenuWindow &window = openCachedMenu(kCopyMenu);
    ItemListView *list = window.list();
    const auto tooltipOf = [&](int row, int column) {
        QToolTip::hideText(); // goes after a short delay
        EXPECT_TRUE(ServeUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = list->visualRect(window.items()->index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        if (!QToolTip::isVisible())
            return QString();
        QTextDocument shown;
        shown.setHtml(QToolTip::text()); // a tooltip is taken for rich text when it looks so
        return shown.toPlainText();
    };
    const int text = ItemListModel::DescriptionColumn;
    EXPECT_EQ(tooltipOf(1, text), kHostileUrl);
    EXPECT_EQ(tooltipOf(1, ItemListModel::TypeColumn), kHostileUrl);
    EXPECT_EQ(tooltipOf(0, text), QString());
    EXPECT_EQ(tooltipOf(3, text), QString());

    // Cut short, the text shows whole, then the URL on a line of its own.
    list->header()->setStretchLastSection(false);
    list->header()->resizeSection(text, list->header()->minimumSectionSize());
    EXPECT_EQ(tooltipOf(1, text), QStringLiteral("<b>x</b>\n") + kHostileUrl);
    EXPECT_EQ(tooltipOf(0, text), QStringLiteral("Just information"));
}

TEST_F(LinksInWindowsTest, AnArticleWindowCopiesItsDocumentsUrlFromItsContextMenu) {
    ScriptedPeer server({peer::readLine(), peer::send("The document.\r\n.\r\n"), peer::close()});
    const std::string port = std::to_string(server.port());
    MenuWindow &window = openCachedMenu("0A document\t/docs/a b.txt\t127.0.0.1\t" + port + "\r\n");
    select(window, 0);
    SendMsg(window.handle(), WM_COMMAND, MenuWindow::CmdView);
    auto *article = dynamic_cast<DocumentWindow *>(
        area.subWindowList(QMdiArea::CreationOrder).back()->widget());
    ASSERT_NE(article, nullptr);
    ASSERT_TRUE(ServeUntil(
        [&] { return article->view()->toPlainText().contains(QStringLiteral("The document.")); }));
    EXPECT_EQ(server.finish(), std::vector<std::string>{"/docs/a b.txt\r\n"});

    QGuiApplication::clipboard()->clear();
    const QStringList offered = ChooseFromContextMenu(article->view()->viewport(), QPoint(5, 5),
                                                      QStringLiteral("Copy URL"));
    const QString url = QStringLiteral("gopher://127.0.0.1:%1/0/docs/a%20b.txt").arg(server.port());
    EXPECT_EQ(clipboardText(), url);
    // After the view's own edit entries, before its colours and font.
    ASSERT_TRUE(offered.contains(QStringLiteral("Copy URL"))) << offered.join(u'|').toStdString();
    EXPECT_LT(offered.indexOf(QStringLiteral("Select All")),
              offered.indexOf(QStringLiteral("Copy URL")));
    EXPECT_EQ(offered.indexOf(QStringLiteral("Copy URL")) + 1,
              offered.indexOf(QStringLiteral("Colour...")));
}

// Web links ------------------------------------------------------------------------------

// The recording script stands first on PATH as xdg-open, the program the desktop opens
// links with. What it records is its argument vector, its own name first. The program starts
// xdg-open itself (OpenInDesktop), as Qt's desktop services would on a desktop; those do
// nothing at all on the offscreen platform, so no desktop variables need setting here.
class WebLinksTest : public LinksInWindowsTest {
protected:
    void SetUp() override {
        LinksInWindowsTest::SetUp();
        fs::create_directory(dir.path() / "bin");
        fs::create_symlink(kRecorder, dir.path() / "bin" / "xdg-open");
        previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((dir.path() / "bin").string() + ":" + previousPath).c_str(), 1);
        argvFile = (dir.path() / "argv").string();
        ::setenv("RECORD_ARGV_TO", argvFile.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", previousPath.c_str(), 1);
        LinksInWindowsTest::TearDown();
    }

    // The argument vector xdg-open was started with, once it has written it.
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

    static void view(MenuWindow &window, int row) {
        select(window, row);
        SendMsg(window.handle(), WM_COMMAND, MenuWindow::CmdView);
    }

    std::string previousPath;
    std::string argvFile;
};

// A real server's menu with a web link: the desktop gets the address as its one argument.
TEST_F(WebLinksTest, AnHttpsLinkGoesToTheDesktopAsItsOneArgument) {
    if (!GopherServer::available())
        GTEST_SKIP() << "gophernicus is not installed";
    GopherServer server;
    server.addFile("gophermap", "hA web page\tURL:https://example.org/a?b=c#d\n"
                                "hAnother\t/URL:mailto:someone@example.org\n");
    MenuWindow &window = openRoot("127.0.0.1:" + std::to_string(server.port()));

    view(window, 0);
    const std::optional<Argv> argv = recorded();
    ASSERT_TRUE(argv);
    EXPECT_EQ(*argv,
              (Argv{(dir.path() / "bin" / "xdg-open").string(), "https://example.org/a?b=c#d"}));
    EXPECT_EQ(window.statusLine()->text(),
              QStringLiteral("Opening https://example.org/a?b=c#d in the web browser"));

    view(window, 1);
    const std::optional<Argv> mail = recorded();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->size(), 2u);
    EXPECT_EQ(mail->back(), "mailto:someone@example.org");
    EXPECT_TRUE(boxes.empty());
}

// What a hostile server may put after "URL:" starts nothing: the box shows the address, its
// control characters written out. Other "h" items keep their box.
TEST_F(WebLinksTest, AHostileLinkStartsNothingAndTheBoxShowsIt) {
    const struct {
        const char *address;
        const char *box;
    } cases[] = {
        {"https://example.org/a b",
         "The web link's address holds a blank, a quote, a backslash, \"<\", \">\" or a control "
         "character:\n\nhttps://example.org/a b"},
        {"https://example.org/\"x\"&x='y'",
         "The web link's address holds a blank, a quote, a backslash, \"<\", \">\" or a control "
         "character:\n\nhttps://example.org/\"x\"&x='y'"},
        {"https://example.org/\x1b[31m\x7f",
         "The web link's address holds a blank, a quote, a backslash, \"<\", \">\" or a control "
         "character:\n\nhttps://example.org/%1B[31m%7F"},
        {"javascript:alert(1)",
         "Only http, https, ftp, mailto, gemini, gopher and gophers web links are opened:\n\n"
         "javascript:alert(1)"},
        {"file:///etc/passwd",
         "Only http, https, ftp, mailto, gemini, gopher and gophers web links are opened:\n\n"
         "file:///etc/passwd"},
        {"https://example.org/{x}",
         "The web link's address is not a valid URL:\n\nhttps://example.org/{x}"},
    };
    std::string menu;
    for (const auto &c : cases)
        menu += std::string("hLink\tURL:") + c.address + "\th\t70\r\n";
    menu += "hA page\t/page.html\th\t70\r\n";
    MenuWindow &window = openCachedMenu(menu);

    std::vector<std::string> expected;
    for (int row = 0; row < int(std::size(cases)); ++row) {
        view(window, row);
        expected.push_back(cases[row].box);
    }
    view(window, int(std::size(cases)));
    expected.push_back("WWW Servers are not supported in this release");
    EXPECT_EQ(boxes, expected);
    EXPECT_FALSE(recorded(300));
    EXPECT_EQ(window.statusLine()->text(), QStringLiteral("Information Loaded OK"));
}

// A web link to a gopher:// address opens its item here, as any link does.
TEST_F(WebLinksTest, AGopherLinkOpensItsItemInTheWorkArea) {
    if (!GopherServer::available())
        GTEST_SKIP() << "gophernicus is not installed";
    GopherServer server;
    server.addFile("doc.txt", "Linked document.\n");
    const std::string url = "gopher://127.0.0.1:" + std::to_string(server.port()) + "/0/doc.txt";
    MenuWindow &window = openCachedMenu("hElsewhere\tURL:" + url + "\th\t70\r\n");
    const int before = windowCount();
    view(window, 0);
    DocumentWindow *article = nullptr;
    ASSERT_TRUE(ServeUntil([&] {
        for (QMdiSubWindow *frame : area.subWindowList())
            if (auto *found = dynamic_cast<DocumentWindow *>(frame->widget()))
                article = found;
        return article &&
               article->view()->toPlainText().contains(QStringLiteral("Linked document."));
    }));
    EXPECT_GT(windowCount(), before);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(recorded(100));
}

} // namespace
