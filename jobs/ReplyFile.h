#pragma once

// Reply files of the dialog jobs. A dialog's query is shown from a file that lives only
// while its job runs; two jobs at once (a dialog closed while its job still runs, then a
// new one) must not write or delete each other's file, so each gets a name of its own.

#include <string>

// Makes an empty file named `prefix`, six random characters and ".txt" in the current
// directory, and returns its name; empty when none could be made.
std::string UniqueReplyFile(const char *prefix);
