#pragma once

// Replacing a small file of the person's (bookmarks, kept certificates) so that it is never
// left half written: the new bytes go to a file beside it, which takes its place only once
// they are all on disk.

#include <sys/types.h>

#include <string_view>

// Replaces `name` with `bytes`. The new file keeps the old one's permissions, or gets
// `newFileMode` when there was none. False, with the old file as it was, when that cannot be
// done.
bool ReplaceFileWhole(const char *name, std::string_view bytes, mode_t newFileMode);
