#include "jobs/PrivateDirectory.h"

#include "jobs/UuencodedHeader.h"
#include "platform/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

// Enough for every real clash; a directory full beyond it is left alone.
constexpr int kMaxNameNumber = 9999;

// The private directory itself is never reached through a link; the destination is the
// person's choice and may well be one.
int openDirectory(const std::string &path, bool followLink) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// Renames without ever replacing: false with errno EEXIST when `to` is taken. Where the
// file system cannot rename that way, a hard link does the same check.
bool moveWithoutReplacing(int fromDir, const char *from, int toDir, const char *to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::linkat(fromDir, from, toDir, to, 0) != 0)
        return false;
    ::unlinkat(fromDir, from, 0);
    return true;
}

bool keepReadAndWriteBits(int dir, const char *name, mode_t mode) {
    if (::fchmodat(dir, name, mode & 0666, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    // Without /proc the C library cannot change a mode without following a link; the
    // directory is ours alone and its program has ended, so the check above still holds.
    return (errno == ENOTSUP || errno == ENOSYS) && ::fchmodat(dir, name, mode & 0666, 0) == 0;
}

// Moves one regular file under its first free name; the name used, or empty.
std::string moveOut(int fromDir, const char *made, int toDir) {
    const std::string base = PlainBaseName(made);
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        const std::string name = n == 1 ? base : FreeFileName(base, n);
        if (moveWithoutReplacing(fromDir, made, toDir, name.c_str()))
            return name;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

PrivateDirectory::PrivateDirectory(const std::string &parent) {
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += ".tarvel-decoding-XXXXXX";
    // mkdtemp makes it with mode 0700 under a name nobody could have taken before.
    if (::mkdtemp(pattern.data()))
        path_ = pattern;
}

PrivateDirectory::~PrivateDirectory() {
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored); // links are removed, never followed
}

std::vector<MovedFile> PrivateDirectory::moveFilesInto(const std::string &destination) {
    std::vector<MovedFile> moved;
    const FileDescriptor from(openDirectory(path_, false));
    const FileDescriptor to(openDirectory(destination, true));
    if (from.get() < 0 || to.get() < 0)
        return moved;
    DIR *listing = ::fdopendir(::dup(from.get()));
    if (!listing)
        return moved;
    std::vector<std::string> regular;
    while (const dirent *entry = ::readdir(listing)) {
        struct stat st {};
        if (::fstatat(from.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        // Read and write bits only, set before the file is anywhere the person looks.
        if (!keepReadAndWriteBits(from.get(), entry->d_name, st.st_mode))
            continue;
        regular.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const std::string &made : regular) {
        std::string saved = moveOut(from.get(), made.c_str(), to.get());
        if (!saved.empty())
            moved.push_back({made, std::move(saved)});
    }
    return moved;
}

std::string FreeFileName(const std::string &name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stem) + " (" + std::to_string(n) + ")" + name.substr(stem);
}
