#include "gopher/BookmarkFile.h"

#include "gopher/CacheTree.h"
#include "gopher/MenuLine.h"
#include "platform/WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

// The cache path of a bookmark line is its sixth field.
constexpr int kCachePathField = 5;

// Where the text of a piece ends for the parser: at its first LF, then at its first CR.
std::size_t contentEnd(std::string_view piece) {
    return std::min(piece.find('\n'), std::min(piece.find('\r'), piece.size()));
}

// The number a cache path begins with, as the directory is named ("3" and not "03"); -1
// when it begins with no such number.
long leadingNumber(std::string_view path, std::size_t &digits) {
    long number = -1;
    const auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), number);
    digits = static_cast<std::size_t>(end - path.data());
    const bool named = error == std::errc() && digits < path.size() && path[digits] == '/' &&
                       std::to_string(number) == path.substr(0, digits);
    return named ? number : -1;
}

// The piece with its cache path renumbered; the piece itself when it has none to change.
std::string renumberedPiece(std::string_view piece, long removed, long movedUpTo) {
    const std::string_view content = piece.substr(0, contentEnd(piece));
    std::size_t start = 0;
    for (int tab = 0; tab < kCachePathField; ++tab) {
        start = content.find('\t', start);
        if (start == std::string_view::npos)
            return std::string(piece);
        ++start;
    }
    const std::size_t end = std::min(content.find('\t', start), content.size());
    std::size_t digits = 0;
    const long number = leadingNumber(content.substr(start, end - start), digits);
    if (number < 0 || number < removed || number > movedUpTo)
        return std::string(piece);
    std::string changed(piece.substr(0, start));
    if (number == removed)
        changed.append(piece.substr(end)); // its directory is gone: no path at all
    else
        changed.append(std::to_string(number - 1)).append(piece.substr(start + digits));
    return changed;
}

// The numbers of a cache path, in order.
std::vector<long> numbersOf(std::string_view path) {
    std::vector<long> numbers;
    while (!path.empty()) {
        std::size_t digits = 0;
        const long number = leadingNumber(path, digits);
        if (number < 0)
            return {};
        numbers.push_back(number);
        path.remove_prefix(digits + 1);
    }
    return numbers;
}

// The item at `position` of the menu cached in `dir`; false when that menu is not cached.
bool cachedItem(const std::string &dir, long position, bool &found, GopherItem &item) {
    const File file(std::fopen(MenuFilePath(dir).c_str(), "r"), &std::fclose);
    if (!file)
        return false;
    found = false;
    std::string line;
    long at = 0;
    while (!found && ReadMenuLine(file.get(), line)) {
        StripLineEnd(line);
        if (line.size() < kShortestItemLine)
            continue;
        if (at++ == position) {
            ParseMenuLine(&item, line);
            found = true;
        }
    }
    return true;
}

bool sameItem(const GopherItem &a, const GopherItem &b) {
    for (const auto f :
         {GopherItem::Type, GopherItem::Selector, GopherItem::Host, GopherItem::Port})
        if (a.view(f) != b.view(f))
            return false;
    return true;
}

} // namespace

bool ReadBookmarkFile(std::string &bytes) {
    bytes.clear();
    const File file(std::fopen(kBookmarkFileName, "rb"), &std::fclose);
    if (!file)
        return errno == ENOENT;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    return std::ferror(file.get()) == 0;
}

bool ReplaceBookmarkFile(std::string_view bytes) {
    return ReplaceFileWhole(kBookmarkFileName, bytes, 0644);
}

// Piece by piece, as the bookmark dialogs read the file, so that each bookmark they list is
// the one renumbered.
std::string RenumberBookmarkPaths(std::string_view bytes, long removed, long movedUpTo) {
    std::string result;
    result.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t lineEnd = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
        const std::string_view piece = bytes.substr(at, std::min(lineEnd - at, kBookmarkLinePiece));
        at += piece.size();
        const bool endsLine = piece.back() == '\n' || at == bytes.size();
        result.append(endsLine ? renumberedPiece(piece, removed, movedUpTo) : std::string(piece));
    }
    return result;
}

bool IsCachePath(std::string_view path) {
    if (path.empty())
        return false;
    bool digits = false;
    for (const char c : path) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '/' && digits) {
            digits = false;
        } else {
            return false;
        }
    }
    return path.back() == '/';
}

bool BookmarkPathBelongs(const BookmarkItem &bookmark, long serverNumber) {
    const std::string_view path = bookmark.view(GopherItem::CacheDir);
    const std::vector<long> numbers = IsCachePath(path) ? numbersOf(path) : std::vector<long>{};
    if (numbers.empty())
        return false;
    if (numbers.size() == 1)
        return numbers[0] == serverNumber && RequestSelector(bookmark).empty();
    const std::string_view last = path.substr(0, path.size() - 1);
    const std::string parent(path.substr(0, last.rfind('/') + 1));
    bool found = false;
    GopherItem listed;
    if (cachedItem(parent, numbers.back(), found, listed))
        return found && sameItem(listed, bookmark);
    return numbers[0] == serverNumber;
}

std::string MakeBookmarkScratchDirectory() {
    std::string name = "bookmark-XXXXXX";
    if (!::mkdtemp(name.data()))
        return {};
    return name + "/";
}

void RemoveBookmarkScratchDirectory(const std::string &dir) {
    if (dir.empty())
        return;
    PurgeDirectory(dir);
    ::rmdir(dir.c_str());
}
