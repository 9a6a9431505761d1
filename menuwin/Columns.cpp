#include "menuwin/Columns.h"

#include "menuwin/ItemListView.h"
#include "platform/ActivityLog.h"

#include <cerrno>
#include <span>

namespace {

// Removing the old columns first keeps a second call from doubling them.
void SetColumns(ItemListView &list, std::span<const ListColumn> set, const char *name) {
    RecordListModel *model = list.recordModel();
    if (!model) {
        // Columns are kept with the records; a list without records has nowhere to keep
        // them. The error is told the way the system tells its errors.
        LogMessage("%s:Last Error=%lx", name, static_cast<unsigned long>(EINVAL));
        return;
    }
    model->removeAllColumns();
    model->insertColumnSet(set);
    list.viewport()->update();
}

} // namespace

void GopherColumns(ItemListView &list) {
    SetColumns(list, GopherColumnSet, "GopherColumns");
}

void BookmarkColumns(ItemListView &list) {
    SetColumns(list, BookmarkColumnSet, "BookmarkColumns");
}
