/*
 * Hands the link's URL and the work area to MenuWindow::openLink unchanged.
 */
#include "menuwin/OpenLink.h"

#include "menuwin/MenuWindow.h"

void OpenGopherLink(QMdiArea *workArea, const GopherUrl &url) {
    MenuWindow::openLink(workArea, url);
}
