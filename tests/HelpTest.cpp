/*
 * Tests the help library and the help window. HelpLibrary::parse reads ":panel" directives,
 * paragraphs, "- " items, ":heading" and ":see" lines into numbered panels and collects warnings
 * that name line numbers; html() renders a panel with its text escaped and its links as "panel:N".
 * HelpWindow shows either one panel or an index of titles with a filter, plus Back and Close.
 * DisplayHelp, ShowHelpIndex and ShowHelpPanel all reach the one shared window that Help()
 * returns, so the window tests share its state, and several hide it at the end. ShutdownHelp and
 * InitHelp decide whether that window exists when ShowHelpPanel is called.
 */
#include "platform/UiSeams.h"
#include "shell/HelpLibrary.h"
#include "shell/HelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Every panel number the program asks for somewhere.
constexpr int kProgramPanels[] = {0,     1,     101,   102,   103,   104,  10100,
                                  10101, 10400, 10105, 10403, 20000, 30000};

// Panel numbers in the library's own order, which the parse test expects to be the order of the
// file (7, 3, 5), not sorted.
std::vector<int> numbers(const HelpLibrary &library) {
    std::vector<int> result;
    for (const HelpPanel &panel : library.panels())
        result.push_back(panel.number);
    return result;
}

// The line numbers that the warnings name.
std::set<int> warnedLines(const HelpLibrary &library) {
    // Each warning is taken to start with a five-character word, a number and a colon: the text
    // before the first colon loses its first five characters and the rest is read as the number,
    // and toInt gives 0 when it is not one. The set merges two warnings about one line, so the
    // parse test also checks the total count.
    std::set<int> lines;
    for (const QString &warning : library.warnings())
        lines.insert(warning.section(QLatin1Char(':'), 0, 0).mid(5).toInt());
    return lines;
}

// sendEvent delivers the press at once, so no event loop has to run. No key release follows the
// press.
void press(QWidget *widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QString shownText(const HelpWindow &help) {
    return help.panelView()->toPlainText();
}

// The row whose text equals the title exactly, or -1 when no row does; with duplicate titles, the
// first item findItems returns.
int indexRow(const HelpWindow &help, const QString &title) {
    const auto found = help.indexList()->findItems(title, Qt::MatchExactly);
    return found.isEmpty() ? -1 : help.indexList()->row(found.front());
}

// Follows whether the window is blocked by a modal dialog, as Qt tells the window itself.
class BlockWatcher : public QObject {
public:
    explicit BlockWatcher(QWidget *window) { window->installEventFilter(this); }
    bool blocked = false;

protected:
    // Returning false lets every event still reach the window. blocked follows the last
    // WindowBlocked or WindowUnblocked event seen.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::WindowBlocked)
            blocked = true;
        if (event->type() == QEvent::WindowUnblocked)
            blocked = false;
        return false;
    }
};

// The shipped library must load from the resource path without a single warning, and each panel
// number in kProgramPanels needs a title, at least two blocks and more than 200 characters of
// text.
TEST(HelpLibraryTest, ShippedLibraryHoldsEveryPanelTheProgramNamesWithText) {
    EXPECT_EQ(DefaultHelpLibraryPath(), QLatin1String(kHelpLibraryResource));
    const HelpLibrary library = HelpLibrary::load(DefaultHelpLibraryPath());
    ASSERT_TRUE(library.isUsable()) << library.error().toStdString();
    // A slip in the file (a mistyped directive, a link to a missing panel) shows up here.
    EXPECT_EQ(library.warnings(), QStringList());
    for (int number : kProgramPanels) {
        SCOPED_TRACE(number);
        const HelpPanel *panel = library.panel(number);
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->title.isEmpty());
        EXPECT_GE(panel->blocks.size(), 2u);
        EXPECT_GT(panel->text().size(), 200);
    }
}

TEST(HelpLibraryTest, ReadsPanelsParagraphsItemsHeadingsAndLinks) {
    const HelpLibrary library =
        HelpLibrary::parse("Stray text before any panel\n" // 1: warned once
                           "and more of it\n"              // 2
                           "# a comment\n"                 // 3
                           ":panel 7 Second  \r\n"         // 4
                           "First line of a paragraph\r\n" // 5
                           "   continues here.\n"          // 6
                           "\n"                            // 7
                           "   \n"                         // 8
                           "- item one\n"                  // 9
                           "  goes on\n"                   // 10
                           "- item two\n"                  // 11
                           ":heading Keys\n"               // 12
                           "\\- not an item\n"             // 13
                           "\\# not a comment\n"           // 14
                           ":see 3 99 x\n"                 // 15: 99 and x warned
                           ":panel 3 First\n"              // 16
                           "Only text.\n"                  // 17
                           ":panel 7 Duplicate\n"          // 18: warned, text dropped
                           "Dropped text.\n"               // 19
                           ":panel x Bad\n"                // 20: warned, text dropped
                           "Also dropped.\n"               // 21
                           ":bogus directive\n"            // 22: warned
                           ":panel 5 No text\n");          // 23
    // Expected reading of the input above: text before the first panel gives one warning, for its
    // first line only. CR LF and trailing blanks are trimmed. Indented lines continue the
    // paragraph or item before them, and blank or whitespace-only lines end a block. A backslash
    // makes a leading "-" or "#" plain text. A duplicate or unreadable panel number drops the text
    // up to the next ":panel".
    ASSERT_TRUE(library.isUsable());
    EXPECT_EQ(numbers(library), (std::vector<int>{7, 3, 5}));

    const HelpPanel *second = library.panel(7);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->title, QStringLiteral("Second"));
    const std::vector<HelpBlock> blocks = {
        {HelpBlockKind::Paragraph, QStringLiteral("First line of a paragraph continues here.")},
        {HelpBlockKind::Item, QStringLiteral("item one goes on")},
        {HelpBlockKind::Item, QStringLiteral("item two")},
        {HelpBlockKind::Heading, QStringLiteral("Keys")},
        {HelpBlockKind::Paragraph, QStringLiteral("- not an item # not a comment")}};
    EXPECT_EQ(second->blocks, blocks);
    EXPECT_EQ(second->seeAlso, std::vector<int>{3});
    // text() puts a blank line between blocks, except between items in a row, which keep their "-
    // " and take one newline each.
    EXPECT_EQ(second->text(), QStringLiteral("First line of a paragraph continues here.\n\n"
                                             "- item one goes on\n- item two\n\nKeys\n\n"
                                             "- not an item # not a comment"));
    EXPECT_EQ(library.panel(3)->text(), QStringLiteral("Only text."));
    EXPECT_TRUE(library.panel(5)->blocks.empty());
    EXPECT_EQ(library.panel(99), nullptr);

    EXPECT_EQ(warnedLines(library), (std::set<int>{1, 15, 18, 20, 22}));
    EXPECT_EQ(library.warnings().size(), 6); // two for line 15
}

TEST(HelpLibraryTest, RichTextEscapesEveryTextAndLinksPanelsByNumber) {
    const HelpLibrary library = HelpLibrary::parse(":panel 1 <b>Fish & chips</b>\n"
                                                   "<a href=\"http://x\">click</a>\n"
                                                   "- <i>item</i>\n"
                                                   ":see 2\n"
                                                   ":panel 2 Other <topic>\n"
                                                   "Text.\n");
    // The title, the text and the item all come out escaped, so markup in the file shows
    // literally. The only real HTML is the generated ":see" link, "panel:2", with the target's
    // title escaped as its text.
    const QString html = library.html(*library.panel(1));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Fish &amp; chips&lt;/b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;a href=&quot;http://x&quot;&gt;click")));
    EXPECT_FALSE(html.contains(QStringLiteral("<a href=\"http")));
    EXPECT_FALSE(html.contains(QStringLiteral("<i>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"panel:2\">Other &lt;topic&gt;</a>")));
}

TEST(HelpLibraryTest, UnreadableLibrariesSayWhyAndHelpSaysSoToo) {
    EXPECT_TRUE(HelpLibrary::parse(":panel 1 Bad \xff\xfe bytes\nText\n")
                    .error()
                    .contains(QStringLiteral("UTF-8")));
    // A QByteArray built from a literal stops at the first NUL, so the NUL has to be appended on
    // its own.
    QByteArray withNul(":panel 1 Nul\nA");
    withNul.append('\0').append("B\n");
    EXPECT_FALSE(HelpLibrary::parse(withNul).isUsable());
    EXPECT_TRUE(HelpLibrary::parse("# nothing but comments\n\nstray text\n")
                    .error()
                    .contains(QStringLiteral("no help panels")));
    const HelpLibrary missing = HelpLibrary::load(QStringLiteral("/nonexistent/TARVEL.HLP"));
    EXPECT_FALSE(missing.isUsable());
    EXPECT_TRUE(missing.panels().empty());

    // A window built on an unusable library still opens, names the file that could not be read,
    // and shows an empty index where Enter does nothing.
    HelpWindow help(missing);
    help.displayPanel(104);
    EXPECT_TRUE(help.isVisible());
    EXPECT_TRUE(shownText(help).contains(QStringLiteral("TARVEL.HLP could not be read")));
    help.showIndex();
    EXPECT_EQ(help.indexList()->count(), 0);
    press(help.indexFilter(), Qt::Key_Return); // nothing to choose, nothing happens
    EXPECT_TRUE(help.indexShown());
}

// DisplayHelp shows one top-level window without a parent, and a second call reuses it. An unknown
// panel number still becomes the current one, while the view says there is no help for it.
TEST(HelpWindowTest, DisplayHelpShowsThePanelInTheOneHelpWindow) {
    DisplayHelp(104);
    HelpWindow &help = Help();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Help for Tarvel for OS/2"));
    EXPECT_EQ(help.parentWidget(), nullptr);
    EXPECT_FALSE(help.indexShown());
    EXPECT_EQ(help.currentPanel(), 104);
    const HelpPanel *panel = help.library().panel(104);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(shownText(help).startsWith(panel->title));
    EXPECT_TRUE(shownText(help).contains(panel->blocks.front().text));

    DisplayHelp(101);
    EXPECT_EQ(&Help(), &help);
    EXPECT_TRUE(shownText(help).startsWith(help.library().panel(101)->title));

    DisplayHelp(4242);
    EXPECT_EQ(help.currentPanel(), 4242);
    EXPECT_TRUE(
        shownText(help).contains(QStringLiteral("no help for this topic"), Qt::CaseInsensitive));
}

TEST(HelpWindowTest, LinksLeadToPanelsAndBackReturns) {
    DisplayHelp(104);
    HelpWindow &help = Help();
    // Emitting anchorClicked drives the same handler as a click on a link: a "panel:" URL changes
    // the panel, while a link with any other scheme leaves it as it is.
    emit help.panelView()->anchorClicked(QUrl(QStringLiteral("panel:4")));
    EXPECT_EQ(help.currentPanel(), 4);
    emit help.panelView()->anchorClicked(QUrl(QStringLiteral("http://example.org/")));
    EXPECT_EQ(help.currentPanel(), 4);

    help.showIndex();
    // Back from the index only closes the index, so the next Back is the one that returns from
    // panel 4 to 104.
    help.backButton()->click(); // from the index back to the panel it was opened over
    EXPECT_FALSE(help.indexShown());
    EXPECT_EQ(help.currentPanel(), 4);
    help.backButton()->click();
    EXPECT_EQ(help.currentPanel(), 104);

    help.closeButton()->click();
    EXPECT_FALSE(help.isVisible());
}

TEST(HelpWindowTest, IndexListsAllPanelsByTitleAndChoosingOneShowsIt) {
    ShowHelpIndex();
    HelpWindow &help = Help();
    EXPECT_TRUE(help.isVisible());
    EXPECT_TRUE(help.indexShown());
    QListWidget *list = help.indexList();
    const auto &panels = help.library().panels();
    ASSERT_EQ(list->count(), static_cast<int>(panels.size()));
    for (const HelpPanel &panel : panels)
        EXPECT_GE(indexRow(help, panel.title), 0) << panel.title.toStdString();
    // Index rows must run in locale-aware order of their titles.
    for (int row = 1; row < list->count(); ++row)
        EXPECT_LE(QString::localeAwareCompare(list->item(row - 1)->text(), list->item(row)->text()),
                  0);

    const QString title = help.library().panel(104)->title;
    list->setCurrentRow(indexRow(help, title));
    press(list, Qt::Key_Return);
    EXPECT_FALSE(help.indexShown());
    EXPECT_EQ(help.currentPanel(), 104);

    // Typing narrows the list to the matching titles; Enter shows the first of them.
    ShowHelpIndex();
    // The filter hides rows that do not match rather than removing them, so the loop counts only
    // the rows that are not hidden. Matching ignores case.
    help.indexFilter()->setText(QStringLiteral("PRINT"));
    int shown = 0;
    for (int row = 0; row < list->count(); ++row)
        if (!list->item(row)->isHidden()) {
            ++shown;
            EXPECT_TRUE(
                list->item(row)->text().contains(QStringLiteral("print"), Qt::CaseInsensitive));
        }
    EXPECT_GE(shown, 1);
    press(help.indexFilter(), Qt::Key_Return);
    EXPECT_TRUE(shownText(help).startsWith(QStringLiteral("Printing")));
    help.hide();
}

// After ShutdownHelp, ShowHelpPanel creates no help window. After InitHelp the window exists but
// stays hidden until ShowHelpPanel shows the panel.
TEST(HelpWindowTest, ShowHelpPanelReachesTheHelpWindowOnlyOnceItExists) {
    ShutdownHelp();
    ShowHelpPanel(102);
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<HelpWindow *>(widget), nullptr);

    InitHelp();
    EXPECT_FALSE(Help().isVisible());
    ShowHelpPanel(102);
    EXPECT_TRUE(Help().isVisible());
    EXPECT_EQ(Help().currentPanel(), 102);
    Help().hide();
}

// A help window opened before an application-modal dialog is blocked by it. Asking for help while
// the dialog is open must unblock it, and once the dialog is gone the window is left with no
// transient parent.
TEST(HelpWindowTest, HelpAskedForFromAModalDialogCanBeUsed) {
    DisplayHelp(1);
    BlockWatcher watcher(&Help());
    {
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(watcher.blocked); // help opened before the dialog is blocked by it

        DisplayHelp(104);
        QApplication::processEvents();
        EXPECT_FALSE(watcher.blocked);
        EXPECT_TRUE(Help().isVisible());
    }
    DisplayHelp(1);
    EXPECT_EQ(Help().windowHandle()->transientParent(), nullptr);
    Help().hide();
}

// An open help window must not keep exec() running after the main window closes. If it does, the
// timer ends the loop with 1 after five seconds, so the failure shows as a wrong return value and
// not as a test that never ends.
TEST(HelpWindowTest, OpenHelpDoesNotKeepTheProgramRunning) {
    QWidget mainWindow;
    QTimer::singleShot(0, [&] {
        mainWindow.show();
        DisplayHelp(1);
        mainWindow.close();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    Help().hide();
}

} // namespace
