#pragma once

// The cache tree on disk: where each window's menu, documents and search results live, and
// how a directory of it is emptied. Paths only, no windows: the server list, the menu jobs
// and the windows all name the same places through these.
//
// Layout under a window's directory D (numbers each followed by "/", e.g. "3/12/"):
// "tarvel.net" its menu; k/ the directory of the child window of the item at position k
// (types 1 and 7); k.art the document at position k; k.sch the results of the index search
// at position k.

#include <string>
#include <vector>

constexpr const char *kMenuFileName = "tarvel.net";

// The root directory of the server with directory number `number`: "3/".
std::string ServerCachePath(long number);

// The menu file of the window whose directory is `dir`.
std::string MenuFilePath(const std::string &dir);

// The directory of the child window of the item at `position` in `dir`: "3/12/".
std::string ChildCachePath(const std::string &dir, long position);

// The document of the text item at `position` in `dir`: "3/12.art" for dir "3/".
std::string ArticleFilePath(const std::string &dir, long position);

// The result list of a search window whose own directory is `dir`: it lies beside that
// directory, so "3/4/" has "3/4.sch".
std::string SearchFilePath(const std::string &dir);

// Creates the directories a file is to be stored in, when they are missing: a refresh
// further up the tree may have purged them while a window below was still open.
void EnsureCacheDirectoryOf(const std::string &filePath);

// Deletes everything below `dir` (a path ending in "/"); `dir` itself stays. Names with a
// dot are the cache's files, names without one its directories.
void PurgeDirectory(const std::string &dir);

// Empties `dir` as PurgeDirectory does, except that its own child directories stay (empty):
// a refresh lists the menu again at once and makes most of them anew, and on some disks
// removing and making thousands of directories costs far more than all the rest of it.
// Returns the positions whose directories were kept; the refresh removes those that its
// new menu does not need.
std::vector<long> PurgeKeepingChildDirectories(const std::string &dir);

// Removes the child directory of `position` in `dir` (empty by then), logged as PurgeDirectory
// logs a removed directory.
void RemoveChildDirectory(const std::string &dir, long position);
