#include "gopher/ServerList.h"

#include "gopher/BookmarkFile.h"
#include "gopher/CacheTree.h"
#include "gopher/MenuLine.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

std::function<bool(const std::string &from, const std::string &to)> renameServerDirectory =
    [](const std::string &from, const std::string &to) {
        std::error_code ec;
        // A server that never had a cache has nothing to move, as long as its new place is
        // free: it must not take over a directory that another server left behind.
        if (!std::filesystem::exists(from, ec))
            return !std::filesystem::exists(to, ec);
        std::filesystem::rename(from, to, ec);
        return !ec;
    };

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

File openFile(const char *name, const char *mode) {
    return File(std::fopen(name, mode), &std::fclose);
}

// The number after the separator: an optional minus sign and decimal digits, read up to the
// first other character. Anything else, or a number past 32 bits, gives no number, so a
// damaged line can never claim (and at Remove delete) another server's directory.
bool parseNumber(const std::string &text, long &number) {
    std::int32_t value = 0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc())
        return false;
    number = value;
    return true;
}

ServerEntry parseLine(std::string line) {
    StripLineEnd(line);
    ServerEntry entry;
    const std::size_t separator = line.find(kServerSeparator);
    entry.name = line.substr(0, separator);
    if (separator != std::string::npos)
        entry.numbered = parseNumber(line.substr(separator + 1), entry.number);
    return entry;
}

// Calls visit with every line of the server file, line end included; false when the file
// cannot be read.
template <typename Visit>
bool forEachLine(FILE *file, Visit visit) {
    if (!file)
        return false;
    std::string line;
    while (ReadWholeLine(file, line)) {
        visit(line);
        std::this_thread::yield();
    }
    return true;
}

// What would break the file's one-line-per-server form or its lookup.
bool storableName(const std::string &name) {
    return !name.empty() &&
           name.find_first_of(std::string("\n\r\0", 3) + kServerSeparator) == std::string::npos;
}

bool writeEntries(FILE *file, const std::vector<ServerEntry> &entries) {
    for (const ServerEntry &entry : entries) {
        std::fwrite(entry.name.data(), 1, entry.name.size(), file);
        if (entry.numbered)
            std::fprintf(file, "%c%ld", kServerSeparator, entry.number);
        std::fputc('\n', file);
    }
    return !std::ferror(file) && std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
}

// The bookmark file's cache paths through a removal: renumbered from the file as it was
// before, so that a second renumbering (after a stopped move) starts from the same paths.
class BookmarkPaths {
public:
    // Makes the paths follow the directories after `removed` went and those above it up to
    // `movedUpTo` moved down; false when the file cannot be read or written.
    bool follow(long removed, long movedUpTo) {
        if (!read_ && !(read_ = ReadBookmarkFile(original_)))
            return false;
        const std::string renumbered = RenumberBookmarkPaths(original_, removed, movedUpTo);
        if (renumbered == current())
            return true;
        if (!ReplaceBookmarkFile(renumbered))
            return false;
        written_ = renumbered;
        return true;
    }
    // Puts the file back as it was before the removal.
    void restore() {
        if (written_)
            ReplaceBookmarkFile(original_);
    }

private:
    const std::string &current() const { return written_ ? *written_ : original_; }

    bool read_ = false;
    std::string original_;
    std::optional<std::string> written_; // what the file holds since this changed it
};

long highestNumber(const std::vector<ServerEntry> &entries) {
    long highest = -1;
    for (const ServerEntry &entry : entries)
        if (entry.numbered)
            highest = std::max(highest, entry.number);
    return highest;
}

} // namespace

long ServerDirectoryNumber(const std::string &host) {
    long number = -1;
    forEachLine(openFile(kServerFileName, "rb").get(), [&](const std::string &line) {
        const ServerEntry entry = parseLine(line);
        if (entry.numbered && entry.name == host)
            number = entry.number;
    });
    return number;
}

void AddServerToList(const std::string &host) {
    // The host comes from a menu line, that is from a server: it must not smuggle a line
    // end or a separator into the file.
    if (!storableName(host))
        return;
    File file = openFile(kServerFileName, "a+b");
    if (!file)
        return;
    std::rewind(file.get());
    bool present = false;
    bool endsWithLineEnd = true;
    long last = -1;
    forEachLine(file.get(), [&](const std::string &line) {
        endsWithLineEnd = line.ends_with('\n');
        const ServerEntry entry = parseLine(line);
        // Whole names: with ports in names, "localhost" is not "localhost:7081".
        present = present || entry.name == host;
        if (entry.numbered)
            last = entry.number;
    });
    if (present)
        return;
    const long number = last + 1;
    // A hand-edited file may lack its last line end; the new line must not join that one.
    if (!endsWithLineEnd)
        std::fputc('\n', file.get());
    std::fprintf(file.get(), "%s%c%ld\n", host.c_str(), kServerSeparator, number);
    file.reset();
    std::error_code ec;
    std::filesystem::create_directory(std::to_string(number), ec);
}

long ListedServerNumber(const std::string &host) {
    const long number = ServerDirectoryNumber(host);
    if (number >= 0 || host.empty())
        return number;
    AddServerToList(host);
    return ServerDirectoryNumber(host);
}

std::vector<ServerEntry> ReadServerFile() {
    std::vector<ServerEntry> entries;
    forEachLine(openFile(kServerFileName, "rb").get(), [&](const std::string &line) {
        ServerEntry entry = parseLine(line);
        if (!entry.name.empty() || entry.numbered)
            entries.push_back(std::move(entry));
    });
    return entries;
}

bool WriteServerFile(const std::vector<ServerEntry> &entries) {
    const std::string temporary = std::string(kServerFileName) + ".new";
    File file = openFile(temporary.c_str(), "wb");
    bool written = file && writeEntries(file.get(), entries);
    if (file)
        written = std::fclose(file.release()) == 0 && written;
    std::error_code ec;
    if (written)
        std::filesystem::rename(temporary, kServerFileName, ec);
    if (!written || ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::vector<ServerEntry> NumberServerEntries(std::vector<ServerEntry> entries) {
    long next = std::max(highestNumber(entries) + 1, 0L);
    for (ServerEntry &entry : entries)
        if (!entry.numbered) {
            entry.number = next++;
            entry.numbered = true;
        }
    return entries;
}

RemoveOutcome RemoveServer(std::vector<ServerEntry> &entries, std::size_t index) {
    if (index >= entries.size())
        return {RemoveOutcome::FileNotWritten};
    const ServerEntry removed = entries[index];
    const bool ownsDirectory = removed.numbered && removed.number >= 0;
    const long highest = highestNumber(entries);

    std::vector<ServerEntry> kept = entries; // the other servers with the numbers they had
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(index));
    std::vector<ServerEntry> rest = kept;
    if (ownsDirectory)
        for (ServerEntry &entry : rest)
            if (entry.numbered && entry.number > removed.number)
                --entry.number;
    // Both files first: when one cannot be written, the cache stays as the old files have it.
    BookmarkPaths bookmarks;
    if (ownsDirectory && !bookmarks.follow(removed.number, highest))
        return {RemoveOutcome::BookmarksNotWritten};
    if (!WriteServerFile(rest)) {
        bookmarks.restore();
        return {RemoveOutcome::FileNotWritten};
    }
    entries = std::move(rest);
    if (!ownsDirectory)
        return {};

    const long n = removed.number;
    PurgeDirectory(ServerCachePath(n));
    std::error_code ec;
    std::filesystem::remove(std::to_string(n), ec);
    // Lowest first: each directory moves into the place its predecessor has just left. A
    // place that is not free stops the move there, or the next server would take over what
    // is left in it.
    long stop = std::filesystem::exists(std::to_string(n), ec) ? n : -1;
    for (long j = n; stop < 0 && j < highest; ++j) {
        if (!renameServerDirectory(std::to_string(j + 1), std::to_string(j)))
            stop = j;
        std::this_thread::yield();
    }
    if (stop < 0)
        return {};

    // The servers whose directories did not move keep their numbers, so each still finds
    // its own cache; the number where the move stopped is left unused.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (kept[i].numbered && kept[i].number > stop)
            entries[i].number = kept[i].number;
    const bool fileWritten = WriteServerFile(entries);
    const bool bookmarksWritten = bookmarks.follow(n, stop);
    return {RemoveOutcome::RenumberingStopped, stop, fileWritten, bookmarksWritten};
}
