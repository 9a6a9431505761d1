#pragma once

// A file a job is writing, removed when an exception unwinds the scope that writes it: a
// job that ends on an exception leaves no part of a reply behind to pass later for the
// whole. The normal paths decide for themselves what to keep; the guard leaves them alone.

#include <cstdio>
#include <exception>
#include <string>

class FileRemovedOnThrow {
public:
    explicit FileRemovedOnThrow(std::string path)
        : path_(std::move(path)) {}
    ~FileRemovedOnThrow() {
        if (std::uncaught_exceptions() > exceptions_ && !path_.empty())
            std::remove(path_.c_str());
    }
    FileRemovedOnThrow(const FileRemovedOnThrow &) = delete;
    FileRemovedOnThrow &operator=(const FileRemovedOnThrow &) = delete;

private:
    std::string path_;
    int exceptions_ = std::uncaught_exceptions();
};
