/*
 * Makes root menu windows by passing work area and title to MenuWindow::create.
 */
#include "shell/MainWindow.h"

#include "menuwin/MenuWindow.h"

MessageTarget *CreateMenuWindow(QMdiArea *workArea, const QString &title) {
    return MenuWindow::create(workArea, title);
}
