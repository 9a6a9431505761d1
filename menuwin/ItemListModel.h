#pragma once

// The list of a menu window's items: a table model over shared item records. Jobs fill it
// through container messages (see ItemList.h), which run here on the window thread.

#include "gopher/GopherItem.h"
#include "platform/Messaging.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

class ItemListModel : public QAbstractTableModel, public MessageTarget {
public:
    enum Column { TypeColumn, DescriptionColumn, ColumnCount };

    explicit ItemListModel(QObject *parent = nullptr);
    ~ItemListModel() override;

    // A chain of `count` empty records linked through `next`, allocated as one batch and
    // held here until inserted. Null for a count of 0 or less.
    GopherItem *allocItemRecords(int count);
    // Appends `count` records of a chain from allocItemRecords, in one insertion, without
    // repainting. Returns the number inserted.
    int insertItemRecords(GopherItem *first, int count);
    // Removes every record. Records that a child window still points at live on there.
    void removeAllItemRecords();
    // Asks the views to repaint the whole list once.
    void invalidateItemRecords();

    std::shared_ptr<const GopherItem> record(int row) const;
    int rowOf(const GopherItem *item) const;

    // Where the icons of the item types come from (pointer id to icon).
    void setIconProvider(std::function<QIcon(int)> provider) { iconFor_ = std::move(provider); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    MsgResult handleMessage(int msg, MsgParam p1, MsgParam p2) override;

private:
    struct Batch {
        std::shared_ptr<GopherItem[]> records;
        int count;
    };
    const Batch *batchOf(const GopherItem *record) const;

    std::vector<Batch> batches_; // every batch allocated since the last removal
    std::vector<std::shared_ptr<GopherItem>> rows_;
    std::function<QIcon(int)> iconFor_;
};

// Screen text of a display string: UTF-8 where valid, Latin-1 otherwise.
QString DecodeDisplayText(std::string_view bytes);
