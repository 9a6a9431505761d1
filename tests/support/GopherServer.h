#pragma once

// A real Gopher server for tests and the benchmark: gophernicus (an inetd-style server that
// answers one request on stdin/stdout) behind a small listener of our own on a loopback
// port. Listening ourselves on port 0 means no free-port race; each accepted connection
// gets a fresh gophernicus process, as inetd would start it.

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

class GopherServer {
public:
    static constexpr const char *kProgram = "/usr/sbin/gophernicus";

    // Makes an empty world-readable document root and starts listening. Throws when the
    // server program is missing or the port cannot be opened.
    GopherServer();
    // Stops accepting, then waits a moment for the server processes still running and
    // kills the ones that do not end.
    ~GopherServer();
    GopherServer(const GopherServer &) = delete;
    GopherServer &operator=(const GopherServer &) = delete;

    static bool available();

    int port() const { return port_; }
    // Connections accepted so far: a cached menu must be shown without one.
    int connections() const { return connections_.load(); }
    const std::filesystem::path &root() const { return root_; }

    // Paths are relative to the document root; missing parent directories are created. The
    // server only serves what everybody may read, so files get 0644 and directories 0755.
    // A file named "gophermap" replaces the generated menu of its directory.
    void addFile(const std::filesystem::path &relative, const std::string &bytes);
    void addDirectory(const std::filesystem::path &relative);
    // For files too large to build in memory at once: `fill` is called with an empty buffer
    // and appends the next piece of the file to it, until it leaves the buffer empty.
    void addFileBy(const std::filesystem::path &relative,
                   const std::function<void(std::string &)> &fill);

private:
    std::filesystem::path prepare(const std::filesystem::path &relative);
    void acceptLoop();
    void spawnFor(int connection);
    void reapFinished();

    std::filesystem::path root_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::mutex childrenMutex_;
    std::vector<pid_t> children_;
};
