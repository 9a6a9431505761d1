#include "tests/support/TestMenuWindow.h"

#include "platform/AppState.h"
#include "platform/Messages.h"

TestMenuWindow::TestMenuWindow(const std::string &cachePath)
    : state(std::make_shared<MenuWindowState>()) {
    state->client = handle();
    state->itemList = list.handle();
    SetShortText(state->cachePath, cachePath);
}

TestMenuWindow::~TestMenuWindow() {
    state->closed.set();
    detachHandle();
}

MsgResult TestMenuWindow::handleMessage(const ReceivedMessage &message) {
    return DispatchMessage(message, OnMessage(UM_STATUS, [this](const char *text) {
                               statusLine = text;
                               statuses.push_back(statusLine);
                           }));
}

std::vector<std::string> TestMenuWindow::texts() const {
    std::vector<std::string> rows;
    for (int row = 0; row < list.rowCount(); ++row)
        rows.push_back(std::string(list.record(row)->type()) + list.record(row)->display());
    return rows;
}

TestMainFrame::TestMainFrame() {
    mainFrame = handle();
}

TestMainFrame::~TestMainFrame() {
    mainFrame = WindowHandle();
}

MsgResult TestMainFrame::handleMessage(const ReceivedMessage &message) {
    return DispatchMessage(message,
                           OnMessage(WM_SETWINDOWTEXT, [this](const char *text) { title = text; }));
}

std::string LargeMenu(int items) {
    // Each item line is 16 bytes, so LargeMenu(2) returns 2 * 16 + 3 = 35 bytes, including the
    // ".\r\n" terminator.
    const std::string line = "1Entry\t/x\th\t70\r\n";
    std::string menu;
    menu.reserve(line.size() * items + 3);
    for (int i = 0; i < items; ++i)
        menu += line;
    return menu + ".\r\n";
}
