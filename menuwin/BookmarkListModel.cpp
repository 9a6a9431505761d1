/*
 * Builds the bookmark list model with the bookmark column set from the start.
 */
#include "menuwin/BookmarkListModel.h"

BookmarkListModel::BookmarkListModel(QObject *parent)
    : RecordTableModel<BookmarkItem>(parent) {
    insertColumnSet(BookmarkColumnSet);
}
