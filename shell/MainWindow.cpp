#include "shell/MainWindow.h"

#include "config/ConfigNotebook.h"
#include "gopher/GopherUrl.h"
#include "gopher/ServerList.h"
#include "gopher/ServerName.h"
#include "menuwin/OpenLink.h"
#include "platform/ActivityLog.h"
#include "platform/AppState.h"
#include "platform/DisplayText.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "shell/AboutBox.h"
#include "shell/HelpWindow.h"
#include "shell/MnemonicRouter.h"
#include "shell/OpenUrlDialog.h"
#include "shell/Placement.h"
#include "shell/ServerDialog.h"
#include "shell/WindowMenu.h"
#include "shell/WorkAreaColour.h"
#include "widgets/CommandActions.h"
#include "widgets/PresentationMemory.h"
#include "widgets/ToolBar.h"
#include "widgets/WorkAreaWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <array>
#include <utility>

namespace {

constexpr std::array<ToolBarCommand, 3> kToolBarCommands = {{
    {130, CmdOpenConnection},
    {100, CmdConfigure},
    {0, 0},
}};

constexpr std::array<ToolBarButtonSpec, 3> kButtons = {{
    {130, 131, 132, 0, 8, "Open connection"},
    {100, 101, 102, 0, 48, "Configure Tarvel"},
    {ToolBarHelpButton, 901, 902, 0, 88, "Help"},
}};

} // namespace

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("Tarvel for OS/2 - Not Connected"));
    client_ = new QWidget(this);
    auto *layout = new QVBoxLayout(client_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client_);

    toolBar_ = CreateToolBarStrip(client_, 64, kButtons);
    layout->addWidget(toolBar_);
    buildMenus();
    SetMainWindowWidget(this);
    AddHelpKey(this, kMainWindowHelpPanel);
    PostMsg(handle(), UM_RESTOREMAIN);
}

// Jobs that still set the title must find the window gone, not half destroyed.
MainWindow::~MainWindow() {
    detachHandle();
}

void MainWindow::buildMenus() {
    BuildMenuBar(
        menuBar(), this, handle(),
        {{"~File",
          0,
          {{CmdOpenConnection, "~Open connection..."},
           {CmdOpenUrl, "Open ~URL...\tCtrl+L", {QKeyCombination(Qt::ControlModifier, Qt::Key_L)}},
           {CmdConfigure, "~Configure Tarvel..."},
           {0, nullptr},
           {CmdExit, "E~xit"}}},
         {"~Help",
          0,
          {{CmdHelpIndex, "Help ~index..."},
           {CmdGeneralHelp, "~General help..."},
           {CmdUsingHelp, "~Using help..."},
           {0, nullptr},
           {CmdProductInformation, "~Product information..."}}}});
    // The main window's keys work wherever the focus is in it, in a menu or article window
    // or in an empty work area, which holds no focus at all.
    for (QAction *action : actions())
        action->setShortcutContext(Qt::WindowShortcut);
}

MsgResult MainWindow::handleMessage(const ReceivedMessage &message) {
    return DispatchMessage(message, OnMessage(UM_RESTOREMAIN, [this] { restoreMain(); }),
                           OnMessage(UM_MAINSETTINGS, [this] { mainSettings(); }),
                           OnMessage(UM_OPENSERVER, [this] { openServer(); }),
                           OnMessage(WM_COMMAND, [this](int id) { command(id); }),
                           OnMessage(WM_CONTROL,
                                     [this](ParamPair notification, long) {
                                         if (notification.low == ToolBarId)
                                             DispatchToolBarClick(handle(), notification,
                                                                  kMainHelpPanel, kToolBarCommands);
                                     }),
                           OnMessage(WM_SETWINDOWTEXT, [this](const char *title) {
                               setWindowTitle(WindowTitleText(DecodeDisplayText(title)));
                           }));
}

void MainWindow::restoreMain() {
    placeFrame();
    workArea_ = new QMdiArea(client_);
    client_->layout()->addWidget(workArea_);
    // Stored colour first, then the watch that stores the user's changes.
    new PresentationMemory(workArea_, "MAIN_BCOLOR", nullptr, nullptr);
    new WorkAreaColour(workArea_);
    new MnemonicRouter(workArea_, this);
    windowMenu_ = new WindowMenu(workArea_, this);
    menuBar()->insertMenu(menuBar()->actions().value(menuBar()->actions().size() - 1), windowMenu_);
    PostMsg(handle(), UM_MAINSETTINGS);
}

void MainWindow::mainSettings() {
    printQueueName = ReadSetting("Printer", "");
    placeFrame();
    layoutClient();
    PostMsg(handle(), UM_OPENSERVER);
}

void MainWindow::openServer() {
    // A start given a link opens the link, not the server's root menu as well.
    if (!pendingLinks_.empty()) {
        for (const std::string &text : std::exchange(pendingLinks_, {}))
            openLink(text);
        return;
    }
    const std::string server = ReadSetting("Server", kDefaultServer);
    // Start-up and the server dialog list the server the user chose; one that is still not
    // listed was named in the profile by other means, and opens nothing.
    const long number = ServerDirectoryNumber(server);
    serverDirectory = number;
    if (number < 0 || !workArea_)
        return;
    MessageTarget *window = CreateMenuWindow(
        workArea_, SecureTitle(DecodeDisplayText(server), SplitServerName(server).tls));
    if (!window)
        return;
    SendMsg(window->handle(), UM_SETSERVER, number, server.c_str());
    SendMsg(window->handle(), UM_OPENWINDOW, nullptr, number);
}

void MainWindow::openConnection() {
    if (ShowServerDialog(nullptr, workArea_) != 1)
        return;
    const std::string server = ReadSetting("Server", "");
    const long number = ListedServerNumber(server);
    serverDirectory = number;
    if (number < 0)
        return;
    ::mkdir(std::to_string(number).c_str(), 0777);
    PostMsg(handle(), UM_OPENSERVER);
}

void MainWindow::openLink(const std::string &text) {
    if (!text.empty() && !workArea_) {
        pendingLinks_.push_back(text);
        return;
    }
    bringToFront();
    if (text.empty())
        return;
    const GopherUrlParse link = ParseGopherUrl(text);
    if (!link.ok) {
        ShowMessageBox(this,
                       QStringLiteral("Cannot open %1\n\n%2")
                           .arg(DecodeDisplayText(text), QString::fromUtf8(link.error)),
                       QMessageBox::Warning);
        return;
    }
    OpenGopherLink(workArea_, link.url);
}

void MainWindow::bringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::openUrl() {
    const std::string text = ShowOpenUrlDialog(this);
    if (!text.empty())
        openLink(text);
}

void MainWindow::command(int id) {
    switch (id) {
    case CmdOpenConnection:
        openConnection();
        break;
    case CmdOpenUrl:
        openUrl();
        break;
    case CmdConfigure:
        ShowConfigNotebook(client_);
        break;
    case CmdExit:
        close();
        break;
    case CmdHelpIndex:
        ShowHelpIndex();
        break;
    case CmdGeneralHelp:
        ShowHelpPanel(1);
        break;
    case CmdUsingHelp:
        ShowHelpPanel(0);
        break;
    case CmdProductInformation:
        ShowAboutBox(this);
        break;
    default:
        break;
    }
}

void MainWindow::placeFrame() {
    const Desktop desktop = PrimaryDesktop();
    Placement p = ParsePlacement(ReadSetting("WND_MAIN_POS", "0000,0000,0000,0000"));
    if (!PlacementFits(p, desktop.size)) {
        p = DefaultPlacement(desktop);
        WriteSetting("WND_MAIN_POS", FormatPlacement(p).c_str());
    }
    placed_ = {p, ToScreen(p, desktop)};
    placeWholeFrame(placed_.frame);
    raise();
    show();
}

// The placement is the whole frame's, title bar and borders included, so a placement that
// fits the screen keeps its borders on it too, rather than reaching past its edge. The
// window manager puts its frame around the window only after it is shown; until then the
// frame is taken as the window alone, and the window is placed again once the frame is there.
void MainWindow::placeWholeFrame(const QRect &frame) {
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    pendingFrame_ = outer == inner ? frame : QRect();
    const QMargins border(inner.left() - outer.left(), inner.top() - outer.top(),
                          outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // A window's position is its frame's; its size is the inside's.
    resize(frame.size().shrunkBy(border));
    move(frame.topLeft());
}

void MainWindow::layoutClient() {
    client_->layout()->activate();
}

// A frame still where it was placed keeps the numbers it was placed from: on a scaled
// screen a stored number may fall between two logical pixels, and must not drift at every
// start.
void MainWindow::storePlacement() {
    const QRect frame = frameGeometry();
    const Placement p =
        frame == placed_.frame ? placed_.placement : FromScreen(frame, PrimaryDesktop());
    WriteSetting("WND_MAIN_POS", FormatPlacement(p).c_str());
}

void MainWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    followFrame();
}

// The window manager has framed the window: the placement asked for the frame, not for the
// window inside it.
void MainWindow::followFrame() {
    if (pendingFrame_.isNull() || frameGeometry() == geometry())
        return;
    placeWholeFrame(std::exchange(pendingFrame_, QRect()));
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    followFrame();
    if (workArea_)
        layoutClient();
}

// Exit and the window's own Close both end here.
void MainWindow::closeEvent(QCloseEvent *event) {
    storePlacement();
    event->accept();
    QCoreApplication::quit();
}
