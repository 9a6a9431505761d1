#include "shell/WorkAreaColour.h"

#include "shell/LookMenu.h"
#include "shell/PresentationMemory.h"

#include <QColorDialog>
#include <QContextMenuEvent>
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
    if (TakeColourDrop(event, workArea_))
        return true;
    if (event->type() == QEvent::ContextMenu) {
        showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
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
