#pragma once

// Uuencoded items (type 6): fetched as text into a file beside the menu's cache directory
// and handed to the uudecode program the user configured.

#include "gopher/TransferJob.h"

#include <memory>
#include <string>

// The file the reply is stored in: the window's cache path without its last "/", then
// ".uue" (for "3/7/" it is "3/7.uue").
std::string UuencodedFileName(const std::string &cachePath);

// The job body.
void FetchUuencoded(std::shared_ptr<const TransferJob> job);
