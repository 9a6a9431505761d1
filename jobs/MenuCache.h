#pragma once

// The menu cache and the jobs that fill a menu window's list from it. Every menu is first
// stored in its window's cache directory ("tarvel.net", see CacheTree.h), then listed from
// that file, so a menu already cached is shown again without network traffic until it is
// refreshed.

#include "gopher/CacheTree.h"
#include "jobs/MenuWindowState.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How a menu fetch ended.
enum class MenuFetch {
    Answered,  // the file holds the server's reply, fetched now or cached before
    BrokenOff, // the reply stopped part-way (silence or a failed connection): the file holds
               // what came
    Failed,    // the host was not found, refused or never answered: the status line says so
    Closed,    // the window closed meanwhile; nothing this fetch stored is left behind
};

// What a menu fetch asks for: a selector, and for an index search the search text, sent
// after a TAB.
struct MenuQuery {
    std::string_view selector;
    std::optional<std::string> query;
};

// Makes sure `path` holds the reply to `request` from host:port, fetching only when
// `force` is set or the file is missing. Status texts go to `window`; `name` is what the
// status line calls the menu while it loads. The main window's title names the host only
// when the server answered. A request that holds a NUL, CR or LF is not sent: that fetch
// fails and the status line says why. `tls`: the server is reached over TLS only.
MenuFetch FetchMenuFile(bool force, const WindowHandle &window, const CloseFlag &closed,
                        const std::string &path, const char *port, const MenuQuery &request,
                        const char *host, const char *name, bool tls);

// Job bodies, started with StartMenuJob; each fills the window's list.
void PopulateClientWindow(std::shared_ptr<MenuWindowState> state);
void RefreshClientWindow(std::shared_ptr<MenuWindowState> state);
