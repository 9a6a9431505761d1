/*
 * Builds menu actions that send a window's command as WM_COMMAND.
 */
#include "shell/CommandActions.h"

#include "platform/Messages.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

QString MenuText(const char *text) {
    return QString::fromUtf8(text).replace(u'~', u'&');
}

QAction *AddCommandAction(QWidget *menu, QWidget *window, const WindowHandle &target, int command,
                          const char *text, const QList<QKeySequence> &keys) {
    auto *action = new QAction(MenuText(text), menu);
    // window is the connection's context object, so the lambda stops being called once that window
    // is destroyed.
    QObject::connect(action, &QAction::triggered, window,
                     [target, command] { SendMsg(target, WM_COMMAND, MakeParam(command, 0), 0); });
    menu->addAction(action);
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The action is added to window as well, so its keys work while focus is anywhere inside
        // that window.
        window->addAction(action);
    }
    return action;
}
