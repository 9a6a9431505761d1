#pragma once

// Menu and article windows live in the main window's work area, each in a frame of its own.

class QMdiArea;
class QMdiSubWindow;
class QString;
class QWidget;

// Puts `window` into `workArea` in a new frame titled `title` (shown as it stands, see
// WindowTitleText), shown where the work area places new windows; closing the frame destroys it and
// the window. Returns the frame.
QMdiSubWindow *AddWorkAreaWindow(QMdiArea *workArea, QWidget *window, const QString &title);
