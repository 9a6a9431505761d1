#pragma once

// A real pygopherd on a free loopback port, with a document root of its own. It serves
// Gopher+ menus (items with a "+" field) and ends them without a lone-dot line.

#include <filesystem>
#include <string>

#include <sys/types.h>

class PyGopherServer {
public:
    static constexpr const char *kProgram = "/usr/sbin/pygopherd";
    static constexpr const char *kConfig = "/etc/pygopherd/pygopherd.conf";

    // Starts the server and waits until it accepts connections. Throws when it cannot.
    PyGopherServer();
    ~PyGopherServer();
    PyGopherServer(const PyGopherServer &) = delete;
    PyGopherServer &operator=(const PyGopherServer &) = delete;

    static bool available();
    int port() const { return port_; }
    // What the server wrote to its standard output and error.
    std::string log() const;
    // Paths are relative to the document root; parents are created.
    void addFile(const std::filesystem::path &relative, const std::string &bytes);

private:
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};
