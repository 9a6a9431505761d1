#pragma once

// The list of the bookmark dialogs: bookmark records, shown by their display text and host.
// The dialogs fill it on the window thread from the bookmark file, with the same record
// operations as a menu window's list.

#include "menuwin/ItemListModel.h"

class BookmarkListModel : public RecordTableModel<BookmarkItem> {
public:
    // The columns of a new list: the bookmark columns.
    enum Column { DescriptionColumn, ServerColumn, ColumnCount };

    explicit BookmarkListModel(QObject *parent = nullptr);
};
