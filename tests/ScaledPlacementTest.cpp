// The main window's placement on a scaled screen. The profile keeps device pixels, so the
// same profile gives the same window, and stores back the same numbers, at every scale.
// The scale is fixed when the application starts, so each scale is a run of its own: the
// test list gives this program QT_SCALE_FACTOR, or TARVEL_SCREEN_DPR for a screen whose own
// pixel ratio is above 1.
#include "gopher/ServerList.h"
#include "menuwin/Cascade.h"
#include "menuwin/ItemListView.h"
#include "menuwin/MenuWindow.h"
#include "platform/Settings.h"
#include "shell/MainWindow.h"
#include "shell/Placement.h"
#include "tests/support/GopherServer.h"
#include "tests/support/Pump.h"
#include "tests/support/StatusWindow.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// The screen, in device pixels: wide enough for the stored windows below at every scale.
constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1600;

class ScaledPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenProfile();
        WriteSetting("Server", "not.listed.example");
    }
    void TearDown() override {
        window.reset();
        CloseProfile();
    }

    MainWindow &start() {
        window = std::make_unique<MainWindow>();
        EXPECT_TRUE(ServeUntil([&] { return window->isVisible() && window->workArea(); }));
        ServeMessagesFor(30);
        return *window;
    }

    // The frame's size as the screen shows it, in device pixels.
    QSize deviceSize() const {
        const double ratio = PrimaryDesktop().pixelRatio;
        return {static_cast<int>(std::lround(window->frameGeometry().width() * ratio)),
                static_cast<int>(std::lround(window->frameGeometry().height() * ratio))};
    }

    TempDir dir;
    std::unique_ptr<MainWindow> window;
};

double numberFrom(const char *variable) {
    const char *value = std::getenv(variable);
    return value && *value ? std::atof(value) : 1.0;
}

TEST_F(ScaledPlacementTest, TheScreenHasTheScaleThisRunIsFor) {
    const Desktop desktop = PrimaryDesktop();
    EXPECT_DOUBLE_EQ(desktop.pixelRatio,
                     numberFrom("QT_SCALE_FACTOR") * numberFrom("TARVEL_SCREEN_DPR"));
    EXPECT_EQ(desktop.size, QSize(kScreenWidth, kScreenHeight));
}

// Read, show, store: the same numbers, odd ones too, which fall between two logical pixels
// at scale 2.
TEST_F(ScaledPlacementTest, AStoredPlacementOpensAtItsDevicePixelsAndIsStoredBackAsItWas) {
    for (const char *stored : {"0100,0050,1280,0750", "0101,0051,1281,0751"}) {
        WriteSetting("WND_MAIN_POS", stored);
        MainWindow &w = start();
        const Placement p = ParsePlacement(stored);
        EXPECT_EQ(w.frameGeometry(), ToScreen(p, PrimaryDesktop())) << stored;
        const QSize device = deviceSize();
        EXPECT_LE(std::abs(device.width() - p.width), 1) << stored;
        EXPECT_LE(std::abs(device.height() - p.height), 1) << stored;
        w.close();
        EXPECT_EQ(ReadSetting("WND_MAIN_POS", ""), stored);
        window.reset();

        start(); // and the next start again
        window->close();
        EXPECT_EQ(ReadSetting("WND_MAIN_POS", ""), stored);
        window.reset();
    }
}

// The default is worked out from the screen's device pixels, so it is the same at every
// scale; a placement that fits the screen in device pixels is not taken for one that does not.
TEST_F(ScaledPlacementTest, TheDefaultAndTheFitAreReckonedInDevicePixels) {
    struct Case {
        const char *stored;
        const char *expected;
    } const cases[] = {
        {"0000,0000,0000,0000", "0256,0200,2048,1200"},
        {"0000,0000,2561,0750", "0256,0200,2048,1200"},
        {"1280,0850,1280,0750", "1280,0850,1280,0750"}, // up to the upper right corner
    };
    for (const Case &c : cases) {
        WriteSetting("WND_MAIN_POS", c.stored);
        start();
        EXPECT_EQ(ReadSetting("WND_MAIN_POS", ""), c.expected) << c.stored;
        EXPECT_EQ(deviceSize(),
                  QSize(ParsePlacement(c.expected).width, ParsePlacement(c.expected).height))
            << c.stored;
        window.reset();
    }
}

TEST_F(ScaledPlacementTest, AMovedWindowIsStoredInDevicePixels) {
    MainWindow &w = start();
    const QRect inner = w.geometry();
    const QRect outer = w.frameGeometry();
    const QMargins border(inner.left() - outer.left(), inner.top() - outer.top(),
                          outer.right() - inner.right(), outer.bottom() - inner.bottom());
    w.setGeometry(ToScreen({20, 30, 400, 300}, PrimaryDesktop()).marginsRemoved(border));
    w.close();
    EXPECT_EQ(ReadSetting("WND_MAIN_POS", ""), "0020,0030,0400,0300");
}

// The first menu window takes the same share of the work area at every scale: its size
// in device pixels follows the main window's, which the profile gives. A new user's window
// shows a good part of the menu; the stored 1280 by 750 window at scale 2 holds what a 640
// by 375 one holds at scale 1, yet still whole rows.
TEST_F(ScaledPlacementTest, TheFirstMenuWindowTakesItsShareOfTheWorkArea) {
    GopherServer server;
    std::string menu;
    for (int i = 1; i <= 30; ++i)
        menu += "0Document " + std::to_string(i) + "\t/d" + std::to_string(i) + "\n";
    server.addFile("gophermap", menu);
    const std::string name = "127.0.0.1:" + std::to_string(server.port());
    AddServerToList(name);
    WriteSetting("Server", name.c_str());
    struct Case {
        const char *stored;
        int rows; // at least, at the largest scale tested
    } const cases[] = {{"0000,0000,0000,0000", 5}, {"0000,0000,1280,0750", 2}};
    for (const Case &c : cases) {
        WriteSetting("WND_MAIN_POS", c.stored);
        menuCascade = {}; // as in a program of its own
        MainWindow &w = start();
        ASSERT_TRUE(ServeUntil([&] { return !w.workArea()->subWindowList().isEmpty(); }));
        QMdiSubWindow *frame = w.workArea()->subWindowList().front();
        auto *first = dynamic_cast<MenuWindow *>(frame->widget());
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(ServeUntil([&] {
            return first->items()->rowCount() >= 30 && !first->state()->busy;
        })) << first->items()->rowCount();
        ServeMessagesFor(30);

        const QSize work = w.workArea()->viewport()->size();
        EXPECT_EQ(frame->width(), work.width() * 65 / 100) << c.stored;
        EXPECT_EQ(frame->height(), work.height() * 65 / 100) << c.stored;
        ItemListView *list = first->list();
        const int rowHeight = list->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        EXPECT_GE(list->viewport()->height() / rowHeight, c.rows)
            << c.stored << ": work area " << work.width() << "x" << work.height() << ", list "
            << list->viewport()->height() << ", row " << rowHeight;

        QDir().mkpath(QStringLiteral(TARVEL_ARTIFACT_DIR));
        const QString file = QStringLiteral(TARVEL_ARTIFACT_DIR "/scaled-%1-%2.png")
                                 .arg(PrimaryDesktop().pixelRatio)
                                 .arg(ParsePlacement(c.stored).width);
        EXPECT_TRUE(w.grab().save(file));
        window.reset();
    }
}

// A screen of its own on the offscreen platform, with the pixel ratio this run asks for.
// A platform that scales by itself gives the screen's size in logical pixels, as this one
// does for its ratio.
std::string writeScreenConfig() {
    const double ratio = numberFrom("TARVEL_SCREEN_DPR");
    const std::string path = QDir::tempPath().toStdString() + "/tarvel-scaled-screen-" +
                             std::to_string(::getpid()) + ".json";
    std::ofstream(path) << "{\"screens\": [{\"name\": \"Scaled\", \"x\": 0, \"y\": 0, \"width\": "
                        << std::lround(kScreenWidth / ratio)
                        << ", \"height\": " << std::lround(kScreenHeight / ratio)
                        << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": " << ratio
                        << "}]}\n";
    return path;
}

} // namespace

int main(int argc, char **argv) {
    const std::string config = writeScreenConfig();
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    QApplication app(argc, argv);
    std::remove(config.c_str());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
