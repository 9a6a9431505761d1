#include "menuwin/ItemListView.h"

#include "gopher/ItemUrl.h"
#include "resources/ItemIcons.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

bool IsIconColumn(const QModelIndex &index) {
    const auto *model = dynamic_cast<const RecordListModel *>(index.model());
    return model && index.column() >= 0 && index.column() < model->columnCount() &&
           model->columns()[index.column()].kind == ListColumn::IconData;
}

// The view measures only its first row and gives every row that height. A menu often
// starts with information lines, which have no icon; measured as they are, they would
// leave every icon below them clipped. So an icon cell is measured as holding an icon,
// whether it has one or not.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (IsIconColumn(index))
            size = size.expandedTo(iconCellSize(option));
        return size;
    }

    static QSize iconCellSize(const QStyleOptionViewItem &option) {
        QStyleOptionViewItem cell = option;
        cell.features = QStyleOptionViewItem::HasDecoration;
        cell.text.clear();
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), widget);
    }
};

} // namespace

ItemListView::ItemListView(QWidget *parent)
    : QTreeView(parent) {
    setItemDelegate(new RowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // A menu of a hundred thousand items must load at once; rows of one height are laid
    // out without measuring each.
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(kIconSize, kIconSize));
    setTextElideMode(Qt::ElideRight);
    // Finding a record places it a few pixels below the top, which needs pixel steps.
    setVerticalScrollMode(ScrollPerPixel);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
}

void ItemListView::setModel(QAbstractItemModel *model) {
    disconnect(columnsInserted_);
    QTreeView::setModel(model);
    if (RecordListModel *records = recordModel()) {
        records->setIconProvider(ItemTypeIcon);
        columnsInserted_ = connect(records, &QAbstractItemModel::columnsInserted, this,
                                   [this] { fitIconColumns(); });
        fitIconColumns();
    }
}

// Qt works out the area a change covers row by row, which for the whole of a list of a million
// records holds the window up for a noticeable time; a change of more rows than a screen shows
// repaints what is on the screen instead.
void ItemListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                               const QList<int> &roles) {
    constexpr int kRowsWorthLocating = 256;
    if (bottomRight.row() - topLeft.row() > kRowsWorthLocating) {
        viewport()->update();
        return;
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

RecordListModel *ItemListView::recordModel() const {
    return dynamic_cast<RecordListModel *>(model());
}

void ItemListView::fitIconColumns() {
    const RecordListModel *model = recordModel();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int cellWidth = RowDelegate::iconCellSize(option).width();
    for (int i = 0; i < model->columnCount(); ++i)
        if (model->columns()[i].kind == ListColumn::IconData)
            header()->resizeSection(i, std::max(cellWidth, header()->sectionSizeHint(i)));
}

std::shared_ptr<const GopherItem> ItemListView::firstRecord() const {
    const RecordListModel *model = recordModel();
    return model ? model->sharedRecord(0) : nullptr;
}

std::shared_ptr<const GopherItem> ItemListView::nextRecord(const GopherItem *record) const {
    const RecordListModel *model = recordModel();
    const int row = model && record ? model->rowOf(record) : -1;
    return row < 0 ? nullptr : model->sharedRecord(row + 1);
}

std::shared_ptr<const GopherItem> ItemListView::firstSelectedRecord() const {
    const RecordListModel *model = recordModel();
    if (!model)
        return nullptr;
    int first = -1;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return model->sharedRecord(first);
}

void ItemListView::selectRecord(const GopherItem *record) {
    const RecordListModel *model = recordModel();
    const int row = model && record ? model->rowOf(record) : -1;
    if (row < 0)
        return;
    selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
}

std::shared_ptr<const GopherItem> ItemListView::findText(const QString &text,
                                                         const GopherItem *after) const {
    const RecordListModel *model = recordModel();
    if (!model)
        return nullptr;
    int row = 0;
    if (after) {
        row = model->rowOf(after);
        if (row < 0)
            return nullptr;
        ++row;
    }
    // The text searched is the one shown, so what the user reads is what is found.
    for (const int rows = model->rowCount(); row < rows; ++row) {
        const GopherItem *item = model->recordAt(row);
        if (DecodeDisplayText(item->view(GopherItem::Display)).contains(text, Qt::CaseInsensitive))
            return model->sharedRecord(row);
    }
    return nullptr;
}

QRect ItemListView::recordRect(const GopherItem *record) const {
    const RecordListModel *model = recordModel();
    const int row = model && record ? model->rowOf(record) : -1;
    if (row < 0)
        return {};
    const auto &columns = model->columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (columns[i].kind == ListColumn::TextData && columns[i].field == GopherItem::Display)
            return visualRect(model->index(row, i));
    QRect rect;
    for (int i = 0; i < model->columnCount(); ++i)
        rect |= visualRect(model->index(row, i));
    return rect;
}

QRect ItemListView::viewRect() const {
    return viewport()->rect();
}

void ItemListView::scrollVertically(int amount) {
    executeDelayedItemsLayout(); // the scroll range must cover records just inserted
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + amount);
}

// The column descriptions ask for a line to the right of some columns; item views have no
// such lines of their own.
void ItemListView::paintEvent(QPaintEvent *event) {
    QTreeView::paintEvent(event);
    const RecordListModel *model = recordModel();
    if (!model)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Mid));
    for (int i = 0; i < model->columnCount(); ++i) {
        if (!model->columns()[i].lineRight || isColumnHidden(i))
            continue;
        const int x = header()->sectionViewportPosition(i) + header()->sectionSize(i) - 1;
        painter.drawLine(x, 0, x, viewport()->height());
    }
}

// A list that has just been filled has no cursor yet, and the view would spend the first
// Down or End on putting one on the first row. The cursor starts on the first row instead,
// so that the first key moves, as in any list.
QModelIndex ItemListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const bool forward = action == MoveDown || action == MoveEnd || action == MovePageDown;
    if (forward && !currentIndex().isValid() && model() && model()->rowCount(rootIndex()) > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0, rootIndex()),
                                          QItemSelectionModel::NoUpdate);
    return QTreeView::moveCursor(action, modifiers);
}

bool ItemListView::isTextCut(const QModelIndex &index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > visualRect(index).width();
}

// A text cut short with an ellipsis shows whole in a tooltip, and the tooltip of a row whose
// item has a URL ends with it, on a line of its own. The tooltip would take markup for rich
// text, so the text goes in escaped.
bool ItemListView::viewportEvent(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    QStringList lines;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty() && isTextCut(index))
        lines << text;
    const RecordListModel *model = recordModel();
    const GopherItem *item = model && index.isValid() ? model->recordAt(index.row()) : nullptr;
    if (const std::string url = item ? ItemUrl(*item) : std::string(); !url.empty())
        lines << QString::fromLatin1(url);
    if (lines.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(
        help->globalPos(),
        QStringLiteral("<p style='white-space:pre'>%1</p>").arg(lines.join(u'\n').toHtmlEscaped()),
        viewport(), visualRect(index));
    return true;
}
