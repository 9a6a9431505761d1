#pragma once

// What a menu window and the jobs it starts have in common. The window creates it and
// hands its jobs a shared reference, so a window closed while a job still runs never
// leaves the job with freed memory.

#include "gopher/GopherItem.h"
#include "platform/CloseFlag.h"
#include "platform/Messaging.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Stack sizes jobs ask for; StartJob keeps them over its safe floor.
constexpr std::size_t kJobStackSize = 20000;
constexpr std::size_t kRefreshJobStackSize = 40000;

// The longest text a window's name fields hold, as in the settings and hand-over texts.
constexpr std::size_t kShortTextLength = 255;

// Sets `target` to `value` cut to kShortTextLength bytes.
void SetShortText(std::string &target, std::string_view value);

struct MenuWindowState {
    // Host of the server whose root menu the window shows: root and bookmark windows only.
    std::string hostName;
    // The window's cache directory: numbers each followed by "/", e.g. "3/12/".
    std::string cachePath;
    // Extension for the next binary fetch, e.g. ".GIF".
    std::string fileExtension;

    WindowHandle client; // target of every status message of the window's jobs
    WindowHandle toolBar;
    WindowHandle itemList; // the list of the menu's items
    WindowHandle statusLine;

    // The item whose menu this window shows; none for root and bookmark windows. It keeps
    // the record alive when the window that listed it is closed first.
    std::shared_ptr<const GopherItem> parentItem;
    // The bookmarked item a bookmark window shows: what its jobs fetch, as a child window
    // fetches its parentItem. None for every other window.
    std::shared_ptr<const GopherItem> bookmarkItem;

    std::atomic<int> busy{0}; // 1 while a job loads the list
    int searchWindow = 0;     // 1 for the result list of an index search

    // Set when the window closes or goes away; its jobs then let go and stop.
    CloseFlag closed;
};

// Process-wide hand-over values, shared by all menu windows.

// The search string of the Set search dialog: Find Next looks for it, and a search window's
// job sends it as the query. Set on the window thread, read by jobs, so it has a lock.
class SearchText {
public:
    std::string get() const;
    void set(std::string_view text);

private:
    mutable std::mutex mutex_;
    std::string text_;
};
extern SearchText searchText;

// Set on the window thread just before a dialog that uses it opens; read there only.
extern std::shared_ptr<const GopherItem> currentItem;
extern WindowHandle currentMenuWindow;
