#pragma once

// Bookmarks: each remembers a menu window by the item it shows and its cache directory, one
// line per bookmark in "tarvel.bmk" in the current directory, in the order they were set.

#include "gopher/BookmarkFile.h"
#include "gopher/GopherItem.h"
#include "jobs/MenuWindowState.h"

class BookmarkListModel;

// Appends the bookmark of the window whose state is `state`: `item` is the item the window
// shows (its parent item), written as a menu line with the window's cache path after it.
// A file that cannot be opened is left as it is; nothing is reported.
void AppendBookmark(const MenuWindowState &state, const GopherItem &item);

// Replaces the list's records with one per line of the bookmark file, in file order; an
// empty line is a bookmark with empty fields. A missing file gives an empty list.
void LoadBookmarks(BookmarkListModel &list);

// Writes the bookmark file anew from the list, without the record in row `skipped`. The
// new file is written beside the old one and then takes its place, so the file is never
// left half written: false, with the old file as it was, when that cannot be done.
bool RewriteBookmarksWithout(const BookmarkListModel &list, int skipped);
