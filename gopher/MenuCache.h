#pragma once

// The menu cache and the jobs that fill a menu window's list from it. Every menu is first
// stored in its window's cache directory ("tarvel.net"), then listed from that file, so a
// menu already cached is shown again without network traffic until it is refreshed.
//
// Layout under a window's directory D (numbers each followed by "/", e.g. "3/12/"):
// "tarvel.net" its menu; k/ the directory of the child window of the item at position k
// (types 1 and 7); k.art the document at position k; k.sch the results of the index search
// at position k.

#include "menuwin/MenuWindowState.h"

#include <memory>
#include <string>
#include <string_view>

constexpr const char *kMenuFileName = "tarvel.net";

// Makes sure `path` holds the reply to `selector` from host:port, fetching only when
// `force` is set or the file is missing. Status texts go to `window`; `name` is what the
// status line calls the menu while it loads.
void FetchMenuFile(bool force, const WindowHandle &window, const std::string &path,
                   const char *port, std::string_view selector, const char *host, const char *name);

// Job bodies, started with StartMenuJob; each fills the window's list.
void PopulateClientWindow(std::shared_ptr<MenuWindowState> state);
void RefreshClientWindow(std::shared_ptr<MenuWindowState> state);

// Deletes everything below `dir` (a path ending in "/"); `dir` itself stays. Names with a
// dot are the cache's files, names without one its directories.
void PurgeDirectory(const std::string &dir);
