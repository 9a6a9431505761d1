/*
 * Implements the column handling and cell data of RecordListModel and the message handling of
 * ItemListModel. Columns are plain descriptions kept beside the records, and data() reads the
 * cell's description to choose between icon, text and server label. ItemListModel starts with the
 * menu columns and turns container messages into batch insertion, removal and repaint on the
 * window thread.
 */
#include "menuwin/ItemListModel.h"

#include "gopher/ServerName.h"
#include "jobs/ItemList.h"

void RecordListModel::removeAllColumns() {
    if (columns_.empty())
        return;
    // With two columns this removes 0 to 1; the empty check above keeps the range from becoming 0
    // to -1.
    beginRemoveColumns({}, 0, static_cast<int>(columns_.size()) - 1);
    columns_.clear();
    endRemoveColumns();
}

void RecordListModel::insertColumnSet(std::span<const ListColumn> set) {
    if (set.empty())
        return;
    beginInsertColumns({}, 0, static_cast<int>(set.size()) - 1);
    // The set goes in front, so columns already there move after it.
    columns_.insert(columns_.begin(), set.begin(), set.end());
    endInsertColumns();
}

int RecordListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const {
    const GopherItem *item = index.isValid() ? recordAt(index.row()) : nullptr;
    // A row without a record, or a column without a description, shows nothing.
    if (!item || index.column() >= columnCount())
        return {};
    const ListColumn &column = columns_[index.column()];
    switch (role) {
    case Qt::DecorationRole:
        // An icon appears only once a provider is set and the record has a nonzero icon id.
        if (column.kind == ListColumn::IconData && iconFor_ && item->icon)
            return iconFor_(item->icon);
        return {};
    case Qt::DisplayRole:
        if (column.kind == ListColumn::TextData)
            return DecodeDisplayText(item->view(column.field));
        if (column.kind == ListColumn::ServerData)
            return DecodeDisplayText(
                ServerLabel(item->view(column.field), item->view(GopherItem::Port)));
        return {};
    case Qt::TextAlignmentRole:
        // Every cell is left-aligned and vertically centred.
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(columns_[section].title);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

ItemListModel::ItemListModel(QObject *parent)
    : RecordTableModel<GopherItem>(parent) {
    // These columns match the Column enum, Type first and Description second.
    insertColumnSet(GopherColumnSet);
}

// Jobs must not reach a model that is half gone.
ItemListModel::~ItemListModel() {
    detachHandle();
}

MsgResult ItemListModel::handleMessage(const ReceivedMessage &message) {
    return DispatchMessage(
        message,
        OnMessage(CM_INSERTRECORD,
                  [this](const ItemBatch *batch, int count) {
                      // A null batch inserts nothing; otherwise the count is clipped to the batch,
                      // and a batch none of which is inserted is not kept.
                      return batch ? insertBatch(batch->records, batch->size, count) : 0;
                  }),
        OnMessage(CM_REMOVERECORD, [this] { removeAllItemRecords(); }),
        OnMessage(CM_INVALIDATERECORD, [this] { invalidateItemRecords(); }));
}
