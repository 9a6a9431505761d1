/*
 * Gives the menu and article windows keyboard equivalents. Each key is a QAction whose shortcut
 * works while the focus is in the widget or any of its children. Backspace closes the enclosing
 * work-area frame through the area's activation history. Shift+F10 sends the scroll area's
 * viewport a keyboard context-menu event.
 */
#include "widgets/WindowKeys.h"

#include "widgets/ActivationHistory.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

namespace {

QAction *addKey(QWidget *widget, QKeyCombination key) {
    auto *action = new QAction(widget);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    widget->addAction(action);
    return action;
}

// Where a request from the keyboard points, in the viewport's coordinates.
QPoint requestPoint(QAbstractScrollArea *view) {
    const QRect area = view->viewport()->rect();
    QRect at;
    if (auto *items = qobject_cast<QAbstractItemView *>(view)) {
        if (items->currentIndex().isValid())
            at = items->visualRect(items->currentIndex());
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(view)) {
        at = text->cursorRect();
    }
    // If the current row or the text cursor is scrolled out of view, the menu opens at the middle
    // of the viewport instead.
    return area.contains(at.center()) ? at.center() : area.center();
}

} // namespace

void AddBackKey(QWidget *window) {
    QAction *back = addKey(window, QKeyCombination(Qt::Key_Backspace));
    QObject::connect(back, &QAction::triggered, window, [window] {
        // A window that is not inside a frame of a work area ignores the key.
        auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        if (frame && frame->mdiArea())
            ActivationHistory::of(frame->mdiArea())->closeBack(frame);
    });
}

void AddContextKey(QAbstractScrollArea *view) {
    QAction *request = addKey(view, QKeyCombination(Qt::ShiftModifier, Qt::Key_F10));
    QObject::connect(request, &QAction::triggered, view, [view] {
        QWidget *viewport = view->viewport();
        const QPoint pos = requestPoint(view);
        // The position is in viewport coordinates, and the global point is mapped from it, because
        // a scroll area gets its context-menu events on the viewport.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
    });
}
