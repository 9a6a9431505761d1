#pragma once

// Opening the item a gopher:// link names, from wherever the link comes: the command line,
// another start of the program, the Open URL dialog, a web link in a menu.
//
// The item opens as if it had been chosen in a menu. A server's root menu opens as the
// server's own window, the server listed and its cache directory used. Any other menu opens
// in a window of its own that fetches it, as a bookmark does. Any other item is listed alone
// in a window titled with its URL and chosen there: a document opens its article window, a
// search asks for its words unless the link carries them, a binary asks where to save it,
// and so on. Those windows cache into a directory of their own that goes when they close.

class QMdiArea;
struct GopherUrl;

void OpenGopherLink(QMdiArea *workArea, const GopherUrl &url);
