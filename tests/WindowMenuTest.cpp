// The main window as a desktop program: F1 where the focus is, tooltips on every tool-bar
// button, and the Window menu with its keys.
#include "shell/WindowMenu.h"

#include "article/DocumentWindow.h"
#include "article/PrinterDialog.h"
#include "config/ConfigNotebook.h"
#include "menuwin/BookmarkDialog.h"
#include "menuwin/Cascade.h"
#include "menuwin/CsoDialog.h"
#include "menuwin/GopherPlusDialog.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "menuwin/SearchDialog.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/AboutBox.h"
#include "shell/MainWindow.h"
#include "shell/ServerDialog.h"
#include "tests/support/Pump.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"
#include "widgets/ToolBar.h"
#include "widgets/WorkAreaWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Each test gets a fresh profile, a help handler that records panel numbers instead of showing
// help, and a main window that is visible and has its Window menu before the test body runs.
class WindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        WriteSetting("Server", "not.listed.example"); // no root menu window of its own
        // The handler in place before is kept so that TearDown can put it back; each F1 appends
        // one panel number, in the order of the presses.
        previousHelp = SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
        main = std::make_unique<MainWindow>();
        // If the main window never shows or never gets its Window menu, the ASSERT stops this test
        // before any body runs against a half-built window.
        ASSERT_TRUE(ServeUntil([&] { return main->isVisible() && main->windowMenu(); }));
        ServeMessagesFor(30);
        // Without an active main window, the key clicks in the tests may not reach its shortcuts.
        QApplication::setActiveWindow(main.get());
    }
    void TearDown() override {
        // This runs in the reverse order of SetUp: the window is destroyed before the profile it
        // reads from is closed.
        SetHelpPanelHandler(previousHelp);
        main.reset();
        CloseProfile();
    }

    MenuWindow *openMenuWindow(const QString &title) {
        // CreateMenuWindow returns a base pointer; the cast gives nullptr if the result is no
        // MenuWindow, which is why callers assert on it.
        auto *window = dynamic_cast<MenuWindow *>(CreateMenuWindow(main->workArea(), title));
        QApplication::processEvents();
        return window;
    }
    DocumentWindow *openArticleWindow(const QString &title) {
        // Created bare and handed to the work area, which frames it; the test keeps only a raw
        // pointer.
        auto *window = new DocumentWindow;
        AddWorkAreaWindow(main->workArea(), window, title);
        QApplication::processEvents();
        return window;
    }
    // Refreshes first so the list matches the windows open now, then takes every non-separator
    // action after Close, marking the checked one with " *". With three windows and Third active,
    // this gives "&1 First", "&2 R&&D menu" and "&3 Third *".
    QStringList windowEntries() {
        main->windowMenu()->refresh();
        QStringList entries;
        bool listing = false;
        for (QAction *action : main->windowMenu()->actions()) {
            if (action == main->windowMenu()->closeAction())
                listing = true;
            else if (listing && !action->isSeparator())
                entries << action->text() + (action->isChecked() ? QStringLiteral(" *") : "");
        }
        return entries;
    }

    // Members are destroyed in reverse order, so the temporary directory outlives the main window.
    TempDir dir;
    std::unique_ptr<MainWindow> main;
    std::vector<int> panels;
    HelpPanelHandler previousHelp;
};

void PressF1(QWidget *focus) {
    // Events are processed so the focus change takes effect before the key arrives; F1 goes to the
    // widget passed in.
    focus->setFocus();
    QApplication::processEvents();
    QTest::keyClick(focus, Qt::Key_F1);
}

TEST_F(WindowMenuTest, F1ShowsThePanelOfTheWindowWithTheFocus) {
    MenuWindow *menu = openMenuWindow(QStringLiteral("Menu"));
    DocumentWindow *article = openArticleWindow(QStringLiteral("Article"));
    ASSERT_NE(menu, nullptr);
    PressF1(main->workArea());
    PressF1(menu->list());
    PressF1(article->view());
    // Work area, menu list and article view each map to their own panel, recorded in the order
    // pressed.
    EXPECT_EQ(panels, (std::vector<int>{kMainWindowHelpPanel, kMenuHelpPanel, kArticleHelpPanel}));
}

TEST_F(WindowMenuTest, F1InEachDialogShowsItsPanel) {
    auto item = std::make_shared<GopherItem>();
    // One item is shared by the two dialogs that need one, and the lambdas capture it by
    // reference.
    item->assign({"2", "Phone book", "", "127.0.0.1", "105", "", ""});
    const struct {
        const char *name;
        std::function<QDialog *()> make;
        int panel;
    } cases[] = {
        {"server", [] { return new ServerDialog; }, 104},
        {"configuration", [] { return new ConfigNotebook(nullptr); }, 103},
        {"menu search", [] { return new SearchDialog; }, 10105},
        {"bookmarks", [] { return new BookmarkDialog(nullptr, BookmarkDialog::Goto); }, 3},
        {"Gopher+", [&] { return new GopherPlusDialog(nullptr, item); }, 5},
        {"phone book", [&] { return new CsoDialog(nullptr, item); }, 20000},
        {"printing",
         [] {
             return new PrintingOptionsDialog(nullptr, std::vector<PrintQueue>{}, "",
                                              PrintSettings{});
         },
         30000},
        {"about", [] { return new AboutBox; }, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each time, so exactly one panel is expected per dialog.
        panels.clear();
        // The dialog is deleted at the end of each pass, before the next one is shown and made
        // active.
        std::unique_ptr<QDialog> dialog(c.make());
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        // Falls back to the dialog itself when no child has the focus.
        QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog.get();
        PressF1(focus);
        EXPECT_EQ(panels, std::vector<int>{c.panel});
    }
}

TEST_F(WindowMenuTest, EveryToolBarButtonNamesItsCommand) {
    MenuWindow *menu = openMenuWindow(QStringLiteral("Menu"));
    DocumentWindow *article = openArticleWindow(QStringLiteral("Article"));
    ASSERT_NE(menu, nullptr);
    // The tool bars of the main window, a menu window and an article window; each button is named
    // by its id if its tooltip is empty.
    for (const ToolBar *bar : {main->toolBar(), menu->toolBar(), article->toolBar()}) {
        ASSERT_NE(bar, nullptr);
        for (const ToolBarButton &button : bar->record().buttons)
            EXPECT_FALSE(button.window->toolTip().isEmpty()) << button.id;
    }
    EXPECT_EQ(main->toolBar()->buttonWindow(130)->toolTip(), QStringLiteral("Open connection"));
    EXPECT_EQ(article->toolBar()->buttonWindow(630)->toolTip(), QStringLiteral("Print"));
}

TEST_F(WindowMenuTest, ListsTheOpenWindowsAndActivatesTheOneChosen) {
    openMenuWindow(QStringLiteral("First"));
    // The ampersand is doubled in the entry so it shows as a literal "&" and not as a mnemonic,
    // while the entries take the mnemonics &1, &2 and &3 in opening order.
    openMenuWindow(QStringLiteral("R&D menu"));
    openArticleWindow(QStringLiteral("Third"));
    QMdiArea *area = main->workArea();
    EXPECT_EQ(windowEntries(), (QStringList{"&1 First", "&2 R&&D menu", "&3 Third *"}));

    // The window entries are the last three actions, so the third from the end is First's entry.
    main->windowMenu()->actions().at(main->windowMenu()->actions().size() - 3)->trigger();
    EXPECT_EQ(area->activeSubWindow()->windowTitle(), QStringLiteral("First"));
    EXPECT_EQ(windowEntries(), (QStringList{"&1 First *", "&2 R&&D menu", "&3 Third"}));

    // Tile and then cascade must keep all three windows open.
    main->windowMenu()->tileAction()->trigger();
    main->windowMenu()->cascadeAction()->trigger();
    EXPECT_EQ(area->subWindowList().size(), 3);
}

TEST_F(WindowMenuTest, CascadeKeepsTheSizeANewWindowGetsAndTheActiveWindowOnTop) {
    openMenuWindow(QStringLiteral("First"));
    openArticleWindow(QStringLiteral("Second"));
    openMenuWindow(QStringLiteral("Third"));
    QMdiArea *area = main->workArea();
    QMdiSubWindow *second = area->subWindowList(QMdiArea::CreationOrder).at(1);
    area->setActiveSubWindow(second);
    // The default list is in creation order, so this maximises First; Second is made active again
    // so it is active when the cascade runs.
    area->subWindowList().first()->showMaximized();
    area->setActiveSubWindow(second);

    main->windowMenu()->cascadeAction()->trigger();

    const QSize viewport = area->viewport()->size();
    const CascadeSize expected = MenuFrameSize({viewport.width(), viewport.height()});
    // Stacking order runs from bottom to top, so last is the topmost window.
    const QList<QMdiSubWindow *> stack = area->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stack.size(), 3);
    for (qsizetype i = 0; i < stack.size(); ++i) {
        SCOPED_TRACE(stack[i]->windowTitle().toStdString());
        EXPECT_FALSE(stack[i]->isMaximized());
        EXPECT_EQ(stack[i]->size(), QSize(expected.width, expected.height));
        if (i > 0) {
            EXPECT_GT(stack[i]->x(), stack[i - 1]->x());
            // Each window is offset from the one below by the same step on both axes: with an x
            // step of 20, the position differs by (20, 20).
            EXPECT_EQ(stack[i]->pos() - stack[i - 1]->pos(),
                      QPoint(stack[i]->x() - stack[i - 1]->x(), stack[i]->x() - stack[i - 1]->x()));
        }
    }
    EXPECT_EQ(stack.last(), second);
    EXPECT_EQ(area->activeSubWindow(), second);
}

TEST_F(WindowMenuTest, CtrlTabCyclesInOrderAndCtrlF4ClosesTheActiveWindow) {
    openMenuWindow(QStringLiteral("First"));
    openMenuWindow(QStringLiteral("Second"));
    openArticleWindow(QStringLiteral("Third"));
    QMdiArea *area = main->workArea();
    const auto active = [&] { return area->activeSubWindow()->windowTitle(); };
    const auto press = [&](QKeyCombination key) {
        // Sends the key to the widget with the focus, or to the main window if none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(),
                        key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    };
    area->setActiveSubWindow(area->subWindowList().first());
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        press(QKeyCombination(Qt::ControlModifier, Qt::Key_Tab));
        seen << active();
    }
    EXPECT_EQ(seen, (QStringList{"Second", "Third", "First"}));
    // Shift+Tab arrives as Key_Backtab, so going back one window is Ctrl+Shift+Backtab: from First
    // back to Third.
    press(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab));
    EXPECT_EQ(active(), QStringLiteral("Third"));

    press(QKeyCombination(Qt::ControlModifier, Qt::Key_F4));
    // Flushes deferred deletions, so a frame removed by deleteLater is gone before the remaining
    // titles are listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    for (QMdiSubWindow *w : area->subWindowList())
        left << w->windowTitle();
    EXPECT_EQ(left, (QStringList{"First", "Second"}));
}

} // namespace

// Ctrl+F4 closes the active window whatever key scheme the desktop has: the frame's own
// Close keys follow the scheme, and the Window menu binds Ctrl+F4 only where they lack it.
TEST(WindowCloseKeysTest, CtrlF4IsBoundOnceUnderEveryKeyScheme) {
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    const struct {
        const char *scheme;
        QList<QKeySequence> frame;
        QList<QKeySequence> ours;
    } cases[] = {
        {"Windows", {ctrlF4, ctrlW}, {}},
        {"X11, KDE, GNOME", {ctrlW}, {ctrlF4}},
        {"none", {}, {ctrlF4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scheme);
        // WindowCloseKeys is given the frame's own Close keys and returns only the keys the menu
        // adds.
        EXPECT_EQ(WindowCloseKeys(c.frame), c.ours);
        QList<QKeySequence> all = c.frame + WindowCloseKeys(c.frame);
        // The union of frame keys and added keys must hold Ctrl+F4 exactly once, neither missing
        // nor bound twice.
        EXPECT_EQ(all.count(ctrlF4), 1);
    }
}
