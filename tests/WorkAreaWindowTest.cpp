// Where the work area's windows go when one is maximised, and which one is active after a
// close: a descent of menu windows opened from each other on a real server, in the main window
// with its Window menu and keys.

#include "widgets/WorkAreaWindow.h"
#include "article/DocumentWindow.h"
#include "menuwin/Cascade.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "shell/MainWindow.h"
#include "shell/WindowMenu.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/TempDir.h"
#include "widgets/ActivationHistory.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

// How a failed expectation shows a place or a title.
void PrintTo(const QRect &r, std::ostream *out) {
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
void PrintTo(const QSize &s, std::ostream *out) {
    *out << s.width() << "x" << s.height();
}
void PrintTo(const QString &s, std::ostream *out) {
    *out << '"' << s.toStdString() << '"';
}

namespace {

constexpr int kDeeper = 0; // the row of the submenu in every menu of the server
constexpr int kText = 1;   // the row of the document

bool loaded(const MenuWindow &window) {
    return window.statusLine()->text() == QStringLiteral("Information Loaded OK") &&
           window.state()->busy.load() == 0;
}

QString titleOf(const QMdiSubWindow *frame) {
    return frame ? frame->windowTitle() : QStringLiteral("(none)");
}

class WorkAreaWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        menuCascade = {};
        WriteSetting("Server", "not.listed.example"); // the test opens its own root window
        // Each menu leads one level deeper, to /n, /n/n, ..., and to the same document.
        std::string menu;
        for (int level = 0; level < 5; ++level) {
            server.addFile(menu + "gophermap", "1Deeper\t/" + menu + "n\n0Text\t/t.txt\n");
            menu += "n/";
        }
        server.addFile("t.txt", "A document\n");
        std::filesystem::create_directory("3");
        main = std::make_unique<MainWindow>();
        // The work area has its size once the main window has placed itself.
        ASSERT_TRUE(ServeUntil([&] {
            return main->isVisible() && main->windowMenu() && main->workArea() &&
                   main->workArea()->viewport()->height() > 300;
        }));
        QApplication::setActiveWindow(main.get());
    }
    void TearDown() override {
        main.reset();
        CloseProfile();
    }

    QMdiArea *area() const { return main->workArea(); }
    QMdiSubWindow *active() const { return area()->activeSubWindow(); }
    QMdiSubWindow *newest() const { return area()->subWindowList().last(); }
    MenuWindow *menuIn(QMdiSubWindow *frame) const {
        return frame ? dynamic_cast<MenuWindow *>(frame->widget()) : nullptr;
    }

    QMdiSubWindow *openRoot() {
        const std::string name = "127.0.0.1:" + std::to_string(server.port());
        auto *root = MenuWindow::create(area(), QString::fromStdString(name));
        SendMsg(root->handle(), UM_SETSERVER, 3, name.c_str());
        SendMsg(root->handle(), UM_OPENWINDOW, nullptr, 3);
        EXPECT_TRUE(ServeUntil([&] { return loaded(*root); }));
        return root->frame();
    }

    // Chooses View on `row` of the menu in `from`, as the person does, and waits for the new
    // window to be filled.
    QMdiSubWindow *open(QMdiSubWindow *from, int row, const QString &title) {
        MenuWindow *menu = menuIn(from);
        if (!menu)
            return nullptr;
        menu->list()->selectRecord(menu->items()->recordAt(row));
        const qsizetype before = area()->subWindowList().size();
        SendMsg(menu->handle(), WM_COMMAND, MenuWindow::CmdView);
        if (area()->subWindowList().size() != before + 1)
            return nullptr;
        QMdiSubWindow *frame = newest();
        frame->setWindowTitle(title);
        if (MenuWindow *child = menuIn(frame)) {
            EXPECT_TRUE(ServeUntil([&] { return loaded(*child); }));
        }
        QApplication::processEvents();
        return frame;
    }

    void pressCtrlF4() {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : main.get(), Qt::Key_F4, Qt::ControlModifier);
        QApplication::processEvents();
    }

    QRect viewport() const { return QRect(QPoint(0, 0), area()->viewport()->size()); }

    TempDir dir;
    GopherServer server;
    std::unique_ptr<MainWindow> main;
};

// While a window is maximised, a new one opens maximised over it; the one it covers keeps its
// own place, comes back maximised when the new one closes, and the new one has the usual place
// of its kind to go to when restored.
TEST_F(WorkAreaWindowTest, WhileOneIsMaximisedANewWindowOpensMaximisedInItsPlace) {
    const struct {
        const char *what;
        int row;
        std::function<QSize(QSize)> size; // of the window's usual place, in a work area
    } cases[] = {
        {"a menu window", kDeeper,
         [](QSize area) {
             const CascadeSize s = MenuFrameSize({area.width(), area.height()});
             return QSize(s.width, s.height);
         }},
        {"an article window", kText,
         [](QSize area) { return QSize(area.width() * 3 / 4, area.height() * 3 / 4); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QMdiSubWindow *root = openRoot();
        ASSERT_NE(root, nullptr);
        const QRect rootPlace = root->geometry();
        root->showMaximized();
        QApplication::processEvents();

        QMdiSubWindow *opened = open(root, c.row, QStringLiteral("New"));
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isMaximized());
        EXPECT_EQ(opened->geometry(), viewport());
        EXPECT_EQ(active(), opened);
        EXPECT_EQ(area()->subWindowList(QMdiArea::StackingOrder).last(), opened);
        EXPECT_TRUE(root->isVisible());
        EXPECT_TRUE(root->isMaximized() || root->geometry() == rootPlace);

        main->windowMenu()->closeAction()->trigger();
        QApplication::processEvents();
        EXPECT_EQ(active(), root);
        EXPECT_TRUE(root->isMaximized());
        EXPECT_EQ(root->geometry(), viewport());

        QMdiSubWindow *again = open(root, c.row, QStringLiteral("Again"));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isMaximized());
        again->showNormal();
        EXPECT_TRUE(viewport().contains(again->geometry()));
        EXPECT_EQ(again->size(), c.size(area()->viewport()->size()));
        EXPECT_NE(again->geometry(), rootPlace);

        for (QMdiSubWindow *frame : area()->subWindowList())
            frame->close();
        QApplication::processEvents();
    }
}

// Backing out of a descent, every way of closing a window returns to the one the person came
// from, and the keys go there; Ctrl+Tab keeps the order in which the windows were opened.
TEST_F(WorkAreaWindowTest, ClosingAWindowActivatesTheOneActiveBeforeIt) {
    const struct {
        const char *way;
        std::function<void()> close;
    } ways[] = {
        {"Ctrl+F4", [this] { pressCtrlF4(); }},
        {"Window > Close", [this] { main->windowMenu()->closeAction()->trigger(); }},
        {"the frame's close button", [this] { active()->close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        const auto closeActive = [&] {
            way.close();
            QApplication::processEvents();
        };
        QMdiSubWindow *root = openRoot();
        root->setWindowTitle(QStringLiteral("R"));
        QMdiSubWindow *a = open(root, kDeeper, QStringLiteral("A"));
        QMdiSubWindow *b = open(a, kDeeper, QStringLiteral("B"));
        QMdiSubWindow *c = open(b, kDeeper, QStringLiteral("C"));
        ASSERT_NE(c, nullptr);
        area()->setActiveSubWindow(b);
        QMdiSubWindow *d = open(b, kText, QStringLiteral("D"));
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(active(), d);

        closeActive();
        EXPECT_EQ(titleOf(active()), QStringLiteral("B"));
        // The keys go to the window now active: Up moves its list off the row viewed.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(b->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Up);
        EXPECT_EQ(menuIn(b)->list()->currentIndex().row(), kDeeper);

        // Ctrl+Tab goes on in opening order, not back to where the person was.
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(titleOf(active()), QStringLiteral("C"));
        closeActive();
        EXPECT_EQ(titleOf(active()), QStringLiteral("B"));

        // A window in the background closes without taking the place of the active one.
        a->close();
        QApplication::processEvents();
        EXPECT_EQ(titleOf(active()), QStringLiteral("B"));
        closeActive();
        EXPECT_EQ(titleOf(active()), QStringLiteral("R"));
        EXPECT_TRUE(root->isAncestorOf(QApplication::focusWidget()));
        closeActive();
        EXPECT_TRUE(area()->subWindowList().isEmpty());
        EXPECT_TRUE(ActivationHistory::of(area())->windows().isEmpty());
    }
}

// However a frame leaves a work area, the one active before it takes over, also where the
// frame is destroyed without a close.
TEST(ActivationHistoryTest, TheWindowActiveBeforeTheOneThatLeavesTakesOver) {
    const struct {
        const char *way;
        void (*leave)(QMdiSubWindow *);
    } ways[] = {
        {"closed", [](QMdiSubWindow *frame) { frame->close(); }},
        {"deleted", [](QMdiSubWindow *frame) { delete frame; }},
        {"deleted later", [](QMdiSubWindow *frame) { frame->deleteLater(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        QMdiArea area;
        area.resize(600, 400);
        area.show();
        QApplication::setActiveWindow(&area);
        QList<QMdiSubWindow *> frames;
        for (const char *title : {"A", "B", "C"})
            frames << AddWorkAreaWindow(&area, new QWidget, QString::fromLatin1(title));
        // Opened A, B, C: the work area by itself would go on to A, the first one.
        ASSERT_EQ(area.activeSubWindow(), frames[2]);

        way.leave(frames[2]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(titleOf(area.activeSubWindow()), QStringLiteral("B"));
        EXPECT_EQ(ActivationHistory::of(&area)->windows(), (QList{frames[0], frames[1]}));
    }
}

} // namespace
