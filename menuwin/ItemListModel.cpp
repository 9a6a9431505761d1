#include "menuwin/ItemListModel.h"

#include "menuwin/ItemList.h"

#include <QStringDecoder>

#include <algorithm>

ItemListModel::ItemListModel(QObject *parent)
    : QAbstractTableModel(parent) {}

// Jobs must not reach a model that is half gone.
ItemListModel::~ItemListModel() {
    detachHandle();
}

GopherItem *ItemListModel::allocItemRecords(int count) {
    if (count <= 0)
        return nullptr;
    auto records = std::make_shared<GopherItem[]>(count);
    for (int i = 0; i + 1 < count; ++i)
        records[i].next = &records[i + 1];
    batches_.push_back({records, count});
    return records.get();
}

const ItemListModel::Batch *ItemListModel::batchOf(const GopherItem *record) const {
    for (const auto &b : batches_)
        if (record >= b.records.get() && record < b.records.get() + b.count)
            return &b;
    return nullptr;
}

int ItemListModel::insertItemRecords(GopherItem *first, int count) {
    const Batch *batch = first ? batchOf(first) : nullptr;
    if (!batch || count <= 0)
        return 0;
    const int offset = static_cast<int>(first - batch->records.get());
    count = std::min(count, batch->count - offset);
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row + count - 1);
    rows_.reserve(rows_.size() + count);
    for (int i = 0; i < count; ++i)
        rows_.emplace_back(batch->records, first + i); // shares the batch's ownership
    endInsertRows();
    return count;
}

void ItemListModel::removeAllItemRecords() {
    beginResetModel();
    rows_.clear();
    batches_.clear();
    endResetModel();
}

void ItemListModel::invalidateItemRecords() {
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

std::shared_ptr<const GopherItem> ItemListModel::record(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row] : nullptr;
}

int ItemListModel::rowOf(const GopherItem *item) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

int ItemListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ItemListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const GopherItem &item = *rows_[index.row()];
    if (index.column() == TypeColumn && role == Qt::DecorationRole && iconFor_ && item.icon)
        return iconFor_(item.icon);
    if (index.column() == DescriptionColumn && role == Qt::DisplayRole)
        return DecodeDisplayText(item.view(GopherItem::Display));
    return {};
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == TypeColumn ? tr("Type") : tr("Description");
}

MsgResult ItemListModel::handleMessage(int msg, MsgParam p1, MsgParam p2) {
    switch (msg) {
    case CM_ALLOCRECORD:
        return reinterpret_cast<MsgResult>(allocItemRecords(static_cast<int>(p1)));
    case CM_INSERTRECORD:
        return insertItemRecords(reinterpret_cast<GopherItem *>(p1), static_cast<int>(p2));
    case CM_REMOVERECORD:
        removeAllItemRecords();
        return 0;
    case CM_INVALIDATERECORD:
        invalidateItemRecords();
        return 0;
    default:
        return 0;
    }
}

QString DecodeDisplayText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
