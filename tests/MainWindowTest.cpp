#include "shell/MainWindow.h"

#include "article/DocumentWindow.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Job.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/AboutBox.h"
#include "shell/Placement.h"
#include "shell/WorkAreaColour.h"
#include "tests/support/ContextMenu.h"
#include "tests/support/Pump.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"
#include "widgets/TextView.h"
#include "widgets/ToolBar.h"

#include <QAbstractButton>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

Desktop desktop() {
    return PrimaryDesktop();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        WriteSetting("Server", "not.listed.example");
        previousHelp = SetHelpPanelHandler([this](int panel) { panels.push_back(panel); });
    }
    void TearDown() override {
        SetHelpPanelHandler(previousHelp);
        window.reset();
        CloseProfile();
    }

    // A main window that has gone through its start steps.
    MainWindow &start() {
        window = std::make_unique<MainWindow>();
        EXPECT_TRUE(ServeUntil([&] { return window->isVisible() && window->workArea(); }));
        ServeMessagesFor(30);
        return *window;
    }

    TempDir dir;
    std::unique_ptr<MainWindow> window;
    std::vector<int> panels;
    HelpPanelHandler previousHelp;
};

TEST_F(MainWindowTest, UnusablePlacementsGiveWayToTheDefaultWhichIsStored) {
    const Placement fallback = DefaultPlacement(desktop());
    struct Case {
        Placement stored;
        bool kept;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, false},                              // never placed
        {{10, 10, desktop().size.width() + 1, 100}, false}, // wider than the desktop
        // Off the bottom edge, yet it passes. (The offscreen platform pushes a window off
        // the left edge back onto the screen, so x stays 0 here.)
        {{0, -20, 300, 200}, true},
        {{40, 30, 300, 200}, true},
    };
    for (const auto &c : cases) {
        WriteSetting("WND_MAIN_POS", FormatPlacement(c.stored).c_str());
        MainWindow &w = start();
        const Placement expected = c.kept ? c.stored : fallback;
        // The placement is the whole frame's, borders and title bar included.
        EXPECT_EQ(FromScreen(w.frameGeometry(), desktop()), expected) << FormatPlacement(c.stored);
        EXPECT_EQ(ReadSetting("WND_MAIN_POS", ""), FormatPlacement(expected));
        window.reset();
    }
}

TEST_F(MainWindowTest, ExitAndCloseBothStoreThePlacement) {
    for (bool viaExit : {true, false}) {
        MainWindow &w = start();
        const QRect inner = w.geometry();
        const QRect outer = w.frameGeometry();
        const QMargins border(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
        w.setGeometry(ToScreen({20, 30, 400, 300}, desktop()).marginsRemoved(border));
        if (viaExit)
            SendMsg(w.handle(), WM_COMMAND, CmdExit);
        else
            w.close();
        EXPECT_EQ(ReadSetting("WND_MAIN_POS", ""), "0020,0030,0400,0300");
        window.reset();
    }
}

TEST_F(MainWindowTest, StartsUntitledWithAToolBarAboveTheWorkArea) {
    MainWindow &w = start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarvel for OS/2 - Not Connected"));
    EXPECT_EQ(w.toolBar()->height(), kToolBarHeight);
    EXPECT_EQ(w.toolBar()->record().count(), 3);
    EXPECT_EQ(w.workArea()->geometry().top(), w.toolBar()->geometry().bottom() + 1);
    EXPECT_TRUE(w.workArea()->subWindowList().isEmpty()); // the server is not listed

    // Saved where the test run keeps its artifacts, to look at.
    QDir().mkpath(QStringLiteral(TARVEL_ARTIFACT_DIR));
    EXPECT_TRUE(w.grab().save(QStringLiteral(TARVEL_ARTIFACT_DIR "/main-window.png")));
}

TEST_F(MainWindowTest, HelpButtonShowsTheMainHelpPanelAndMenusReachHelp) {
    MainWindow &w = start();
    w.toolBar()->buttonWindow(ToolBarHelpButton)->click();
    SendMsg(w.handle(), WM_COMMAND, CmdGeneralHelp);
    SendMsg(w.handle(), WM_COMMAND, CmdUsingHelp);
    EXPECT_EQ(panels, (std::vector<int>{kMainHelpPanel, 1, 0}));
}

TEST_F(MainWindowTest, JobsSetTheTitleFromTheirThreadDecodedLikeEveryDisplayText) {
    MainWindow &w = start();
    const WindowHandle frame = w.handle();
    const struct {
        const char *bytes;
        QString title;
    } cases[] = {
        {"Tarvel for OS/2 - host", QStringLiteral("Tarvel for OS/2 - host")},
        {"Tarvel for OS/2 - caf\xC3\xA9.example",
         QStringLiteral("Tarvel for OS/2 - caf\u00e9.example")},
        {"Tarvel for OS/2 - caf\xE9.example",
         QStringLiteral("Tarvel for OS/2 - caf\u00e9.example")},
    };
    for (const auto &c : cases) {
        RunJobServingMessages(
            [frame, bytes = c.bytes] { SendMsg(frame, WM_SETWINDOWTEXT, bytes); });
        EXPECT_EQ(w.windowTitle(), c.title);
    }
}

TEST_F(MainWindowTest, AColourDroppedOnTheWorkAreaIsShownAndKept) {
    MainWindow &w = start();
    QMimeData data;
    data.setColorData(QColor(0, 128, 255));
    // As a drag from a colour picker arrives: it enters the work area, then drops.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.workArea()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.workArea()->viewport(), &drop);
    EXPECT_EQ(ReadSetting("MAIN_BCOLOR", ""), "000,128,255");
    EXPECT_EQ(w.workArea()->background().color(), QColor(0, 128, 255));
    window.reset();

    MainWindow &next = start(); // the next start shows it again
    EXPECT_EQ(next.workArea()->background().color(), QColor(0, 128, 255));
}

// A point of the work area that no window covers.
QPoint barePoint(QMdiArea *area) {
    const QRect r = area->viewport()->rect();
    for (int y = r.bottom() - 2; y > 0; y -= 8)
        for (int x = r.right() - 2; x > 0; x -= 8)
            if (!area->viewport()->childAt(x, y))
                return {x, y};
    ADD_FAILURE() << "no bare point in the work area";
    return {};
}

// The colours of everything but the work area: the windows in it with their lists,
// documents, tool bars and menu bars, and the main window's own bars.
std::vector<QPalette> otherPalettes(MainWindow &w, MenuWindow *menu, DocumentWindow *document) {
    return {menu->list()->palette(),     menu->list()->viewport()->palette(),
            menu->toolBar()->palette(),  menu->menuBar()->palette(),
            document->view()->palette(), document->parentWidget()->palette(),
            w.menuBar()->palette(),      w.toolBar()->palette()};
}

// The work area's colour, chosen from its context menu, dropped on it, or given back at the
// next start, paints the work area only. What a window in it does not take itself is not the
// work area's either.
TEST_F(MainWindowTest, TheWorkAreaColourPaintsTheWorkAreaOnly) {
    const auto previous = WorkAreaColour::chooseColour;
    WorkAreaColour::chooseColour = [](const QColor &) { return QColor(0, 0, 128); };
    std::vector<QPalette> before;
    for (int run = 0; run < 2; ++run) {
        MainWindow &w = start();
        MenuWindow *menu = MenuWindow::create(w.workArea(), QStringLiteral("menu"));
        DocumentWindow *document = CreateDocumentWindow(w.workArea(), QStringLiteral("text"));
        ServeMessagesFor(30);
        if (run == 0) {
            before = otherPalettes(w, menu, document);
            // Over a window: its tool bar takes no context menu and no drop.
            QWidget *viewport = w.workArea()->viewport();
            const QPoint overWindow = menu->toolBar()->mapTo(viewport, QPoint(2, 2));
            EXPECT_TRUE(
                ChooseFromContextMenu(viewport, overWindow, QStringLiteral("Colour...")).isEmpty());
            ServeMessagesFor(10); // the chooser waited for a menu that did not come
            QMimeData data;
            data.setColorData(QColor(255, 0, 0));
            QDragEnterEvent enter(overWindow, Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &enter);
            EXPECT_FALSE(enter.isAccepted());
            EXPECT_EQ(ReadSetting("MAIN_BCOLOR", "absent"), "absent");

            ChooseFromContextMenu(viewport, barePoint(w.workArea()), QStringLiteral("Colour..."));
            EXPECT_EQ(ReadSetting("MAIN_BCOLOR", ""), "000,000,128");
        }
        EXPECT_EQ(w.workArea()->background().color(), QColor(0, 0, 128)) << run;
        EXPECT_EQ(otherPalettes(w, menu, document), before) << run;
        window.reset();
    }
    WorkAreaColour::chooseColour = previous;
}

TEST(AboutBoxTest, ShowsNameAndVersionAndEndsWithOne) {
    AboutBox box;
    QStringList texts;
    for (const QLabel *label : box.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Tarvel for OS/2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version: 1.0")));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tarvel for OS/2"));
    box.reject();
    EXPECT_EQ(box.result(), 1);
}

} // namespace
