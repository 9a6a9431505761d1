#pragma once

// The columns of the two lists of the program: the item list of a menu window and the list
// of the bookmark dialogs. A list keeps its column descriptions with its records (see
// RecordListModel), so these sets are plain data, and setting one replaces whatever columns
// the list had.

#include "gopher/GopherItem.h"

#include <array>

class ItemListView;

struct ListColumn {
    // ServerData shows the record's host, with its port unless that is 70, so that servers
    // on one host can be told apart.
    enum Kind { IconData, TextData, ServerData };

    const char *title;
    Kind kind;
    GopherItem::Field field; // the record's text that a TextData column shows
    bool lineRight;          // a vertical line along the column's right edge
};

// Data and titles are left-aligned in every column, and every title has the header's line
// under it, so neither needs a field of its own.

inline constexpr std::array<ListColumn, 2> GopherColumnSet = {{
    {"Type", ListColumn::IconData, GopherItem::Type, true},
    {"Description", ListColumn::TextData, GopherItem::Display, false},
}};

inline constexpr std::array<ListColumn, 2> BookmarkColumnSet = {{
    {"Description", ListColumn::TextData, GopherItem::Display, true},
    {"Server", ListColumn::ServerData, GopherItem::Host, false},
}};

// Replace the list's columns with the menu columns or the bookmark columns. A list without
// records to describe cannot take columns: that is logged as "GopherColumns:Last Error=%lx"
// (or "BookmarkColumns:...") and the list stays without columns.
void GopherColumns(ItemListView &list);
void BookmarkColumns(ItemListView &list);
