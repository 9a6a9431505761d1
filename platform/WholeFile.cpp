/*
 * Replaces a file by writing to a mkstemp-made file beside it, giving that file the old one's
 * permission bits, flushing and fsyncing it, and only then renaming it over the original. Any
 * failure on the way removes the temporary file and leaves the original as it was.
 */
#include "platform/WholeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

bool ReplaceFileWhole(const char *name, std::string_view bytes, mode_t newFileMode) {
    std::string temporary = std::string(name) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    struct stat old {};
    ::fchmod(fd, ::stat(name, &old) == 0 ? old.st_mode & 07777 : newFileMode);
    FILE *file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        std::remove(temporary.c_str());
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool written =
        std::fflush(file) == 0 && std::ferror(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), name) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
