#include "shell/WorkAreaColour.h"

#include "shell/PresentationMemory.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>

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
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (drag->mimeData()->hasColor()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QColor colour = qvariant_cast<QColor>(drop->mimeData()->colorData());
        if (colour.isValid()) {
            SetPresentationColour(workArea_, colour, ColourRole::Background);
            drop->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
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
