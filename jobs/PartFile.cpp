/*
 * Creates the part file beside its target under a random hidden name, retrying on name clashes.
 * commit() renames it over the target, while discard() closes and unlinks it; the destructor
 * always calls discard(). path_ is non-empty only while an unrenamed part file exists, so
 * discard() after a successful commit does nothing.
 */
#include "jobs/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace {

// Only EEXIST moves on to another name; any other open error leaves the object unopened.
constexpr int kAttempts = 100;
// Room for the dot, the random part and ".part" within a file name's 255 bytes.
constexpr std::size_t kLongestBase = 200;

// The part file's name in `directory`: hidden, after the target's own name where that fits.
std::string partName(const std::string &directory, const std::string &base, std::mt19937 &random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag(6, 'x');
    for (char &c : tag)
        c = kLetters[random() % (sizeof kLetters - 1)];
    // A base over 200 bytes becomes "tarvel", so a 230-byte name gives ".tarvel.<6 chars>.part".
    const std::string shown = base.size() <= kLongestBase ? base : std::string("tarvel");
    return directory + "." + shown + "." + tag + ".part";
}

} // namespace

PartFile::PartFile(std::string target)
    : target_(std::move(target)) {
    const std::size_t slash = target_.rfind('/');
    // For "dir/x.gif" the directory is "dir/" and the base "x.gif"; with no slash the part file
    // goes in the current directory.
    const std::string directory = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int i = 0; i < kAttempts; ++i) {
        std::string candidate = partName(directory, base, random);
        // O_EXCL: a name that exists, a link there included, is never opened.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        file_ = ::fdopen(fd, "wb");
        // On failure the new file is removed and path_ stays empty, so isOpen() is false.
        if (!file_) {
            ::close(fd);
            ::unlink(candidate.c_str());
            return;
        }
        path_ = std::move(candidate);
        return;
    }
}

PartFile::~PartFile() {
    discard();
}

bool PartFile::commit() {
    if (!file_)
        return false;
    // Flushing first makes buffered write errors count; the stream is closed either way.
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    // file_ is already null here, so discard() only unlinks the part file.
    if (!written || !closed || std::rename(path_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    path_.clear();
    return true;
}

void PartFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}
