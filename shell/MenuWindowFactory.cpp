#include "shell/MainWindow.h"

// Menu windows are not part of the program yet: no root menu window opens.
MessageTarget *CreateMenuWindow(QMdiArea *, const QString &) {
    return nullptr;
}
