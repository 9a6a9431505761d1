#include "shell/WorkAreaColour.h"

#include "widgets/LookMenu.h"
#include "widgets/PresentationMemory.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenu>

std::function<QColor(const QColor &)> WorkAreaColour::chooseColour = [](const QColor &initial) {
    return QColorDialog::getColor(initial, nullptr, QStringLiteral("Tarvel"));
};

WorkAreaColour::WorkAreaColour(QMdiArea *workArea)
    : QObject(workArea)
    , workArea_(workArea) {
    workArea_->viewport()->setAcceptDrops(true);
    workArea_->viewport()->installEventFilter(this);
}

bool WorkAreaColour::eventFilter(QObject *watched, QEvent *event) {
    if (!onBareWorkArea(event))
        return QObject::eventFilter(watched, event);
    if (TakeColourDrop(event, workArea_))
        return true;
    if (event->type() == QEvent::ContextMenu) {
        showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The windows live on the work area's viewport, so a drop or a context menu request that
// none of a window's parts takes comes on to the viewport: it is that window's, not the
// work area's.
bool WorkAreaColour::onBareWorkArea(QEvent *event) const {
    QPoint pos;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        pos = static_cast<QDropEvent *>(event)->position().toPoint();
        break;
    case QEvent::ContextMenu:
        pos = static_cast<QContextMenuEvent *>(event)->pos();
        break;
    default:
        return true;
    }
    return workArea_->viewport()->childAt(pos) == nullptr;
}

void WorkAreaColour::showMenu(const QPoint &globalPos) {
    QMenu menu;
    menu.addAction(tr("Colour..."), [this] {
        const QColor colour = chooseColour(workArea_->background().color());
        if (colour.isValid())
            SetPresentationColour(workArea_, colour, ColourRole::Background);
    });
    menu.exec(globalPos);
}
