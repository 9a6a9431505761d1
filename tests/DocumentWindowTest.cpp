// The article window in a real work area, offscreen: opening and placing, find, the tool bar,
// menu and keys, the view's remembered colour, and the close with RemoveArticle against a
// real server. Beeps, help panels and the search dialog's answers are recorded or played.
#include "article/DocumentWindow.h"
#include "article/ArticleSearchDialog.h"
#include "jobs/MenuWindowState.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "tests/support/ContextMenu.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TempDir.h"
#include "widgets/LookMenu.h"
#include "widgets/PresentationMemory.h"
#include "widgets/TextView.h"
#include "widgets/ToolBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sound = std::pair<int, int>;
const Sound kShortBeep{100, 100};

const QKeyCombination kShiftDel(Qt::ShiftModifier, Qt::Key_Delete);
const QKeyCombination kCtrlIns(Qt::ControlModifier, Qt::Key_Insert);
const QKeyCombination kShiftIns(Qt::ShiftModifier, Qt::Key_Insert);
const QKeyCombination kCtrlDel(Qt::ControlModifier, Qt::Key_Delete);

// "BETA" is found at 6, 11 and 22, each four characters long.
const char *const kDocument = "alpha beta\nBeta gamma\nbeta end\n";

GopherItem TextItem(const std::string &selector, const std::string &host, int port) {
    GopherItem item;
    item.assign({"0", "A document", selector, host, std::to_string(port), "", ""});
    return item;
}

void Type(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// A key as the user presses it: shortcuts get their say before the widget.
void Press(QWidget *widget, QKeyCombination key) {
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(widget, &release);
}

// Plays the user at the next modal search dialog, once it is on screen.
void WhenAsked(std::function<void(ArticleSearchDialog &)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto *dialog = dynamic_cast<ArticleSearchDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

struct Selection {
    int start, end, cursor;
    friend bool operator==(const Selection &, const Selection &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Selection &s) {
        return out << "[" << s.start << ", " << s.end << ") cursor " << s.cursor;
    }
};

Selection SelectionOf(const DocumentWindow &window) {
    const QTextCursor c = window.view()->textCursor();
    return {c.selectionStart(), c.selectionEnd(), c.position()};
}

void Command(DocumentWindow &window, int command) {
    SendMsg(window.handle(), WM_COMMAND, command);
}

class DocumentWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        menu.cachePath = "3/";
        ArticleSearchText.clear();
        SetBeepHandler([this](int hz, int ms) { beeps.emplace_back(hz, ms); });
        SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
        workArea.resize(800, 600);
        workArea.show();
        QApplication::setActiveWindow(&workArea);
    }
    void TearDown() override {
        workArea.closeAllSubWindows();
        SetBeepHandler({});
        SetHelpPanelHandler({});
        ArticleSearchText.clear();
        CloseProfile();
    }

    // Opens `item` as the menu window does for position `position` of a menu cached in
    // "3/", and waits until the view shows the document (or `expected`, when given).
    DocumentWindow *open(const GopherItem &item, long position, const QString &expected) {
        DocumentWindow *window = CreateDocumentWindow(&workArea, QString::fromUtf8(item.display()));
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        SendMsg(window->handle(), UM_OPENARTICLEWINDOW, &menu, position);
        SendMsg(window->handle(), UM_OPENARTICLETEXT, &item);
        // The job ends by putting the cursor at the start and giving the view the focus.
        TextView *view = window->view();
        EXPECT_TRUE(ServeUntil([&] {
            return view->toPlainText().startsWith(expected) && view->textCursor().position() == 0 &&
                   view->hasFocus();
        })) << view->toPlainText().toStdString();
        return window;
    }

    // A cached article: opened without any server.
    DocumentWindow *openCached(long position, const std::string &text) {
        std::filesystem::create_directories("3");
        WriteFile("3/" + std::to_string(position) + ".art", text);
        return open(TextItem("/unused", "127.0.0.1", 1), position, QString::fromStdString(text));
    }

    void close(DocumentWindow *window) {
        QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        frame->close();
        // The frame goes with the next pass of the event loop; tests have none running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(frame.isNull());
    }

    TempDir dir;
    QMdiArea workArea;
    MenuWindowState menu; // the opening menu window's, cached in "3/"
    std::vector<Sound> beeps;
    std::vector<int> panels;
};

// A second article opened while the first is still in place does not hide it: its top left
// corner moves down and right by a title bar, its lower right corner stays in the work
// area's so that its buttons stay in sight; the third moves on once more.
TEST_F(DocumentWindowTest, ArticlesOpenedOneAfterTheOtherDoNotCoverEachOther) {
    std::vector<QRect> places;
    for (long position : {4, 5, 6}) {
        DocumentWindow *window = openCached(position, "text\n");
        ASSERT_NE(window, nullptr);
        places.push_back(window->parentWidget()->geometry());
    }
    const int step = workArea.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect inside(QPoint(0, 0), workArea.viewport()->size());
    EXPECT_EQ(places[0], ArticleFrameRect(workArea.viewport()->size()));
    EXPECT_EQ(places[1], places[0].adjusted(step, step, 0, 0));
    EXPECT_EQ(places[2], places[1].adjusted(step, step, 0, 0));
    for (const QRect &place : places)
        EXPECT_TRUE(inside.contains(place)) << place.x() << "," << place.y();
}

// The view's context menu keeps its edit entries and adds colours and font; what is chosen
// is kept for the next article window.
TEST_F(DocumentWindowTest, ColoursAndFontFromTheViewsContextMenuAreKeptForTheNextWindow) {
    DocumentWindow *first = openCached(4, "text\n");
    ASSERT_NE(first, nullptr);
    const auto previousColour =
        std::exchange(LookMenu::chooseColour, [](const QColor &) { return QColor(200, 190, 180); });
    const auto previousFont = std::exchange(LookMenu::chooseFont, [](const QFont &) {
        return std::optional<QFont>(QFont(QStringLiteral("DejaVu Sans Mono"), 13));
    });
    QWidget *viewport = first->view()->viewport();
    const QStringList offered =
        ChooseFromContextMenu(viewport, QPoint(5, 5), QStringLiteral("Text colour..."));
    ChooseFromContextMenu(viewport, QPoint(5, 5), QStringLiteral("Font..."));
    LookMenu::chooseColour = previousColour;
    LookMenu::chooseFont = previousFont;
    // Offscreen nothing gives the activation back when the menu has gone.
    QApplication::setActiveWindow(&workArea);
    EXPECT_TRUE(offered.contains(QStringLiteral("Colour...")));
    EXPECT_GT(offered.indexOf(QStringLiteral("Colour...")), 2); // after the edit entries
    EXPECT_EQ(ReadSetting("ARTICLE_FCOLOR", ""), "200,190,180");
    EXPECT_EQ(ReadSetting("ARTICLE_FONT", ""), "13.DejaVu Sans Mono");

    DocumentWindow *next = openCached(5, "more\n");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->view()->palette().color(QPalette::Text), QColor(200, 190, 180));
    EXPECT_EQ(next->view()->font().pointSize(), 13);
}

TEST_F(DocumentWindowTest, OpensNamedAfterItsPositionAtTheLowerRightThreeQuarters) {
    DocumentWindow *window = openCached(4, "cached text\n");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->state()->articleFile, "3/4.art");
    EXPECT_EQ(window->state()->item.selector(), std::string("/unused"));
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    EXPECT_EQ(frame->geometry(), ArticleFrameRect(workArea.viewport()->size()));
    EXPECT_EQ(workArea.activeSubWindow(), frame);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("A document"));
    EXPECT_FALSE(window->view()->isReadOnly());
    EXPECT_EQ(window->view()->lineWrapMode(), QPlainTextEdit::NoWrap);

    // A status text is the whole content of the view while it stands.
    const char *status = "Loading article...";
    SendMsg(window->handle(), UM_STATUS, status);
    EXPECT_EQ(window->view()->toPlainText(), QString::fromUtf8(status));
}

TEST_F(DocumentWindowTest, FrameTakesThreeQuartersCutTowardZero) {
    struct Case {
        QSize area;
        QRect frame;
    } const cases[] = {
        {{800, 600}, {200, 150, 600, 450}},
        {{801, 603}, {201, 151, 600, 452}},
        {{3, 1}, {1, 1, 2, 0}},
        {{0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArticleFrameRect(c.area), c.frame) << c.area.width() << "x" << c.area.height();
}

TEST_F(DocumentWindowTest, SetSearchFindsFromTheTopAndFindNextWalksOnWithoutWrapping) {
    DocumentWindow *window = openCached(0, kDocument);
    ASSERT_NE(window, nullptr);
    QTextCursor end = window->view()->textCursor();
    end.setPosition(25);
    window->view()->setTextCursor(end);

    // Lower case in the document, capitals in the search text.
    WhenAsked([](ArticleSearchDialog &dialog) {
        Type(dialog.entryField(), QStringLiteral("BETA"));
        dialog.okButton()->click();
    });
    Command(*window, CmdArticleSetSearch);
    EXPECT_EQ(ArticleSearchText, QStringLiteral("BETA"));
    EXPECT_EQ(SelectionOf(*window), (Selection{6, 10, 10}));

    const Selection walk[] = {{11, 15, 15}, {22, 26, 26}};
    for (const Selection &expected : walk) {
        Command(*window, CmdArticleFindNext);
        EXPECT_EQ(SelectionOf(*window), expected);
    }
    EXPECT_TRUE(beeps.empty());
    Command(*window, CmdArticleFindNext);
    EXPECT_EQ(beeps, std::vector<Sound>{kShortBeep});
    EXPECT_EQ(SelectionOf(*window), (Selection{22, 26, 26}));
}

TEST_F(DocumentWindowTest, SearchTextOfOneWindowServesFindNextInAnother) {
    DocumentWindow *first = openCached(0, kDocument);
    DocumentWindow *second = openCached(1, "nothing here\nbut GAMMA rays\n");
    ASSERT_TRUE(first && second);
    WhenAsked([](ArticleSearchDialog &dialog) {
        Type(dialog.entryField(), QStringLiteral("gamma"));
        dialog.okButton()->click();
    });
    Command(*first, CmdArticleSetSearch);
    EXPECT_EQ(SelectionOf(*first), (Selection{16, 21, 21}));

    Command(*second, CmdArticleFindNext);
    EXPECT_EQ(SelectionOf(*second), (Selection{17, 22, 22}));
    EXPECT_TRUE(beeps.empty());
}

TEST_F(DocumentWindowTest, WithoutSearchTextFindDoesNothingAtAll) {
    DocumentWindow *window = openCached(0, kDocument);
    ASSERT_NE(window, nullptr);
    QTextCursor cursor = window->view()->textCursor();
    cursor.setPosition(3);
    window->view()->setTextCursor(cursor);
    const Selection before = SelectionOf(*window);

    // Before any search text, then after a search text was given and the dialog cancelled,
    // then after OK on an empty field.
    Command(*window, CmdArticleFindNext);
    ArticleSearchText = QStringLiteral("beta");
    WhenAsked([](ArticleSearchDialog &dialog) { dialog.cancelButton()->click(); });
    Command(*window, CmdArticleSetSearch);
    EXPECT_TRUE(ArticleSearchText.isEmpty());
    Command(*window, CmdArticleFindNext);
    WhenAsked([](ArticleSearchDialog &dialog) { dialog.okButton()->click(); });
    Command(*window, CmdArticleSetSearch);
    Command(*window, CmdArticleFindNext);

    EXPECT_EQ(SelectionOf(*window), before);
    EXPECT_TRUE(beeps.empty());
}

TEST_F(DocumentWindowTest, SearchDialogStartsEmptyAndItsHelpKeepsItOpen) {
    DocumentWindow *window = openCached(0, kDocument);
    ASSERT_NE(window, nullptr);
    ArticleSearchText = QStringLiteral("earlier");
    WhenAsked([this](ArticleSearchDialog &dialog) {
        EXPECT_TRUE(dialog.entryField()->text().isEmpty());
        dialog.helpButton()->click();
        EXPECT_EQ(panels, std::vector<int>{kArticleSearchHelpPanel});
        EXPECT_TRUE(dialog.isVisible());
        Type(dialog.entryField(), QString(300, QLatin1Char('x')));
        dialog.okButton()->click();
    });
    Command(*window, CmdArticleSetSearch);
    EXPECT_EQ(ArticleSearchText, QString(kArticleSearchTextLength, QLatin1Char('x')));
    EXPECT_EQ(beeps, std::vector<Sound>{kShortBeep}); // not in the document
}

TEST_F(DocumentWindowTest, ToolBarMenuAndKeysReachTheirCommands) {
    DocumentWindow *window = openCached(0, "one two three\n");
    ASSERT_NE(window, nullptr);
    window->view()->setFocus();
    QClipboard *clipboard = QApplication::clipboard();
    const auto select = [&](int start, int end) {
        QTextCursor c = window->view()->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        window->view()->setTextCursor(c);
    };
    const auto click = [&](int button) { window->toolBar()->buttonWindow(button)->click(); };

    struct Case {
        const char *name;
        std::function<void()> act; // on "one two three" with "two" selected, "clip" copied
        QString text;
        QString clipboard;
    } const cases[] = {
        {"Cut button", [&] { click(660); }, "one  three", "two"},
        {"Copy button", [&] { click(650); }, "one two three", "two"},
        {"Paste button", [&] { click(670); }, "one clip three", "clip"},
        {"Shift+Del", [&] { Press(window->view(), kShiftDel); }, "one  three", "two"},
        {"Ctrl+Ins", [&] { Press(window->view(), kCtrlIns); }, "one two three", "two"},
        {"Shift+Ins", [&] { Press(window->view(), kShiftIns); }, "one clip three", "clip"},
        {"Ctrl+Del clears without the clipboard", [&] { Press(window->view(), kCtrlDel); },
         "one  three", "clip"},
        {"Clear command", [&] { Command(*window, CmdArticleClear); }, "one  three", "clip"},
    };
    for (const Case &c : cases) {
        window->view()->setPlainText(QStringLiteral("one two three"));
        select(4, 7);
        clipboard->setText(QStringLiteral("clip"));
        c.act();
        EXPECT_EQ(window->view()->toPlainText(), c.text) << c.name;
        EXPECT_EQ(clipboard->text(), c.clipboard) << c.name;
    }

    // The window's keys come before the view's own: the view claims none of them, and Ctrl+Del
    // clears the selection, which is nothing here, instead of deleting the next word.
    for (const QKeyCombination key : {kShiftDel, kCtrlIns, kShiftIns, kCtrlDel}) {
        QKeyEvent override(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
        override.ignore();
        QApplication::sendEvent(window->view(), &override);
        EXPECT_FALSE(override.isAccepted()) << QKeySequence(key).toString().toStdString();
    }
    window->view()->setPlainText(QStringLiteral("one two three"));
    select(4, 4);
    Press(window->view(), kCtrlDel);
    EXPECT_EQ(window->view()->toPlainText(), QStringLiteral("one two three"));

    // Ctrl+S asks for the search text, Ctrl+F and Ctrl+Shift+F find next.
    window->view()->setPlainText(QStringLiteral("one two three two"));
    WhenAsked([](ArticleSearchDialog &dialog) {
        Type(dialog.entryField(), QStringLiteral("two"));
        dialog.okButton()->click();
    });
    Press(window->view(), QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    EXPECT_EQ(SelectionOf(*window), (Selection{4, 7, 7}));
    // Offscreen nothing gives the focus back when the dialog has gone.
    QApplication::setActiveWindow(&workArea);
    window->view()->setFocus();
    Press(window->view(), QKeyCombination(Qt::ControlModifier, Qt::Key_F));
    EXPECT_EQ(SelectionOf(*window), (Selection{14, 17, 17}));
    Press(window->view(), QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F));
    EXPECT_EQ(beeps, std::vector<Sound>{kShortBeep});
    // The window's accelerators take both cases of the letter: Ctrl+Shift+S asks as well.
    bool asked = false;
    WhenAsked([&asked](ArticleSearchDialog &dialog) {
        asked = true;
        dialog.reject();
    });
    QApplication::setActiveWindow(&workArea);
    window->view()->setFocus();
    Press(window->view(), QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S));
    EXPECT_TRUE(asked);

    click(ToolBarHelpButton);
    Command(*window, CmdArticleHelp);
    EXPECT_EQ(panels, (std::vector<int>{kArticleToolBarHelpPanel, kArticleHelpPanel}));
}

TEST_F(DocumentWindowTest, ColourAndFontGivenToTheViewAreKeptForTheNextWindow) {
    WriteSetting("ARTICLE_FCOLOR", "001,002,003");
    DocumentWindow *first = openCached(0, kDocument);
    ASSERT_NE(first, nullptr);
    const QPalette::ColorRole base = first->view()->viewport()->backgroundRole();
    EXPECT_EQ(first->view()->palette().color(QPalette::Text), QColor(1, 2, 3));
    EXPECT_EQ(ReadSetting("ARTICLE_BCOLOR", "absent"), "absent"); // nothing written back

    SetPresentationColour(first->view(), QColor(12, 34, 56), ColourRole::Background);
    EXPECT_EQ(ReadSetting("ARTICLE_BCOLOR", ""), "012,034,056");
    QFont font = first->view()->font();
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(17);
    first->view()->setFont(font);
    EXPECT_EQ(ReadSetting("ARTICLE_FONT", ""), "17.DejaVu Sans Mono");

    DocumentWindow *second = openCached(1, kDocument);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->view()->palette().color(base), QColor(12, 34, 56));
    EXPECT_EQ(second->view()->palette().color(QPalette::Text), QColor(1, 2, 3));
    EXPECT_EQ(second->view()->font().pointSize(), 17);
    EXPECT_EQ(second->view()->font().family(), QStringLiteral("DejaVu Sans Mono"));
}

TEST_F(DocumentWindowTest, CloseDeletesTheCacheFileOnlyWithRemoveArticle) {
    ASSERT_TRUE(GopherServer::available())
        << GopherServer::kProgram << " is not installed (Debian: gophernicus)";
    GopherServer server;
    server.addFile("doc.txt", "served document\n");
    std::filesystem::create_directories("3");
    const GopherItem item = TextItem("/doc.txt", "127.0.0.1", server.port());

    struct Step {
        const char *removeArticle;
        int connectionsAfterOpen;
        bool fileAfterClose;
    } const steps[] = {
        {"0", 1, true},  // fetched, kept
        {"1", 1, false}, // read from the cache, then deleted
        {"0", 2, true},  // fetched anew
    };
    for (const Step &step : steps) {
        WriteSetting("RemoveArticle", step.removeArticle);
        DocumentWindow *window = open(item, 0, QStringLiteral("served document"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(server.connections(), step.connectionsAfterOpen);
        EXPECT_TRUE(std::filesystem::exists("3/0.art"));
        close(window);
        EXPECT_EQ(std::filesystem::exists("3/0.art"), step.fileAfterClose) << step.removeArticle;
    }
}

// A reply that broke off is kept while its window is open (Save and Print read the file) and
// deleted as the window goes, even without RemoveArticle: opened again, the article is
// fetched anew rather than shown from the cache as if it were whole.
TEST_F(DocumentWindowTest, AReplyThatBrokeOffIsFetchedAgainNextTime) {
    WriteSetting("RemoveArticle", "0");
    std::filesystem::create_directories("3");
    ScriptedPeer cut({peer::readLine(), peer::send("first part\r\n"), peer::reset()});
    DocumentWindow *window =
        open(TextItem("/doc.txt", "127.0.0.1", cut.port()), 0, QStringLiteral("first part\n"));
    ASSERT_NE(window, nullptr);
    const QWidget *frame = window->parentWidget();
    EXPECT_TRUE(ServeUntil([&] { return frame->windowTitle().contains("broken off"); }))
        << frame->windowTitle().toStdString();
    EXPECT_EQ(ReadFile("3/0.art"), "first part\r\n");
    close(window);
    EXPECT_FALSE(std::filesystem::exists("3/0.art"));

    ScriptedPeer whole({peer::readLine(), peer::send("the whole text\r\n"), peer::close()});
    window = open(TextItem("/doc.txt", "127.0.0.1", whole.port()), 0,
                  QStringLiteral("the whole text\n"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(whole.finish(), std::vector<std::string>{"/doc.txt\r\n"});
    close(window);
    EXPECT_EQ(ReadFile("3/0.art"), "the whole text\r\n");
}

// A served line of 150,000 bytes: the view shows it as lines of at most 64 KiB, cut on whole
// characters; the cache file holds the line as the server sent it. (gophernicus folds long
// lines of the files it serves, so a scripted server sends this one.)
TEST_F(DocumentWindowTest, ALongServedLineIsShownInPiecesAndCachedWhole) {
    const std::string e = "\xc3\xa9";
    const std::string served = "title\r\n" + std::string(65535, 'a') + e +
                               std::string(150000 - 65537, 'b') + "\r\nend\r\n";
    ScriptedPeer server(ScriptedPeer::chunks({served.substr(0, 70000), served.substr(70000)}, 10));
    std::filesystem::create_directories("3");
    DocumentWindow *window =
        open(TextItem("/long.txt", "127.0.0.1", server.port()), 0, QStringLiteral("title\n"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->view()->toPlainText() ==
                QString::fromUtf8("title\n" + std::string(65535, 'a') + "\n" + e +
                                  std::string(65534, 'b') + "\n" +
                                  std::string(150000 - 65537 - 65534, 'b') + "\nend\n\n"));
    EXPECT_TRUE(ReadFile("3/0.art") == served);
    EXPECT_EQ(server.finish(), std::vector<std::string>{"/long.txt\r\n"});
    close(window);
}

} // namespace
