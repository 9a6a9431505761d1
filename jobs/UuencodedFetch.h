#pragma once

// Uuencoded items (type 6): fetched as text into a file beside the menu's cache directory,
// its header lines confined, and handed to the uudecode program the user configured. The
// decoder runs in a private directory of its own and the job waits for it; what it made is
// then moved into SaveDir (or the desktop's download directory when SaveDir is empty) under
// free names, and the status line says how it went.

#include "jobs/TransferJob.h"

#include <memory>
#include <string>

// The file the reply is stored in: the window's cache path without its last "/", then
// ".uue" (for "3/7/" it is "3/7.uue").
std::string UuencodedFileName(const std::string &cachePath);

// The job body.
void FetchUuencoded(std::shared_ptr<const TransferJob> job);
