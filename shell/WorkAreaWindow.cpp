/*
 * Wraps `window` in a new MDI frame that deletes itself on close, titles it through
 * WindowTitleText, adds it to the work area and shows it.
 */
#include "shell/WorkAreaWindow.h"

#include "shell/UiSeams.h"

#include <QMdiArea>
#include <QMdiSubWindow>

QMdiSubWindow *AddWorkAreaWindow(QMdiArea *workArea, QWidget *window, const QString &title) {
    auto *frame = new QMdiSubWindow;
    frame->setWidget(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(WindowTitleText(title));
    workArea->addSubWindow(frame);
    frame->show();
    return frame;
}
