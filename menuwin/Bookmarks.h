#pragma once

// Bookmarks: each remembers a menu window by the item it shows and its cache directory, one
// line per bookmark in "tarvel.bmk" in the current directory, in the order they were set.

#include "gopher/GopherItem.h"
#include "menuwin/MenuWindowState.h"

constexpr const char *kBookmarkFileName = "tarvel.bmk";

// Appends the bookmark of the window whose state is `state`: `item` is the item the window
// shows (its parent item), written as a menu line with the window's cache path after it.
// A file that cannot be opened is left as it is; nothing is reported.
void AppendBookmark(const MenuWindowState &state, const GopherItem &item);
