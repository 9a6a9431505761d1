#pragma once

// The cache tree on disk: where each window's menu, documents and search results live, and
// how a directory of it is emptied. Paths only, no windows: the server list, the menu jobs
// and the windows all name the same places through these.
//
// Layout under a window's directory D (numbers each followed by "/", e.g. "3/12/"):
// "tarvel.net" its menu; k/ the directory of the child window of the item at position k
// (types 1 and 7); k.art the document at position k; k.sch the results of the index search
// at position k. A child's directory is made when something is first stored in it, so every
// reader and purger takes a missing directory for an empty one.

#include <string>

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

// Creates the directories a file is to be stored in, when they are missing: a child
// window's directory is not made before its first file, and a refresh further up the tree
// may have purged it while a window below was still open.
void EnsureCacheDirectoryOf(const std::string &filePath);

// Deletes everything below `dir` (a path ending in "/"); `dir` itself stays, and a `dir`
// that was never made is left alone. Names with a dot are the cache's files, names without
// one its directories.
void PurgeDirectory(const std::string &dir);
