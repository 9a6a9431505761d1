/*
 * Creates a uniquely named empty file with mkstemps, closes it, returns its name.
 */
#include "jobs/ReplyFile.h"

#include <unistd.h>

#include <cstdlib>

std::string UniqueReplyFile(const char *prefix) {
    std::string name = std::string(prefix) + "XXXXXX.txt";
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}
