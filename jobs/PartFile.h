#pragma once

// A file that is written beside the name it is meant for and takes that name only once it
// is whole. A fetch that fails (a silent server, a reset part-way, a window closed) then
// leaves the chosen name as it was, a file the person chose to replace included, and leaves
// no part behind: the part file goes with this object unless it was put in place.

#include <cstdio>
#include <string>

class PartFile {
public:
    // Creates a new, empty part file in the directory of `target`, under a name no other
    // file has (made afresh, never an existing file or link followed). isOpen() says
    // whether that worked.
    explicit PartFile(std::string target);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    bool isOpen() const { return file_ != nullptr; }
    FILE *stream() const { return file_; }
    const std::string &path() const { return path_; }

    // Closes the part file and renames it over the target. False when a write, the close or
    // the rename failed; the part file is gone then and the target is as it was.
    bool commit();

private:
    void discard();

    std::string target_;
    std::string path_;
    FILE *file_ = nullptr;
};
