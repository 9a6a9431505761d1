/*
 * Makes Qt menu entries that, when chosen, send WM_COMMAND with their command id to a target
 * handle, and builds whole menu bars from MenuBarEntry and CommandEntry tables.
 */
#include "widgets/CommandActions.h"

#include "platform/Messages.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

QString MenuText(const char *text) {
    // Each "~" becomes "&", so "~File" gives "&File".
    return QString::fromUtf8(text).replace(u'~', u'&');
}

QAction *AddCommandAction(QWidget *menu, QWidget *window, const WindowHandle &target, int command,
                          const char *text, const QList<QKeySequence> &keys) {
    auto *action = new QAction(MenuText(text), menu);
    // With window as the connection's context, the lambda is dropped along with the window; target
    // and command are captured by value.
    QObject::connect(action, &QAction::triggered, window,
                     [target, command] { SendMsg(target, WM_COMMAND, command); });
    menu->addAction(action);
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        // The keys act only while focus is in window or its children, so windows of one kind
        // sharing keys do not clash; adding the action to window is what makes its shortcuts live.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(action);
    }
    return action;
}

void BuildMenuBar(QMenuBar *bar, QWidget *window, const WindowHandle &target,
                  std::initializer_list<MenuBarEntry> entries) {
    for (const MenuBarEntry &entry : entries) {
        // A non-zero id is a command directly on the bar, and it has no accelerators.
        if (entry.id) {
            AddCommandAction(bar, window, target, entry.id, entry.text);
            continue;
        }
        QMenu *menu = bar->addMenu(MenuText(entry.text));
        for (const CommandEntry &command : entry.submenu) {
            // Id 0 in a submenu marks a separator.
            if (!command.id) {
                menu->addSeparator();
                continue;
            }
            QList<QKeySequence> keys;
            for (const QKeyCombination key : command.keys)
                keys.append(QKeySequence(key));
            AddCommandAction(menu, window, target, command.id, command.text, keys);
        }
    }
}
