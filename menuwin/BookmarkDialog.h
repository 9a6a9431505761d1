#pragma once

// The Goto Bookmark and Delete Bookmark dialogs: one dialog, two kinds, each listing the
// bookmarks of "tarvel.bmk" afresh when it opens. Goto sends the chosen bookmark to the menu
// window in `currentMenuWindow`, which opens it from its cache; Delete takes the chosen one
// out of the file and stays open.

#include "platform/Messaging.h"

#include <QDialog>

class BookmarkListModel;
class ItemListView;
class QLabel;
class QPushButton;

class BookmarkDialog : public QDialog, public MessageTarget {
public:
    enum Kind { Goto = 1005, Delete = 1006 };
    enum Button { OkButton = 1, DoneButton = 2, DeleteButton = 203 };
    BookmarkDialog(QWidget *owner, Kind kind);
    ~BookmarkDialog() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;

    // The controls, for the program's own tests.
    ItemListView *list() const { return list_; }
    BookmarkListModel *bookmarks() const { return bookmarks_; }
    QLabel *label() const { return label_; }
    // "~OK" in Goto Bookmark, "~Delete" in Delete Bookmark.
    QPushButton *actionButton() const { return action_; }
    // "~Cancel" or "Do~ne".
    QPushButton *doneButton() const { return done_; }

    // Cancel, Done, Escape and closing the window: the list is let go, result 0.
    void reject() override;

private:
    void reload();
    void gotoSelected();
    void deleteSelected();

    Kind kind_;
    ItemListView *list_ = nullptr;
    BookmarkListModel *bookmarks_ = nullptr;
    QLabel *label_ = nullptr;
    QPushButton *action_ = nullptr;
    QPushButton *done_ = nullptr;
};

// Shows the dialog modally, owned by `owner`: 1 after Goto's OK, 0 otherwise.
int ShowBookmarkDialog(QWidget *owner, BookmarkDialog::Kind kind);
