#pragma once

// The list of a menu window's items: a table model over shared item records. Jobs fill it
// through container messages (see ItemList.h), which run here on the window thread.
//
// The bookmark list is the same kind of list over bookmark records, so what both need
// lives in RecordListModel (columns and what a view asks of records) and RecordTableModel
// (records allocated in batches, inserted, removed).

#include "gopher/GopherItem.h"
#include "menuwin/Columns.h"
#include "platform/DisplayText.h"
#include "platform/Messaging.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <vector>

class RecordListModel : public QAbstractTableModel {
public:
    explicit RecordListModel(QObject *parent = nullptr)
        : QAbstractTableModel(parent) {}

    const std::vector<ListColumn> &columns() const { return columns_; }
    void removeAllColumns();
    // Inserts the set as the first columns, in its order.
    void insertColumnSet(std::span<const ListColumn> set);

    // Where the icons of the item types come from (pointer id to icon).
    void setIconProvider(std::function<QIcon(int)> provider) { iconFor_ = std::move(provider); }

    // The record shown in a row, null for a row that is not there.
    virtual const GopherItem *recordAt(int row) const = 0;
    virtual std::shared_ptr<const GopherItem> sharedRecord(int row) const = 0;
    // The row of a record, -1 for a record not in the list.
    virtual int rowOf(const GopherItem *item) const = 0;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ListColumn> columns_;
    std::function<QIcon(int)> iconFor_;
};

// Records of one type, allocated as chains linked through `next` and shared with whoever
// still holds one (a child window's parent item) after the list has let them go.
template <class Record>
class RecordTableModel : public RecordListModel {
public:
    explicit RecordTableModel(QObject *parent = nullptr)
        : RecordListModel(parent) {}

    // A chain of `count` empty records linked through `next`, allocated as one batch and
    // held here until inserted. Null for a count of 0 or less.
    Record *allocItemRecords(int count);
    // Appends `count` records of a chain from allocItemRecords, in one insertion, without
    // repainting. Returns the number inserted.
    int insertItemRecords(Record *first, int count);
    // The same for a batch that a job allocated and filled: the list shares it from now on.
    int insertBatch(std::shared_ptr<Record[]> records, int size, int count);
    // Removes every record. Records that a child window still points at live on there.
    void removeAllItemRecords();
    // Asks the views to repaint the whole list once.
    void invalidateItemRecords();

    std::shared_ptr<const Record> record(int row) const {
        if (row < 0 || row >= rowCount())
            return nullptr;
        return std::shared_ptr<const Record>(batchOf(rows_[row])->records, rows_[row]);
    }
    const GopherItem *recordAt(int row) const override {
        return row >= 0 && row < rowCount() ? rows_[row] : nullptr;
    }
    std::shared_ptr<const GopherItem> sharedRecord(int row) const override { return record(row); }
    int rowOf(const GopherItem *item) const override;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

private:
    struct Batch {
        std::shared_ptr<Record[]> records;
        int count;
    };
    const Batch *batchOf(const Record *record) const;

    std::vector<Batch> batches_; // every batch allocated since the last removal
    // The rows' records; each lies in one of the batches, which own them. A large menu has
    // many rows and one batch, so a row takes no share of its own until one is asked for.
    std::vector<Record *> rows_;
};

class ItemListModel : public RecordTableModel<GopherItem>, public MessageTarget {
public:
    // The columns of a new list: the menu columns.
    enum Column { TypeColumn, DescriptionColumn, ColumnCount };

    explicit ItemListModel(QObject *parent = nullptr);
    ~ItemListModel() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;
};

template <class Record>
Record *RecordTableModel<Record>::allocItemRecords(int count) {
    if (count <= 0)
        return nullptr;
    auto records = std::make_shared<Record[]>(count);
    for (int i = 0; i + 1 < count; ++i)
        records[i].next = &records[i + 1];
    batches_.push_back({records, count});
    return records.get();
}

template <class Record>
int RecordTableModel<Record>::insertBatch(std::shared_ptr<Record[]> records, int size, int count) {
    if (!records || size <= 0)
        return 0;
    Record *first = records.get();
    try {
        batches_.push_back({std::move(records), size});
    } catch (const std::bad_alloc &) {
        return 0;
    }
    const int inserted = insertItemRecords(first, count);
    if (inserted == 0)
        batches_.pop_back(); // nothing of it is listed
    return inserted;
}

template <class Record>
auto RecordTableModel<Record>::batchOf(const Record *record) const -> const Batch * {
    for (const auto &b : batches_)
        if (record >= b.records.get() && record < b.records.get() + b.count)
            return &b;
    return nullptr;
}

template <class Record>
int RecordTableModel<Record>::insertItemRecords(Record *first, int count) {
    const Batch *batch = first ? batchOf(first) : nullptr;
    if (!batch || count <= 0)
        return 0;
    const int offset = static_cast<int>(first - batch->records.get());
    count = std::min(count, batch->count - offset);
    // Room for the rows before the views hear of them: a list too large for memory stays as
    // it was rather than throw out of the window thread's event handling.
    try {
        rows_.reserve(rows_.size() + count);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        rows_.push_back(first + i);
    endInsertRows();
    return count;
}

template <class Record>
void RecordTableModel<Record>::removeAllItemRecords() {
    beginResetModel();
    rows_.clear();
    batches_.clear();
    endResetModel();
}

template <class Record>
void RecordTableModel<Record>::invalidateItemRecords() {
    if (!rows_.empty() && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

template <class Record>
int RecordTableModel<Record>::rowOf(const GopherItem *item) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == item)
            return static_cast<int>(i);
    return -1;
}
