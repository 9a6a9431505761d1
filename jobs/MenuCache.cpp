#include "jobs/MenuCache.h"

#include "gopher/MenuLine.h"
#include "gopher/RequestText.h"
#include "gopher/ServerName.h"
#include "jobs/ItemList.h"
#include "jobs/MenuJob.h"
#include "jobs/SecureConnect.h"
#include "platform/ActivityLog.h"
#include "platform/AppState.h"
#include "platform/FileRemovedOnThrow.h"
#include "platform/Messages.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/SocketOps.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

// Where a window's menu comes from: the item that opened it or that its bookmark names, or
// the server's root menu.
struct MenuSource {
    std::string host;
    std::string port;
    std::string selector;
    std::string name;
    bool tls = false;
};

MenuSource sourceOf(const MenuWindowState &state) {
    if (const auto &item = state.parentItem ? state.parentItem : state.bookmarkItem)
        return {item->host(), item->port(), std::string(RequestSelector(*item)), item->display(),
                item->tls};
    const ServerName server = SplitServerName(state.hostName);
    return {server.host, server.port, "", state.hostName, server.tls};
}

// A search window sends the search text after the selector; a menu window sends none.
std::optional<std::string> queryOf(const MenuWindowState &state) {
    if (!state.searchWindow)
        return std::nullopt;
    return searchText.get();
}

void statusCount(const MenuWindowState &state, long count) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Loading data... %ld", count);
    ReportStatus(state, buffer);
}

// Reads the menu file's item lines in order, while `visit` returns true; lines of three
// characters or fewer are no items and take no position.
template <class Visit>
void forEachItemLine(const std::string &path, Visit visit) {
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return;
    std::string line;
    while (ReadMenuLine(file, line)) {
        StripLineEnd(line);
        if (line.size() >= kShortestItemLine && !visit(line))
            break;
    }
    std::fclose(file);
}

long countItemLines(const std::string &path) {
    long count = 0;
    forEachItemLine(path, [&](std::string &) {
        ++count;
        return true;
    });
    return count;
}

// One job fills a list at a time: a job that finds the list taken leaves it alone.
bool claimList(MenuWindowState &state) {
    int expected = 0;
    return state.busy.compare_exchange_strong(expected, 1);
}

// A claim on the list for the length of a job. The normal end frees the list in
// finishLoading; a job that ends on an exception frees it here, or the window would wait
// for good for a load that is over.
class ListClaim {
public:
    explicit ListClaim(MenuWindowState &state)
        : state_(state)
        , held_(claimList(state)) {}
    ~ListClaim() {
        if (held_ && std::uncaught_exceptions() > exceptions_)
            state_.busy = 0;
    }
    ListClaim(const ListClaim &) = delete;
    ListClaim &operator=(const ListClaim &) = delete;
    bool held() const { return held_; }

private:
    MenuWindowState &state_;
    bool held_;
    int exceptions_ = std::uncaught_exceptions();
};

struct FetchedMenu {
    MenuFetch outcome;
    std::string path;
};

// Fetches what the window lists, as its kind of window asks; returns the file to list.
FetchedMenu fetchForWindow(const MenuWindowState &state, const MenuSource &source) {
    const std::optional<std::string> query = queryOf(state);
    const std::string path =
        query ? SearchFilePath(state.cachePath) : MenuFilePath(state.cachePath);
    return {FetchMenuFile(query.has_value(), state.client, state.closed, path, source.port.c_str(),
                          {source.selector, query}, source.host.c_str(), source.name.c_str(),
                          source.tls),
            path};
}

bool hasReply(MenuFetch outcome) {
    return outcome == MenuFetch::Answered || outcome == MenuFetch::BrokenOff;
}

// A menu that broke off is listed as far as it came, but not kept: from the cache it would
// be listed again as if whole, and the next opening fetches it anew instead.
void forgetIfCut(MenuFetch outcome, const std::string &path) {
    if (outcome == MenuFetch::BrokenOff)
        std::remove(path.c_str());
}

// An item that a menu fetched over TLS lists on that menu's own server is fetched over TLS
// too; one on any other server is as plain as the menu names it.
bool listedOverTls(const MenuSource &source, const GopherItem &item) {
    const std::string_view host = item.view(GopherItem::Host);
    const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    return source.tls &&
           std::equal(host.begin(), host.end(), source.host.begin(), source.host.end(),
                      sameLetter) &&
           PortFromText(item.port()) == PortFromText(source.port.c_str());
}

// A search window lists the text items among its results and the server's info lines
// around them, which often say what was searched or that nothing matched.
bool listedInWindow(const MenuWindowState &state, char type) {
    return !state.searchWindow || type == '0' || type == 'i';
}

struct Listed {
    long filled = 0;     // records parsed
    long selectable = 0; // of them, items that lead somewhere (not info lines)
};

// Parses the file's item lines into the chain. Stops when the window closes. The items'
// child windows get their directories only when something is stored there.
Listed parseInto(const MenuWindowState &state, const MenuSource &source, const std::string &path,
                 GopherItem *record) {
    long position = 0;
    Listed listed;
    forEachItemLine(path, [&](std::string &line) {
        if (state.closed.isSet())
            return false;
        statusCount(state, position + 1);
        if (listedInWindow(state, line[0])) {
            GopherItem *item = record;
            record = ParseMenuLine(record, line);
            item->tls = listedOverTls(source, *item);
            ++listed.filled;
            if (line[0] != 'i')
                ++listed.selectable;
        }
        ++position;
        return record != nullptr;
    });
    return listed;
}

// Lists the menu file in the window: counts its item lines, parses them into a batch that
// the job owns, and hands the batch to the list in one insertion. Returns how many of the
// listed rows are items that can be chosen.
long listMenuFile(const MenuWindowState &state, const MenuSource &source, const std::string &path,
                  bool logCount) {
    const long count = countItemLines(path);
    if (logCount)
        LogMessage("PopulateClientWindow:Allocating %ld records", count);
    const ItemBatch batch = MakeItemBatch(count);
    if (!batch.records)
        return 0;
    const Listed listed = parseInto(state, source, path, batch.records.get());
    if (!state.closed.isSet())
        InsertItemBatch(state.itemList, batch, static_cast<int>(listed.filled));
    return listed.selectable;
}

// The end of a loading job: the list is free again, and an open window shows the result.
// After a failed fetch the status line keeps the failure's text; a search that found no item
// says so, rather than looking like a result that is still to come.
void finishLoading(MenuWindowState &state, MenuFetch outcome, const MenuSource &source,
                   long selectable) {
    state.busy = 0;
    if (state.closed.isSet())
        return;
    if (outcome == MenuFetch::Answered)
        ReportStatus(state, state.searchWindow && selectable == 0 ? "No items found"
                                                                  : "Information Loaded OK");
    else if (outcome == MenuFetch::BrokenOff)
        ReportStatus(
            state, ServerStatusText("Reply from %s broken off", source.host, source.port).c_str());
    InvalidateItemRecords(state.itemList);
}

struct MenuRequest {
    const std::string &path;
    const char *port;
    const std::string &line; // what is sent, CR LF not included
    const char *host;
    const char *name;
    bool tls;
};

// What one attempt on a claimed slot came to; `failure` is the status text of a fetch the
// server did not answer.
struct Attempt {
    MenuFetch outcome = MenuFetch::Answered;
    std::string failure;
    bool stored = false; // the file may have been written
};

Attempt fetchInto(int slot, const MenuRequest &r, const WindowHandle &window,
                  const CloseFlag &closed) {
    Attempt a;
    if (OpenServerConnection(slot, r.host, r.port, r.tls, window, closed, a.failure) != 0 ||
        closed.isSet())
        return a;
    // A window's directory is made by the first file stored in it, not when its parent
    // listed it: most of a large menu's submenus are never opened.
    EnsureCacheDirectoryOf(r.path);
    char text[600];
    std::snprintf(text, sizeof text, "Loading %s...", r.name);
    SendMsg(window, UM_STATUS, text);
    a.stored = true;
    // A job that ends on an exception leaves no part of the menu to pass for the whole.
    const FileRemovedOnThrow removed(r.path);
    const int fetched = NetFetchText(window, slot, r.line.c_str(), r.path.c_str());
    if (fetched == kNoReply)
        a.failure = ServerStatusText("No reply from %s", r.host, r.port);
    else if (fetched == kReplyCut)
        a.outcome = MenuFetch::BrokenOff;
    return a;
}

} // namespace

MenuFetch FetchMenuFile(bool force, const WindowHandle &window, const CloseFlag &closed,
                        const std::string &path, const char *port, const MenuQuery &request,
                        const char *host, const char *name, bool tls) {
    const auto say = [&](const char *format, const char *text) {
        char buffer[600];
        std::snprintf(buffer, sizeof buffer, format, text);
        SendMsg(window, UM_STATUS, buffer);
    };
    if (closed.isSet())
        return MenuFetch::Closed;
    const std::string server = ServerLabel(host, port);
    Attempt attempt;
    if (force || ::access(path.c_str(), F_OK) != 0) {
        const std::string refusal =
            RequestRefusal(request.selector, request.query.value_or(""), name);
        if (!refusal.empty()) {
            say("%s", refusal.c_str());
            return MenuFetch::Failed;
        }
        const std::string line = request.query
                                     ? std::string(request.selector) + "\t" + *request.query
                                     : std::string(request.selector);
        say("Connecting to %s...", server.c_str());
        // A job that ends on an exception does not keep its slot.
        if (HeldSlot slot(NetGetConnection(&closed)); slot.index() >= 0) {
            if (!closed.isSet())
                attempt =
                    fetchInto(slot.index(), {path, port, line, host, name, tls}, window, closed);
        }
        if (closed.isSet()) {
            // The close may already have purged the directory; what this fetch stored
            // must not be left there.
            if (attempt.stored)
                std::remove(path.c_str());
            return MenuFetch::Closed;
        }
        if (!attempt.failure.empty()) {
            say("%s", attempt.failure.c_str());
            return MenuFetch::Failed;
        }
    }
    char title[600];
    std::snprintf(title, sizeof title, "Tarvel for OS/2 - %s", server.c_str());
    SendMsg(mainFrame, WM_SETWINDOWTEXT, title);
    say("%s", "");
    return attempt.outcome;
}

void PopulateClientWindow(std::shared_ptr<MenuWindowState> state) {
    if (state->closed.isSet())
        return;
    const ListClaim claim(*state);
    if (!claim.held())
        return;
    const MenuSource source = sourceOf(*state);
    const FetchedMenu fetched = fetchForWindow(*state, source);
    long selectable = 0;
    if (hasReply(fetched.outcome)) {
        LogMessage("PopulateClientWindow:Loading File");
        ReportStatus(*state, "Parsing data...");
        selectable = listMenuFile(*state, source, fetched.path, true);
    }
    forgetIfCut(fetched.outcome, fetched.path);
    finishLoading(*state, fetched.outcome, source, selectable);
}

// Fills the list the way the first load does, in one batch and one insertion: inserting
// each record as it is parsed costs a round trip to the window thread per item.
void RefreshClientWindow(std::shared_ptr<MenuWindowState> state) {
    if (state->closed.isSet())
        return;
    const ListClaim claim(*state);
    if (!claim.held())
        return;
    const std::string path = MenuFilePath(state->cachePath);
    ReportStatus(*state, "Purging existing data...");
    PurgeDirectory(state->cachePath);
    RemoveAllItemRecords(state->itemList);
    const MenuSource source = sourceOf(*state);
    const MenuFetch outcome = FetchMenuFile(true, state->client, state->closed, path,
                                            source.port.c_str(), {source.selector, std::nullopt},
                                            source.host.c_str(), source.name.c_str(), source.tls);
    long selectable = 0;
    if (hasReply(outcome))
        selectable = listMenuFile(*state, source, path, false);
    forgetIfCut(outcome, path);
    finishLoading(*state, outcome, source, selectable);
}
