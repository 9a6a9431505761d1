#pragma once

// A real widget that stands in for a menu window: it shows status texts, owns an item list,
// and shares its state with the jobs it starts, as the menu window does.

#include "jobs/MenuWindowState.h"
#include "menuwin/ItemListModel.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class TestMenuWindow : public QWidget, public MessageTarget {
public:
    explicit TestMenuWindow(const std::string &cachePath);
    ~TestMenuWindow() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;

    std::vector<std::string> texts() const;
    std::string statusLine;
    std::vector<std::string> statuses;
    ItemListModel list;
    std::shared_ptr<MenuWindowState> state;
};

// Stands in for the main window's frame: keeps the title jobs give it.
class TestMainFrame : public MessageTarget {
public:
    TestMainFrame();
    ~TestMainFrame() override;
    MsgResult handleMessage(const ReceivedMessage &message) override;
    std::string title;
};

// A menu of `items` submenu lines and its terminator, as a server would send it.
std::string LargeMenu(int items);
