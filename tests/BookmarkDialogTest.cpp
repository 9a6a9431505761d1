// The Goto Bookmark and Delete Bookmark dialogs on the bookmark file, and the menu windows
// they open.

#include "menuwin/BookmarkDialog.h"

#include "gopher/MenuLine.h"
#include "menuwin/BookmarkListModel.h"
#include "menuwin/Bookmarks.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/Pump.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::string>;

// Where the bookmarked menus point: nothing listens there, so a window that went to the
// network instead of its cache would stay empty.
const std::string kDocs = "1Docs\t/docs\t127.0.0.1\t1\t\t3/12/\n";
// Fields are TAB-separated: type and display, selector, host, port, a "+" field, then the cache
// directory, with the line ending in a newline.
const std::string kNews = "1News\t/news\tnews.example\t70\t+\t3/13/\n";

// Gives each model row as "description|server", in row order, the form the expectations compare.
Rows rowsOf(const BookmarkDialog &dialog) {
    Rows rows;
    const BookmarkListModel &model = *dialog.bookmarks();
    for (int row = 0; row < model.rowCount(); ++row)
        rows.push_back(
            model.index(row, BookmarkListModel::DescriptionColumn).data().toString().toStdString() +
            "|" +
            model.index(row, BookmarkListModel::ServerColumn).data().toString().toStdString());
    return rows;
}

void select(BookmarkDialog &dialog, int row) {
    // Selects in the dialog's list the record held in model row `row`.
    dialog.list()->selectRecord(dialog.bookmarks()->recordAt(row));
}

class BookmarkDialogTest : public ::testing::Test {
protected:
    // Beeps and message boxes are counted and recorded, not shown, so no test waits on a box;
    // TearDown puts both handlers back and closes the profile.
    void SetUp() override {
        OpenProfile();
        previousBeep = SetBeepHandler([this](int, int) { ++beeps; });
        previousBox = SetMessageBoxHandler(
            [this](QWidget *, const QString &text, auto) { boxes.push_back(text.toStdString()); });
        // Docs is cached in the tree of its own server, number 3.
        WriteFile("tarvel.svr", "127.0.0.1:1\xFE"
                                "3\n");
        // The Docs bookmark's cache directory 3/12 is given a tarvel.net holding one item, so Docs
        // can open from its cache.
        fs::create_directories("3/12");
        WriteFile("3/12/tarvel.net", "0Inner\t/docs/i.txt\t127.0.0.1\t1\r\n");
        area.resize(800, 600);
        area.show();
        // The root window is the first in the area, so windowCount starts at 1.
        root = MenuWindow::create(&area, QStringLiteral("root"));
        currentMenuWindow = root->handle();
    }
    void TearDown() override {
        SetBeepHandler(previousBeep);
        SetMessageBoxHandler(previousBox);
        CloseProfile();
    }

    int windowCount() const { return static_cast<int>(area.subWindowList().size()); }
    MenuWindow *newest() {
        // The last frame in creation order holds the most recently opened window; the cast gives
        // null if its widget is no MenuWindow.
        return dynamic_cast<MenuWindow *>(
            area.subWindowList(QMdiArea::CreationOrder).back()->widget());
    }

    TempDir dir;
    QMdiArea area;
    MenuWindow *root = nullptr;
    int beeps = 0;
    std::vector<std::string> boxes;
    BeepHandler previousBeep;
    MessageBoxHandler previousBox;
};

TEST_F(BookmarkDialogTest, BothKindsListTheBookmarksInTheOrderTheyWereSet) {
    MenuWindowState state;
    // Each line is split at its last TAB: the fields before it are parsed into an item, and up to
    // five characters after it become the cache path, e.g. "3/12/\n" gives "3/12/"; the file must
    // then hold both lines exactly as written.
    for (const std::string &line : {kDocs, kNews}) {
        std::string fields = line.substr(0, line.rfind('\t'));
        GopherItem item;
        ParseMenuLine(&item, fields);
        SetShortText(state.cachePath, line.substr(line.rfind('\t') + 1, 5));
        AppendBookmark(state, item);
    }
    EXPECT_EQ(ReadFile(kBookmarkFileName), kDocs + kNews);

    BookmarkDialog go(nullptr, BookmarkDialog::Goto);
    EXPECT_EQ(go.windowTitle(), QStringLiteral("Goto Bookmark"));
    EXPECT_EQ(go.label()->text(), QStringLiteral("Select a bookmark from the list below:"));
    EXPECT_EQ(go.actionButton()->text(), QStringLiteral("&OK"));
    EXPECT_EQ(go.doneButton()->text(), QStringLiteral("&Cancel"));
    // Servers on one host differ by their port; port 70 goes unsaid.
    EXPECT_EQ(rowsOf(go), (Rows{"Docs|127.0.0.1:1", "News|news.example"}));

    BookmarkDialog del(nullptr, BookmarkDialog::Delete);
    EXPECT_EQ(del.windowTitle(), QStringLiteral("Delete Bookmark"));
    EXPECT_EQ(del.label()->text(),
              QStringLiteral("Select a bookmark from the list below for deletion:"));
    EXPECT_EQ(del.actionButton()->text(), QStringLiteral("&Delete"));
    EXPECT_EQ(del.doneButton()->text(), QStringLiteral("Do&ne"));
    EXPECT_EQ(rowsOf(del), rowsOf(go));
}

TEST_F(BookmarkDialogTest, EmptyAndOverlongLinesAreBookmarksOfTheirOwn) {
    const std::string longDisplay(5000, 'x');
    // An empty line first, then a line with a 5000-character display; three records are expected
    // from these two lines.
    WriteFile(kBookmarkFileName, "\n1" + longDisplay + "\t/s\th\t70\t\t3/\n");
    BookmarkDialog go(nullptr, BookmarkDialog::Goto);
    ASSERT_EQ(go.bookmarks()->rowCount(), 3);
    // The empty line still makes a record, with an empty cache directory.
    EXPECT_STREQ(go.bookmarks()->record(0)->cacheDir(), "");
    // The display text of the long line's first record is held to 255 characters.
    EXPECT_EQ(std::string(go.bookmarks()->record(1)->display()), std::string(255, 'x'));
    // The second piece starts 4095 characters in, inside the display text.
    EXPECT_EQ(std::string(go.bookmarks()->record(2)->type()), "x");
}

TEST_F(BookmarkDialogTest, GotoOpensTheBookmarkedMenuFromItsCache) {
    WriteFile(kBookmarkFileName, kNews + kDocs);
    // Through the menu window's command, as the user reaches the dialog.
    QTimer::singleShot(0, [] {
        // The dialog runs modally, so this callback acts once its event loop runs; in kNews +
        // kDocs, row 1 is Docs.
        auto *dialog = dynamic_cast<BookmarkDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        select(*dialog, 1);
        dialog->actionButton()->click();
    });
    // SendMsg comes back only after the modal dialog has closed, so the opened window can be
    // counted right away.
    SendMsg(root->handle(), WM_COMMAND, MenuWindow::CmdGotoBookmark);
    ASSERT_EQ(windowCount(), 2);
    MenuWindow &opened = *newest();
    EXPECT_EQ(opened.frame()->windowTitle(), QStringLiteral("Docs"));
    // Events must be served until the window reports its load, which comes from the cached
    // one-item menu.
    ASSERT_TRUE(ServeUntil(
        [&] { return opened.statusLine()->text() == QStringLiteral("Information Loaded OK"); }));
    ASSERT_EQ(opened.items()->rowCount(), 1);
    EXPECT_STREQ(opened.items()->record(0)->display(), "Inner");

    // The first bookmark is chosen as the dialog opens: Enter in the list opens it.
    BookmarkDialog first(nullptr, BookmarkDialog::Goto);
    first.show();
    QTest::keyClick(first.list(), Qt::Key_Return);
    ASSERT_EQ(windowCount(), 3);
    EXPECT_EQ(newest()->frame()->windowTitle(), QStringLiteral("News"));

    // Nothing chosen: a beep, and the dialog closes all the same.
    BookmarkDialog go(nullptr, BookmarkDialog::Goto);
    go.show();
    go.list()->clearSelection();
    go.actionButton()->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(go.isVisible());
    // 1 is QDialog's Accepted code: the dialog accepts even with nothing chosen.
    EXPECT_EQ(go.result(), 1);
    EXPECT_EQ(windowCount(), 3);
}

// Only the keyboard: the first Down chooses the first bookmark, not the second, and each
// button has a letter of its own.
TEST_F(BookmarkDialogTest, DeleteIsWorkedFromTheKeyboard) {
    WriteFile(kBookmarkFileName, kDocs + kNews);
    BookmarkDialog del(nullptr, BookmarkDialog::Delete);
    del.show();
    del.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&del));
    del.list()->setFocus();
    // The Delete dialog opens with no record chosen, so the first Down selects row 0.
    EXPECT_EQ(del.list()->firstSelectedRecord(), nullptr);
    QTest::keyClick(del.list(), Qt::Key_Down);
    EXPECT_EQ(del.list()->firstSelectedRecord().get(), del.bookmarks()->recordAt(0));
    QTest::keyClick(del.list(), Qt::Key_Down);
    EXPECT_EQ(del.list()->firstSelectedRecord().get(), del.bookmarks()->recordAt(1));

    // The two buttons need distinct mnemonics, so that Alt+D presses Delete and Alt+N presses
    // Done.
    EXPECT_NE(QKeySequence::mnemonic(del.actionButton()->text()),
              QKeySequence::mnemonic(del.doneButton()->text()));
    // A button's letter presses it as a click would, after showing it pressed.
    QTest::keyClick(del.list(), Qt::Key_D, Qt::AltModifier);
    // The file is rewritten while events are served, so the test waits until only kDocs remains;
    // row 1, News, was the chosen one.
    ASSERT_TRUE(ServeUntil([] { return ReadFile(kBookmarkFileName) == kDocs; }));
    ServeMessagesFor();
    EXPECT_EQ(del.bookmarks()->rowCount(), 1);
    EXPECT_TRUE(del.isVisible());
    // Focus may have moved after the button press, so Alt+N goes to whichever widget has focus
    // now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(ServeUntil([&] { return !del.isVisible(); }));
    EXPECT_EQ(ReadFile(kBookmarkFileName), kDocs);
}

TEST_F(BookmarkDialogTest, DeleteTakesOutOnlyTheChosenLineAndStaysOpen) {
    // Two identical Docs lines: deleting row 1 must remove just that one, not every matching line.
    WriteFile(kBookmarkFileName, kDocs + kDocs + kNews);
    BookmarkDialog del(nullptr, BookmarkDialog::Delete);
    del.show();
    del.actionButton()->click(); // nothing chosen
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ReadFile(kBookmarkFileName), kDocs + kDocs + kNews);

    select(del, 1);
    del.actionButton()->click();
    ServeMessagesFor();
    EXPECT_EQ(ReadFile(kBookmarkFileName), kDocs + kNews);
    EXPECT_EQ(rowsOf(del), (Rows{"Docs|127.0.0.1:1", "News|news.example"}));
    EXPECT_TRUE(del.isVisible());

    // Deleting row 0 twice empties the list, from 2 rows to 1, then to 0.
    for (int left : {1, 0}) {
        select(del, 0);
        del.actionButton()->click();
        ServeMessagesFor();
        EXPECT_EQ(del.bookmarks()->rowCount(), left);
    }
    // The emptied bookmark file is kept as an empty file, and no message box was raised along the
    // way.
    EXPECT_TRUE(fs::exists(kBookmarkFileName));
    EXPECT_EQ(ReadFile(kBookmarkFileName), "");
    EXPECT_TRUE(del.isVisible());
    EXPECT_TRUE(boxes.empty());
}

// A line that begins with a TAB has no type; written back, it must not gain a field.
TEST_F(BookmarkDialogTest, DeleteWritesBackALineWithoutATypeAsItWas) {
    // The leading TAB is the empty type field; kDocs sits between two copies, so deleting it
    // rewrites both.
    const std::string untyped = "\t/sel\thost\t7070\t\t3/1/\n";
    WriteFile(kBookmarkFileName, untyped + kDocs + untyped);
    BookmarkDialog del(nullptr, BookmarkDialog::Delete);
    del.show();
    select(del, 1);
    del.actionButton()->click();
    ServeMessagesFor();
    EXPECT_EQ(ReadFile(kBookmarkFileName), untyped + untyped);
    ASSERT_EQ(del.bookmarks()->rowCount(), 2);
    // The remaining record keeps selector, host, port and cache directory in their own places,
    // none shifted by the missing type.
    const auto record = del.bookmarks()->record(1);
    EXPECT_STREQ(record->selector(), "/sel");
    EXPECT_STREQ(record->host(), "host");
    EXPECT_STREQ(record->port(), "7070");
    EXPECT_STREQ(record->cacheDir(), "3/1/");
}

TEST_F(BookmarkDialogTest, ABookmarkFileThatCannotBeWrittenStaysWholeWithItsList) {
    const std::string before = kDocs + kNews + kDocs;
    WriteFile(kBookmarkFileName, before);
    BookmarkDialog del(nullptr, BookmarkDialog::Delete);
    del.show();
    const Rows rows = rowsOf(del);
    select(del, 0);

    // A disk that takes no more than 40 bytes of a file; root may write anywhere else.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered and the old limit is kept, so it can be put back right after
    // the click.
    const rlimit small{40, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    del.actionButton()->click();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousSignal);
    ServeMessagesFor();

    // The failed rewrite leaves the file and the list as they were, and raises exactly one message
    // box.
    EXPECT_EQ(ReadFile(kBookmarkFileName), before);
    EXPECT_EQ(rowsOf(del), rows);
    EXPECT_EQ(boxes.size(), 1u);
    // No file whose name starts with "tarvel.bmk." may be left in the directory after the failed
    // rewrite.
    for (const auto &entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("tarvel.bmk.", 0), std::string::npos)
            << entry.path();
}

} // namespace
