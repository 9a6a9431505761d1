#pragma once

// The list of known Gopher servers, "tarvel.svr" in the current directory. Each line is a
// host name as the user typed it, the byte 0xFE and the server's number; the number names
// the server's cache directory, so everything fetched from server N lives below "N/".

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

constexpr const char *kServerFileName = "tarvel.svr";
constexpr char kServerSeparator = '\xFE';

// One line of the server file.
struct ServerEntry {
    std::string name; // bytes as stored, without separator and line end
    long number = -1; // meaningful only when numbered
    bool numbered = false;
};

// The number of the last line for exactly this host (case-sensitive), -1 when there is none
// or the file cannot be read.
long ServerDirectoryNumber(const std::string &host);

// Appends host with the number after the file's last one and creates its cache directory,
// unless a line already begins with host. A name that could not be stored as one line is
// left out. Nothing is reported either way.
void AddServerToList(const std::string &host);

// The number of host, listing it first, as AddServerToList does, when it is not listed yet:
// a server the user chose should open, not leave an empty work area. -1 only when it could
// not be listed.
long ListedServerNumber(const std::string &host);

// Every non-empty line of the server file in file order; empty when it cannot be read. A
// line without separator, or without a number after it, is an entry that is not numbered.
std::vector<ServerEntry> ReadServerFile();

// Replaces the server file with entries, one line each; an entry that is not numbered is
// written as its name alone. The new file is written in full beside the old one and then
// renamed over it, so on failure (false) the old file is still whole.
bool WriteServerFile(const std::vector<ServerEntry> &entries);

// The entries as the server file gets them when the list is saved: entries keep their
// numbers, and those without one take the numbers after the highest in turn. For a file the
// program wrote itself that is entry i numbered i.
std::vector<ServerEntry> NumberServerEntries(std::vector<ServerEntry> entries);

// What became of a RemoveServer.
struct RemoveOutcome {
    enum Status { Done, FileNotWritten, BookmarksNotWritten, RenumberingStopped };
    Status status = Done;
    // RenumberingStopped: the number whose directory could not be freed. Servers above it
    // keep their numbers and caches; the number itself is left unused.
    long stoppedAt = -1;
    // RenumberingStopped: false when the file could not be brought in line with that.
    bool fileWritten = true;
    // RenumberingStopped: false when the bookmark file could not be brought in line with it.
    bool bookmarksWritten = true;
    explicit operator bool() const { return status == Done; }
};

// Removes entries[index] from the list, from the server file and from the cache: the file
// is rewritten with every number above the removed one lowered by one, then the removed
// server's directory is deleted and the directories above it move down by one, lowest
// first, so that every server keeps its own cache. The cache paths of the bookmark file
// follow in the same step (see RenumberBookmarkPaths): its bookmarks keep opening the menus
// they were set on. FileNotWritten or BookmarksNotWritten, with nothing changed, when the
// server file or the bookmark file cannot be written. When a directory cannot be moved (or
// the removed one cannot be deleted), the moving stops there and both files are written
// again so that every server and every bookmark still names its own cache:
// RenumberingStopped.
RemoveOutcome RemoveServer(std::vector<ServerEntry> &entries, std::size_t index);

// How RemoveServer renames a directory; false when it could not be moved. Tests replace it
// to watch the order.
extern std::function<bool(const std::string &from, const std::string &to)> renameServerDirectory;
