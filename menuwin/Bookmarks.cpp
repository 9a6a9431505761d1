#include "menuwin/Bookmarks.h"

#include "gopher/MenuLine.h"
#include "menuwin/BookmarkListModel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> readPieces() {
    std::vector<std::string> lines;
    FILE *file = std::fopen(kBookmarkFileName, "r");
    if (!file)
        return lines;
    std::string line;
    while (ReadLinePiece(file, line, kBookmarkLinePiece))
        lines.push_back(line);
    std::fclose(file);
    return lines;
}

// A new file beside the bookmark file, with the bookmark file's permissions; null and no
// file when none can be made.
FILE *createBeside(std::string &name) {
    name = std::string(kBookmarkFileName) + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return nullptr;
    struct stat old {};
    ::fchmod(fd, ::stat(kBookmarkFileName, &old) == 0 ? old.st_mode & 07777 : 0644);
    FILE *file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        std::remove(name.c_str());
    }
    return file;
}

} // namespace

void AppendBookmark(const MenuWindowState &state, const GopherItem &item) {
    FILE *file = std::fopen(kBookmarkFileName, "a");
    if (!file)
        return;
    const std::string line = FormatBookmarkLine(item, state.cachePath);
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

void LoadBookmarks(BookmarkListModel &list) {
    list.removeAllItemRecords();
    std::vector<std::string> lines = readPieces();
    const int count = static_cast<int>(lines.size());
    BookmarkItem *first = list.allocItemRecords(count);
    BookmarkItem *record = first;
    for (std::string &line : lines) {
        StripLineEnd(line);
        record = ParseBookmarkLine(record, line);
    }
    list.insertItemRecords(first, count);
    list.invalidateItemRecords();
}

bool RewriteBookmarksWithout(const BookmarkListModel &list, int skipped) {
    std::string name;
    FILE *file = createBeside(name);
    if (!file)
        return false;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (row == skipped)
            continue;
        const auto record = list.record(row);
        const std::string line = FormatBookmarkLine(*record, record->cacheDir());
        std::fwrite(line.data(), 1, line.size(), file);
    }
    const bool written =
        std::fflush(file) == 0 && std::ferror(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written || std::rename(name.c_str(), kBookmarkFileName) != 0) {
        std::remove(name.c_str());
        return false;
    }
    return true;
}
