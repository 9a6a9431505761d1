#pragma once

// A fresh, empty directory only this user can enter, for a program whose output names come
// from a server (the uudecode program). Whatever the program makes there stays there until
// the job looks at it: only regular files are moved out, under plain base names, with the
// read and write bits of their mode, and never over a file that exists; the directory goes
// with the rest when the object does.

#include <string>
#include <vector>

struct MovedFile {
    std::string made;  // the name the program gave it
    std::string saved; // the name it has in the destination
};

class PrivateDirectory {
public:
    // Made inside `parent`, so that its files move out by a rename; empty path() when it
    // could not be made.
    explicit PrivateDirectory(const std::string &parent);
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory &) = delete;
    PrivateDirectory &operator=(const PrivateDirectory &) = delete;

    const std::string &path() const { return path_; }

    // Moves each regular file into `destination` (symbolic links, directories and anything
    // else stay and go with the directory). A name taken there is kept: the file gets the
    // first free name of FreeFileName's series instead.
    std::vector<MovedFile> moveFilesInto(const std::string &destination);

private:
    std::string path_;
};

// The `n`th name tried for `name` (n >= 2) once it is taken: "name (n).ext", the number
// before the last extension.
std::string FreeFileName(const std::string &name, int n);
