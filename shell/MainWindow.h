#pragma once

// The program's top-level window: a tool bar strip along the top and below it the work area
// in which every menu and article window lives. It places itself where it was last closed,
// then opens the root menu window of the current server, in three steps that it posts to
// itself so that it stays responsive in between.

#include "platform/Messaging.h"
#include "shell/Placement.h"

#include <QMainWindow>
#include <QRect>

#include <string>
#include <vector>

class QMdiArea;
class ToolBar;
class WindowMenu;

// The main window's menu commands.
enum MainCommand {
    CmdConfigure = 101,
    CmdExit = 102,
    CmdOpenConnection = 103,
    CmdOpenUrl = 104,
    CmdHelpIndex = 401,
    CmdGeneralHelp = 402,
    CmdUsingHelp = 403,
    CmdProductInformation = 405,
};

constexpr int kToolBarHeight = 40; // the tool-bar strip
constexpr int kMainHelpPanel = 10100;
constexpr int kMainWindowHelpPanel = 7; // the main window's own panel, shown by F1
constexpr const char *kDefaultServer = "gopher.floodgap.com";

class MainWindow : public QMainWindow, public MessageTarget {
public:
    // Invisible until it has placed itself.
    MainWindow();
    ~MainWindow() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;

    // Opens a gopher:// link as if it had been chosen in a menu and brings the window to the
    // front; an empty text only brings it to the front. A text that is no link it can open
    // is named in a message box, with the reason. Before the work area exists, the link
    // waits and opens in place of the current server's root menu.
    void openLink(const std::string &text);

    QMdiArea *workArea() const { return workArea_; }
    ToolBar *toolBar() const { return toolBar_; }
    // Null until the work area exists.
    WindowMenu *windowMenu() const { return windowMenu_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildMenus();
    void restoreMain();
    void mainSettings();
    void openServer();
    void openConnection();
    void openUrl();
    void bringToFront();
    void command(int id);
    void placeFrame();
    void placeWholeFrame(const QRect &frame);
    void followFrame();
    void layoutClient();
    void storePlacement();

    ToolBar *toolBar_ = nullptr;
    QMdiArea *workArea_ = nullptr;
    QWidget *client_ = nullptr;
    WindowMenu *windowMenu_ = nullptr;
    // Links that came before the work area.
    std::vector<std::string> pendingLinks_;
    // The frame the last placement asked for, while the window system has not yet said how
    // wide the frame's borders are.
    QRect pendingFrame_;
    // The last placement read or made, and the frame it gave.
    struct Placed {
        Placement placement;
        QRect frame;
    } placed_;
};

// Creates the root menu window of a server in the work area, titled `title`; null when no
// window could be made.
MessageTarget *CreateMenuWindow(QMdiArea *workArea, const QString &title);
