#pragma once

// The bookmark file "tarvel.bmk" as bytes, and the cache directories its bookmarks name. No
// windows here: the server list renumbers the bookmarks' paths when it renumbers the cache
// directories they point into, and a menu window checks a path before it opens a bookmark.

#include "gopher/GopherItem.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

constexpr const char *kBookmarkFileName = "tarvel.bmk";

// Lines are read in pieces of at most this many characters, each piece a bookmark.
constexpr std::size_t kBookmarkLinePiece = 4095;

// The whole file into `bytes`, empty for a missing file; false when a file is there but
// cannot be read.
bool ReadBookmarkFile(std::string &bytes);

// Replaces the file with `bytes`: they are written in full beside it, with its permissions,
// and then take its place, so the file is never left half written. False, with the old file
// as it was, when that cannot be done.
bool ReplaceBookmarkFile(std::string_view bytes);

// `bytes` with each bookmark's cache path following the server directories after server
// `removed` was removed and the directories above it, up to `movedUpTo`, each took the next
// lower number: a path into the removed server's directory becomes empty (the bookmark keeps
// its item and is fetched again when opened), a path into a moved directory names its new
// number. Every other byte stays as it was. A piece of a line longer than kBookmarkLinePiece
// that does not end the line stays too: changing it would move the pieces after it.
std::string RenumberBookmarkPaths(std::string_view bytes, long removed, long movedUpTo);

// A cache path as the program makes them: decimal numbers, each followed by "/".
bool IsCachePath(std::string_view path);

// Whether the bookmark's cache directory holds, or may receive, the bookmark's own menu. The
// menu one level up decides where it is cached: it must list the bookmark's item (type,
// selector, host and port) at the directory's position. Where that menu is not cached, the
// directory must lie in the tree of the bookmark's own server, number `serverNumber` (-1 for a
// server not in the list). A server's own directory holds its root menu and belongs only to a
// bookmark of that root menu.
bool BookmarkPathBelongs(const BookmarkItem &bookmark, long serverNumber);

// A new, empty cache directory of its own for a bookmark window whose bookmark names no
// directory it may use ("bookmark-" and six letters or digits, with "/" after it); empty when
// none can be made. It belongs to no server, so nothing there can mix with a server's cache.
std::string MakeBookmarkScratchDirectory();

// Removes a directory that MakeBookmarkScratchDirectory made, with all it holds.
void RemoveBookmarkScratchDirectory(const std::string &dir);

// Such a directory, shared by the bookmark window and the windows opened below it: it is
// removed when the last of them lets it go, so a window below never loses its cache to the
// closing of the one above, and the tree does not outlive them all.
class ScratchDirectory {
public:
    explicit ScratchDirectory(std::string path)
        : path_(std::move(path)) {}
    ~ScratchDirectory() { RemoveBookmarkScratchDirectory(path_); }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};
