#pragma once

// What a menu window needs of the article room: a new article window's message handle, and
// nothing of the window itself. The menu window tells it where the article is cached and
// which item it shows (UM_OPENARTICLEWINDOW, then UM_OPENARTICLETEXT).

#include "platform/Messaging.h"

class QMdiArea;
class QString;

// Creates a visible article window titled `title` in the work area and returns its handle; a
// handle that refers to no window when there is no work area to put it in.
WindowHandle OpenArticleWindow(QMdiArea *workArea, const QString &title);
