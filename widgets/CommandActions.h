#pragma once

// Menu entries that carry out a window's command: choosing one sends the window WM_COMMAND,
// the same message its tool-bar buttons and accelerators send, so a command is carried out
// one way whichever of them the user chose.

#include "platform/Messaging.h"

#include <QKeySequence>
#include <QList>

#include <initializer_list>

class QAction;
class QMenuBar;
class QWidget;

// A menu text marks its mnemonic with "~"; Qt marks it with "&".
QString MenuText(const char *text);

// Adds an entry for `command` to `menu` (a QMenu or QMenuBar) of `window`. With `keys`,
// they become its accelerators; every window of a kind has the same ones, so each serves
// only while its window has the focus.
QAction *AddCommandAction(QWidget *menu, QWidget *window, const WindowHandle &target, int command,
                          const char *text, const QList<QKeySequence> &keys = {});

// One entry of a window's menu: a command with its accelerators, or a separator (id 0).
struct CommandEntry {
    int id;
    const char *text; // "~" marks the mnemonic
    std::initializer_list<QKeyCombination> keys = {};
};

// One entry of a window's menu bar: a submenu of commands, or (id not 0) a command of its own.
struct MenuBarEntry {
    const char *text;
    int id = 0;
    std::initializer_list<CommandEntry> submenu = {};
};

// Fills `bar` of `window` from its table, every command reaching `target` as WM_COMMAND.
void BuildMenuBar(QMenuBar *bar, QWidget *window, const WindowHandle &target,
                  std::initializer_list<MenuBarEntry> entries);
