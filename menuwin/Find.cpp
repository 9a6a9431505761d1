#include "menuwin/Find.h"

#include "jobs/MenuWindowState.h"
#include "menuwin/ItemListView.h"
#include "menuwin/SearchDialog.h"
#include "platform/UiSeams.h"

namespace {

// `searchText` holds what the dialog took, UTF-8; it is compared with the texts as shown.
QString SearchedText() {
    return DecodeDisplayText(searchText.get());
}

} // namespace

void ShowFoundRecord(ItemListView &list, const GopherItem *record) {
    // Selected first: the cursor moving to a record makes the view bring it into sight
    // itself, and the scroll below must start from wherever that left it.
    list.selectRecord(record);
    const QRect text = list.recordRect(record);
    if (!text.isValid())
        return;
    list.scrollVertically(text.top() - list.viewRect().top() - kFoundRecordMargin);
}

bool FindInList(ItemListView &list, const QString &text, const GopherItem *after) {
    const auto found = list.findText(text, after);
    if (!found) {
        Beep(100, 100);
        return false;
    }
    ShowFoundRecord(list, found.get());
    return true;
}

void SetSearchAndFind(ItemListView &list, QWidget *owner) {
    ShowSearchDialog(owner);
    // The result does not matter: Cancel has emptied the text, and an empty text is no
    // search, so only a text the user confirmed is looked for.
    if (!searchText.get().empty())
        FindInList(list, SearchedText());
}

void FindNext(ItemListView &list) {
    const auto selected = list.firstSelectedRecord();
    // An empty text would match the very next record, and each Find Next would step one
    // record down for no reason the user can see.
    if (!selected || searchText.get().empty()) {
        Beep(100, 100);
        return;
    }
    FindInList(list, SearchedText(), selected.get());
}
