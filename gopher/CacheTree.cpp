/*
 * Builds the relative path strings of the cache tree and empties its directories. The path helpers
 * only join a directory string that ends in "/" with a number, a file name or a suffix. The purge
 * walks a directory depth first: it deletes files, empties each subdirectory before removing it,
 * and logs every deletion.
 */
#include "gopher/CacheTree.h"

#include "platform/ActivityLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

std::string ServerCachePath(long number) {
    return std::to_string(number) + "/";
}

std::string MenuFilePath(const std::string &dir) {
    return dir + kMenuFileName;
}

std::string ChildCachePath(const std::string &dir, long position) {
    return dir + std::to_string(position) + "/";
}

std::string ArticleFilePath(const std::string &dir, long position) {
    return dir + std::to_string(position) + ".art";
}

std::string SearchFilePath(const std::string &dir) {
    std::string path = dir;
    // Only one trailing "/" is dropped, so "3/4/" becomes "3/4" and then "3/4.sch".
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path + ".sch";
}

void EnsureCacheDirectoryOf(const std::string &filePath) {
    const std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    std::error_code ignored; // a store that still cannot open its file stores nothing
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
}

namespace {

void removeDirectory(const std::string &path) {
    // rmdir removes only an empty directory, which is why purge empties it first; a failure is
    // only logged, as its errno.
    const int rc = ::rmdir(path.c_str()) == 0 ? 0 : errno;
    LogMessage("Deleting directory:%s : rc=%d", path.c_str(), rc);
}

// Deletes everything below `dir`. A directory that is not there has nothing to delete.
void purge(const std::string &dir) {
    std::error_code ec;
    // A missing directory sets ec and yields no entries, so nothing is deleted.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string path = dir + name;
        if (name.find('.') != std::string::npos) {
            LogMessage("Deleting file:%s", path.c_str());
            std::remove(path.c_str());
            continue;
        }
        purge(path + "/");
        removeDirectory(path);
    }
}

} // namespace

void PurgeDirectory(const std::string &dir) {
    purge(dir);
}
