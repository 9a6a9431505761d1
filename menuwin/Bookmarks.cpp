/*
 * Keeps the bookmark file kBookmarkFileName. AppendBookmark adds a line, and LoadBookmarks turns
 * the file's lines into list records. RewriteBookmarksWithout formats the list back, minus one
 * row, and hands the bytes to ReplaceBookmarkFile.
 */
#include "menuwin/Bookmarks.h"

#include "gopher/MenuLine.h"
#include "menuwin/BookmarkListModel.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> readPieces() {
    std::vector<std::string> lines;
    FILE *file = std::fopen(kBookmarkFileName, "r");
    // A file that cannot be opened gives no lines, so the list comes out empty.
    if (!file)
        return lines;
    std::string line;
    while (ReadLinePiece(file, line, kBookmarkLinePiece))
        lines.push_back(line);
    std::fclose(file);
    return lines;
}

} // namespace

void AppendBookmark(const MenuWindowState &state, const GopherItem &item) {
    FILE *file = std::fopen(kBookmarkFileName, "a");
    if (!file)
        return;
    // A window's own scratch directory goes with the window: such a bookmark names none.
    const std::string line =
        FormatBookmarkLine(item, IsCachePath(state.cachePath) ? state.cachePath : "");
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

void LoadBookmarks(BookmarkListModel &list) {
    list.removeAllItemRecords();
    std::vector<std::string> lines = readPieces();
    const int count = static_cast<int>(lines.size());
    // One record per line is allocated before parsing; each ParseBookmarkLine call is handed the
    // pointer the previous call returned.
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
    std::string bytes;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (row == skipped)
            continue;
        const auto record = list.record(row);
        // Every kept row is written with its own cache directory.
        bytes += FormatBookmarkLine(*record, record->cacheDir());
    }
    return ReplaceBookmarkFile(bytes);
}
