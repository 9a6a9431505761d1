#include "menuwin/Bookmarks.h"

#include "gopher/MenuLine.h"

#include <cstdio>
#include <string>

void AppendBookmark(const MenuWindowState &state, const GopherItem &item) {
    FILE *file = std::fopen(kBookmarkFileName, "a");
    if (!file)
        return;
    const std::string line = FormatBookmarkLine(item, state.cachePath);
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}
