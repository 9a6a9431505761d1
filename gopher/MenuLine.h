#pragma once

// Menu lines as the program reads them from its cache files, and their parsing into item
// records. Menu line fields are separated by TABs: type and display string, selector,
// host, port, and the optional Gopher+ marker; a bookmark line adds the cache directory.

#include "gopher/GopherItem.h"

#include <cstdio>
#include <string>

// Cuts a line at its first LF, then what is left at its first CR.
void StripLineEnd(char *line);
void StripLineEnd(std::string &line);

// A line this short after StripLineEnd is no item.
constexpr std::size_t kShortestItemLine = 4;

// Reads one whole line, line end included, however long: a long line must stay one item
// and keep every later line at its position. False at the end of the file.
bool ReadWholeLine(FILE *file, std::string &line);

// Most of a menu line that is kept. A server could otherwise make us hold a line of many
// megabytes; no field of an item is anywhere near this long.
constexpr std::size_t kLongestMenuLine = 64 * 1024;

// Reads one menu line like ReadWholeLine, keeping at most its first kLongestMenuLine
// characters; the rest of a longer line is skipped, so the next line is still the next item.
bool ReadMenuLine(FILE *file, std::string &line);

// Reads a line in pieces of at most `piece` characters, each taken as a line of its own
// (the bookmark file's way).
bool ReadLinePiece(FILE *file, std::string &line, std::size_t piece);

// Fills `record` from a line whose line end is gone; the line is changed (a blank goes into
// every empty field). Returns the next record of the record's batch.
GopherItem *ParseMenuLine(GopherItem *record, std::string &line);
BookmarkItem *ParseBookmarkLine(BookmarkItem *record, std::string &line);

// The seventh field of a bookmark whose menu is fetched over TLS. Older lines have six
// fields and are plain.
constexpr std::string_view kBookmarkTlsMark = "tls";

// The bookmark file's line for an item and the cache directory of its window: the item's
// fields as a menu line, the directory as a sixth field, kBookmarkTlsMark as a seventh for a
// TLS item, and a line feed.
std::string FormatBookmarkLine(const GopherItem &item, std::string_view cacheDir);
