#pragma once

// The list control of menu windows and bookmark dialogs: one row per record, one column per
// column description of its model (see Columns.h), titles shown, single selection, no
// editing. Display texts are plain text, never markup.
//
// Records are named by pointer, as the jobs and dialogs hold them; the functions that find
// one return it shared, so a caller may keep it after the list has let it go. Rectangles
// are in the coordinates of the list's viewport (y grows downward) and scrolling is by
// pixel.

#include "menuwin/ItemListModel.h"

#include <QTreeView>

#include <memory>

class ItemListView : public QTreeView {
public:
    // Icons are drawn in cells of this size; the pictures themselves are 32 by 32.
    static constexpr int kIconSize = 33;

    explicit ItemListView(QWidget *parent = nullptr);

    // A RecordListModel also gets the item-type icons from here.
    void setModel(QAbstractItemModel *model) override;
    // Null when the list has no model or one that does not hold records.
    RecordListModel *recordModel() const;

    std::shared_ptr<const GopherItem> firstRecord() const;
    // The record after `record` in item order; null after the last one or for a record not
    // in the list.
    std::shared_ptr<const GopherItem> nextRecord(const GopherItem *record) const;
    std::shared_ptr<const GopherItem> firstSelectedRecord() const;
    // Makes the record the selected one and the one with the cursor; does not scroll.
    void selectRecord(const GopherItem *record);

    // The first record whose display text contains `text`, in any case and anywhere in the
    // text. The search starts at the first record, or after `after` (which is no candidate
    // itself), and does not wrap around. An empty text matches the first candidate.
    std::shared_ptr<const GopherItem> findText(const QString &text,
                                               const GopherItem *after = nullptr) const;

    // Where the record's display text is (its whole row when no column shows that text);
    // an invalid rectangle for a record not in the list.
    QRect recordRect(const GopherItem *record) const;
    // The visible area of the list.
    QRect viewRect() const;
    // Scrolls by `amount` pixels; a positive amount moves the view toward the end.
    void scrollVertically(int amount);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool viewportEvent(QEvent *event) override;

private:
    void fitIconColumns();
    bool isTextCut(const QModelIndex &index) const;

    QMetaObject::Connection columnsInserted_;
};
