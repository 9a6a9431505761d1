#pragma once

// Menu entries that carry out a window's command: choosing one sends the window WM_COMMAND,
// the same message its tool-bar buttons and accelerators send, so a command is carried out
// one way whichever of them the user chose.

#include "platform/Messaging.h"

#include <QKeySequence>
#include <QList>

class QAction;
class QWidget;

// A menu text marks its mnemonic with "~"; Qt marks it with "&".
QString MenuText(const char *text);

// Adds an entry for `command` to `menu` (a QMenu or QMenuBar) of `window`. With `keys`,
// they become its accelerators; every window of a kind has the same ones, so each serves
// only while its window has the focus.
QAction *AddCommandAction(QWidget *menu, QWidget *window, const WindowHandle &target, int command,
                          const char *text, const QList<QKeySequence> &keys = {});
