/*
 * Fills a menu window's item list from its cache directory and fetches what is missing.
 * PopulateClientWindow claims the list, makes sure the menu file is on disk, counts its item
 * lines, allocates that many records and parses them in, creating a directory for each child menu.
 * RefreshClientWindow first empties the directory and the list, then fetches again and inserts
 * records one at a time. Both share the window's busy flag, which each claims at its start and
 * sets back to 0 at its end. FetchMenuFile reports progress to the status line and retitles the
 * main frame.
 */
#include "gopher/MenuCache.h"

#include "gopher/MenuLine.h"
#include "gopher/ServerName.h"
#include "menuwin/ItemList.h"
#include "menuwin/MenuJob.h"
#include "platform/Messages.h"
#include "shell/ActivityLog.h"
#include "shell/AppState.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Where a window's menu comes from: the item that opened it, or the server's root menu.
struct MenuSource {
    std::string host;
    std::string port;
    std::string selector;
    std::string name;
};

// With a parent item, the source is that item's own request; without one the window shows a
// server's root menu, with an empty selector and the host name split into host and port.
MenuSource sourceOf(const MenuWindowState &state) {
    if (const auto &item = state.parentItem)
        return {item->host(), item->port(), std::string(RequestSelector(*item)), item->display()};
    const ServerName server = SplitServerName(state.hostName);
    return {server.host, server.port, "", state.hostName};
}

void statusCount(const MenuWindowState &state, long count) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Loading data... %ld", count);
    ReportStatus(state, buffer);
}

// An existing directory stays as it is.
void makeChildDirectory(const MenuWindowState &state, long position) {
    ::mkdir((state.cachePath + std::to_string(position)).c_str(), 0777);
}

// Only these types open a child window, so only they get a k/ directory.
bool hasChildMenu(const GopherItem &item) {
    return item.typeChar() == '1' || item.typeChar() == '7';
}

// Reads the menu file's item lines in order; lines of three characters or fewer are no
// items and take no position.
template <class Visit>
void forEachItemLine(const std::string &path, Visit visit) {
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return;
    std::string line;
    while (ReadWholeLine(file, line)) {
        StripLineEnd(line);
        if (line.size() >= kShortestItemLine)
            visit(line);
    }
    std::fclose(file);
}

long countItemLines(const std::string &path) {
    long count = 0;
    forEachItemLine(path, [&](std::string &) { ++count; });
    return count;
}

// One job fills a list at a time: a job that finds the list taken leaves it alone.
bool claimList(MenuWindowState &state) {
    // The exchange sets 1 only when the value is 0, in one atomic step, so two jobs started
    // together cannot both pass; whoever claims must store 0 again when done.
    int expected = 0;
    return state.busy.compare_exchange_strong(expected, 1);
}

// The result list of an index search lies beside the search window's own directory.
std::string searchFileOf(const MenuWindowState &state) {
    // For example "3/12/" gives "3/12.sch": the trailing slash is dropped before the suffix is
    // added.
    std::string path = state.cachePath;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path + ".sch";
}

// Fetches what the window lists, as its kind of window asks; returns the file to list.
std::string fetchForWindow(const MenuWindowState &state) {
    const MenuSource source = sourceOf(state);
    if (state.searchWindow) {
        const std::string path = searchFileOf(state);
        // The search text follows the selector after a TAB. The fetch is forced, so each search
        // asks the server again instead of reusing old results.
        const std::string request = source.selector + "\t" + searchText.get();
        FetchMenuFile(true, state.client, path, source.port.c_str(), request, source.host.c_str(),
                      source.name.c_str());
        return path;
    }
    const std::string path = state.cachePath + kMenuFileName;
    FetchMenuFile(false, state.client, path, source.port.c_str(), source.selector,
                  source.host.c_str(), source.name.c_str());
    return path;
}

// Parses the file's item lines into the chain; returns how many records were filled. A
// search window lists only the text items among its results.
long parseInto(const MenuWindowState &state, const std::string &path, GopherItem *record) {
    long position = 0;
    long filled = 0;
    // The position counts every item line, skipped search lines included, so directory k always
    // belongs to line k of the file.
    forEachItemLine(path, [&](std::string &line) {
        statusCount(state, position + 1);
        if (!record)
            return;
        if (!state.searchWindow || line[0] == '0') {
            GopherItem *filledRecord = record;
            // The returned record is the next of the allocated batch; once it is null, lines are
            // still counted for the status but no longer parsed.
            record = ParseMenuLine(record, line);
            ++filled;
            if (!state.searchWindow && hasChildMenu(*filledRecord))
                makeChildDirectory(state, position);
        }
        ++position;
    });
    return filled;
}

} // namespace

void FetchMenuFile(bool force, const WindowHandle &window, const std::string &path,
                   const char *port, std::string_view selector, const char *host,
                   const char *name) {
    const auto say = [&](const char *format, const char *text) {
        char buffer[600];
        std::snprintf(buffer, sizeof buffer, format, text);
        SendMsg(window, UM_STATUS, TextParam(buffer), 0);
    };
    // Without force, a cached file is reused and no connection is made.
    if (force || ::access(path.c_str(), F_OK) != 0) {
        say("Connecting to %s...", host);
        const int slot = NetGetConnection();
        if (NetOpenConnection(slot, PortFromText(port), host) == 0) {
            say("Loading %s...", name);
            NetFetchText(window, slot, std::string(selector).c_str(), path.c_str());
        }
        // The slot is released whether or not the connection opened.
        NetReleaseConnection(slot);
    }
    char title[600];
    std::snprintf(title, sizeof title, "Tarvel for OS/2 - %s", host);
    SendMsg(mainFrame, WM_SETWINDOWTEXT, TextParam(title), 0);
    // An empty text clears the status line once loading is over.
    say("%s", "");
}

void PopulateClientWindow(std::shared_ptr<MenuWindowState> state) {
    if (!claimList(*state))
        return;
    const std::string path = fetchForWindow(*state);
    LogMessage("PopulateClientWindow:Loading File");
    ReportStatus(*state, "Parsing data...");

    // The file is read twice: this pass sizes the allocation, and parseInto fills it. Only the
    // records actually filled are inserted, which for a search window may be fewer.
    const long count = countItemLines(path);
    LogMessage("PopulateClientWindow:Allocating %ld records", count);
    // An empty or unreadable file allocates nothing; the list stays empty, but busy is still
    // released below.
    GopherItem *first =
        count > 0 ? AllocItemRecords(state->itemList, static_cast<int>(count)) : nullptr;
    if (first) {
        const long filled = parseInto(*state, path, first);
        InsertItemRecords(state->itemList, first, static_cast<int>(filled));
    }
    state->busy = 0;
    ReportStatus(*state, "Information Loaded OK");
    InvalidateItemRecords(state->itemList);
}

void RefreshClientWindow(std::shared_ptr<MenuWindowState> state) {
    if (!claimList(*state))
        return;
    const std::string path = state->cachePath + kMenuFileName;
    ReportStatus(*state, "Purging existing data...");
    // Purging first removes child directories and cached documents too, so everything below this
    // menu is fetched anew when opened.
    PurgeDirectory(state->cachePath);
    RemoveAllItemRecords(state->itemList);
    const MenuSource source = sourceOf(*state);
    FetchMenuFile(true, state->client, path, source.port.c_str(), source.selector,
                  source.host.c_str(), source.name.c_str());

    long position = 0;
    forEachItemLine(path, [&](std::string &line) {
        statusCount(*state, position + 1);
        // One record per line, inserted as soon as it is parsed, since no count is taken
        // beforehand.
        GopherItem *record = AllocItemRecords(state->itemList, 1);
        if (record) {
            ParseMenuLine(record, line);
            InsertItemRecords(state->itemList, record, 1);
            if (hasChildMenu(*record))
                makeChildDirectory(*state, position);
        }
        ++position;
    });
    ReportStatus(*state, "Information Loaded OK");
    state->busy = 0;
    InvalidateItemRecords(state->itemList);
}

void PurgeDirectory(const std::string &dir) {
    std::error_code ec;
    // If the directory cannot be opened, ec is set and the loop runs zero times.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // Names are joined by plain concatenation, so dir must end in "/".
        const std::string path = dir + name;
        // A name with a dot is treated as a file. Any other name is treated as a directory: it is
        // emptied recursively, then removed, and rc logs errno when rmdir fails.
        if (name.find('.') != std::string::npos) {
            LogMessage("Deleting file:%s", path.c_str());
            std::remove(path.c_str());
            continue;
        }
        PurgeDirectory(path + "/");
        const int rc = ::rmdir(path.c_str()) == 0 ? 0 : errno;
        LogMessage("Deleting directory:%s : rc=%d", path.c_str(), rc);
    }
}
