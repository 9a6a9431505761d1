#pragma once

// What the transfer jobs tell their menu window: status texts, message boxes, and whether
// the window is still there to be told anything.

#include "gopher/GopherItem.h"
#include "jobs/TransferJob.h"

#include <string>

// Shows `text` in the status line of the job's window.
void JobStatus(const TransferJob &job, const std::string &text);

// printf-style text, for the status texts and boxes that name an item's host or a file.
std::string JobText(const char *format, const std::string &value);

// A message box titled "Tarvel", owned by the main window, shown on the window thread
// through the job's menu window; returns when the user has closed it.
void JobMessage(const TransferJob &job, const std::string &text);

// True once the window the job works for has been closed: the job stops there.
bool WindowClosed(const TransferJob &job);

// Claims a slot (it may wait) and connects it to the item's host and port. Returns the
// slot, connected, or -1 after releasing it when the window was closed meanwhile or the
// connection failed; a failure is named in the status line. An item whose selector would
// end its request early (see RequestText.h) claims nothing and gets -1 at once.
int ConnectForItem(const TransferJob &job);
