#pragma once

// Menu and article windows live in the main window's work area, each in a frame of its own.

class QMdiArea;
class QMdiSubWindow;
class QRect;
class QString;
class QWidget;

// Puts `window` into `workArea` in a new frame titled `title` (shown as it stands, see
// WindowTitleText), shown where the work area places new windows; closing the frame destroys it and
// the window, and activates the window that was active before it. The window active now is
// taken as the one it was opened from (see ActivationHistory::closeBack). Returns the frame.
QMdiSubWindow *AddWorkAreaWindow(QMdiArea *workArea, QWidget *window, const QString &title);

// Shows a new frame of the work area at `place`, on top, and activates it. While the work
// area shows a window maximised, the new one opens maximised over the others instead, as the
// windows of a work area do, and goes to `place` when the person restores it.
void ShowPlacedWindow(QMdiSubWindow *frame, const QRect &place);

// A window's title, behind a lock sign for a window whose item or server is reached over TLS:
// the person sees which windows' contents came encrypted.
QString SecureTitle(const QString &title, bool tls);
