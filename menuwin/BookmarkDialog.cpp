/*
 * One dialog serves both Goto Bookmark and Delete Bookmark, taking its title, label and button
 * texts from kKinds by kind. The constructor lays out a label, a list over a BookmarkListModel and
 * two buttons, connects the action button to gotoSelected or deleteSelected, and fills the list
 * through reload. Delete keeps the dialog open: after rewriting the file it posts BDM_RELOAD,
 * which handleMessage answers with reload. Goto and reject empty the model before ending with
 * done(1) or done(0).
 */
#include "menuwin/BookmarkDialog.h"

#include "jobs/MenuWindowState.h"
#include "menuwin/BookmarkListModel.h"
#include "menuwin/Bookmarks.h"
#include "menuwin/Columns.h"
#include "menuwin/ItemListView.h"
#include "platform/Messages.h"
#include "platform/UiSeams.h"
#include "widgets/CommandActions.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

struct KindText {
    BookmarkDialog::Kind kind;
    const char *title;
    const char *label;
    int action;
    const char *actionText;
    const char *doneText;
};

constexpr std::array<KindText, 2> kKinds = {{
    {BookmarkDialog::Goto, "Goto Bookmark",
     "Select a bookmark from the list below:", BookmarkDialog::OkButton, "~OK", "~Cancel"},
    {BookmarkDialog::Delete, "Delete Bookmark",
     "Select a bookmark from the list below for deletion:", BookmarkDialog::DeleteButton, "~Delete",
     "Do~ne"},
}};

// Any kind other than Goto gets the Delete texts.
const KindText &textsOf(BookmarkDialog::Kind kind) {
    return kind == BookmarkDialog::Goto ? kKinds[0] : kKinds[1];
}

// The list takes the focus with its first row current but not chosen, and Down would then
// choose the second: with nothing chosen, Down or Up chooses the current row, the first one
// unless the user has moved.
class FirstRowOnFirstKey : public QObject {
public:
    explicit FirstRowOnFirstKey(QAbstractItemView *list)
        : QObject(list)
        , list_(list) {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only a plain Down or Up, with nothing chosen and at least one row, is taken over; every
        // other event goes on to the list.
        if (event->type() != QEvent::KeyPress || list_->selectionModel()->hasSelection())
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) ||
            key->modifiers() != Qt::NoModifier || list_->model()->rowCount() == 0)
            return QObject::eventFilter(watched, event);
        const QModelIndex current = list_->currentIndex();
        list_->selectionModel()->setCurrentIndex(
            current.isValid() ? current : list_->model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The key is swallowed, so the list does not also move the current row on.
        return true;
    }

private:
    QAbstractItemView *list_;
};

} // namespace

constexpr int kBookmarkHelpPanel = 3; // what F1 shows: the panel on bookmarks

BookmarkDialog::BookmarkDialog(QWidget *owner, Kind kind)
    : QDialog(owner)
    , kind_(kind) {
    AddHelpKey(this, kBookmarkHelpPanel);
    const KindText &texts = textsOf(kind);
    setWindowTitle(QString::fromLatin1(texts.title));
    label_ = new QLabel(QString::fromLatin1(texts.label));
    QFont labelFont(QStringLiteral("Helv"), 8);
    labelFont.setStyleHint(QFont::SansSerif);
    label_->setFont(labelFont);

    bookmarks_ = new BookmarkListModel(this);
    list_ = new ItemListView;
    list_->setModel(bookmarks_);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The filter is a child of the list and goes with it.
    new FirstRowOnFirstKey(list_);
    action_ = new QPushButton(MenuText(texts.actionText));
    // Enter elsewhere in the dialog clicks the action button.
    action_->setDefault(true);
    done_ = new QPushButton(MenuText(texts.doneText));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(action_);
    buttons->addWidget(done_);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(420, 260);

    if (kind == Goto)
        connect(action_, &QPushButton::clicked, this, [this] { gotoSelected(); });
    else
        connect(action_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    // Done and Cancel go through reject, so the records are let go there as well.
    connect(done_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter on a bookmark chooses it, as the default button would.
    connect(list_, &QAbstractItemView::activated, action_, &QPushButton::click);

    reload();
}

BookmarkDialog::~BookmarkDialog() {
    detachHandle();
}

MsgResult BookmarkDialog::handleMessage(const ReceivedMessage &message) {
    // Only BDM_RELOAD is handled; deleteSelected posts it.
    return DispatchMessage(message, OnMessage(BDM_RELOAD, [this] { reload(); }));
}

// Goto starts on the first bookmark, so that Enter opens it; Delete waits for a choice, so
// that a stray Enter removes nothing.
void BookmarkDialog::reload() {
    // Setting the columns again at each reload does not double them, since SetColumns removes the
    // old ones first.
    BookmarkColumns(*list_);
    LoadBookmarks(*bookmarks_);
    if (kind_ == Goto && bookmarks_->rowCount() > 0)
        list_->selectRecord(bookmarks_->recordAt(0));
}

void BookmarkDialog::reject() {
    bookmarks_->removeAllItemRecords();
    done(0);
}

void BookmarkDialog::gotoSelected() {
    const auto chosen = list_->firstSelectedRecord();
    if (chosen) {
        const auto *bookmark = static_cast<const BookmarkItem *>(chosen.get());
        // The bookmark points into the list's records, which are removed only after it has been
        // sent.
        SendMsg(currentMenuWindow, UM_OPENBOOKMARK, bookmark);
    } else {
        // With nothing chosen the dialog beeps and still ends with result 1.
        Beep(100, 100);
    }
    bookmarks_->removeAllItemRecords();
    done(1);
}

void BookmarkDialog::deleteSelected() {
    const auto chosen = list_->firstSelectedRecord();
    if (!chosen) {
        Beep(100, 100);
        return;
    }
    // Only the first chosen row is left out, even when several are chosen.
    if (!RewriteBookmarksWithout(*bookmarks_, bookmarks_->rowOf(chosen.get()))) {
        // The old file is whole, and the list, rebuilt from it, still shows what it holds.
        ShowMessageBox(this,
                       QStringLiteral("The bookmark could not be deleted: %1 cannot be "
                                      "written.")
                           .arg(QString::fromLatin1(kBookmarkFileName)),
                       QMessageBox::Warning);
    }
    // Whether or not the rewrite worked, the list is rebuilt from the file when the posted message
    // arrives, and the dialog stays open.
    PostMsg(handle(), BDM_RELOAD);
}

int ShowBookmarkDialog(QWidget *owner, BookmarkDialog::Kind kind) {
    BookmarkDialog dialog(owner, kind);
    // Anything exec returns other than 1 is reported as 0.
    return dialog.exec() == 1 ? 1 : 0;
}
