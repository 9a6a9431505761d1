/*
 * Runs an external gopher server program on loopback for tests, one process per connection. The
 * constructor makes a world-readable temporary root and a listener on a port the kernel picks,
 * then acceptLoop, on its own thread, spawns the program for each client with the connection as
 * its stdin and stdout. addFile and addFileBy put files under the root, creating parent
 * directories first. children_, guarded by childrenMutex_, holds pids not yet reaped: acceptLoop
 * reaps finished ones after each accept, and the destructor waits for the rest, kills stragglers
 * and deletes the root.
 */
#include "tests/support/GopherServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

// Children get this process's environment.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Mode 0644 for files and 0755 for directories, so the served tree can be read by any user.
constexpr auto kWorldReadableFile =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr auto kWorldReadableDirectory = fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec;

// A child that has not ended by then is stuck on a client that never sent its request.
constexpr auto kChildGrace = std::chrono::seconds(2);

// WNOHANG gives 0 while the child runs. ECHILD also counts as finished, since such a pid is
// already reaped or no child of this process.
bool finished(pid_t pid) {
    int status;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

} // namespace

bool GopherServer::available() {
    return ::access(kProgram, X_OK) == 0;
}

GopherServer::GopherServer() {
    if (!available())
        throw std::runtime_error(std::string(kProgram) + " is not installed");

    // mkdtemp replaces the XXXXXX in place, in the string's own buffer.
    std::string pattern = (fs::temp_directory_path() / "tarvel-gopher-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("gopher server: mkdtemp failed");
    root_ = pattern;
    fs::permissions(root_, kWorldReadableDirectory);

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address asks for port 0; getsockname then reads back the port the kernel gave.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // A throwing constructor runs no destructor, so the socket and root are released here.
        if (listener_ >= 0)
            ::close(listener_);
        std::error_code ec;
        fs::remove_all(root_, ec);
        throw std::runtime_error("gopher server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The accept thread is stopped before children_ is taken, so no spawn can add a pid after the
// swap.
GopherServer::~GopherServer() {
    stopping_ = true;
    // Wakes the accept that no client is coming for.
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);

    std::vector<pid_t> children;
    {
        std::lock_guard lock(childrenMutex_);
        children.swap(children_);
    }
    // One deadline covers all children, so the whole wait is about kChildGrace however many are
    // left, checked every 10 ms.
    const auto deadline = std::chrono::steady_clock::now() + kChildGrace;
    for (const pid_t pid : children) {
        while (!finished(pid)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// A path directly under the root needs no directory; "dir/sub/f" makes addDirectory create dir and
// dir/sub.
fs::path GopherServer::prepare(const fs::path &relative) {
    const fs::path path = root_ / relative;
    if (path.has_parent_path() && path.parent_path() != root_)
        addDirectory(path.parent_path().lexically_relative(root_));
    return path;
}

void GopherServer::addDirectory(const fs::path &relative) {
    fs::path current = root_;
    for (const auto &part : relative) {
        current /= part;
        // create_directory only reports an existing directory, and the permissions are set again
        // each time.
        fs::create_directory(current);
        fs::permissions(current, kWorldReadableDirectory);
    }
}

// The first call of fill hands over all of bytes and the second leaves the piece empty, which ends
// the writing; empty bytes gives an empty file.
void GopherServer::addFile(const fs::path &relative, const std::string &bytes) {
    bool written = false;
    addFileBy(relative, [&](std::string &piece) {
        if (!written)
            piece = bytes;
        written = true;
    });
}

// fill is called again and again with a cleared piece until it leaves it empty. The stream closes
// at the end of the block, before the permissions are set.
void GopherServer::addFileBy(const fs::path &relative,
                             const std::function<void(std::string &)> &fill) {
    const fs::path path = prepare(relative);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string piece;
        for (;;) {
            piece.clear();
            fill(piece);
            if (piece.empty())
                break;
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
        if (!out)
            throw std::runtime_error("gopher server: cannot write " + path.string());
    }
    fs::permissions(path, kWorldReadableFile);
}

void GopherServer::acceptLoop() {
    while (!stopping_) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (stopping_)
                break;
            // EINTR, an aborted connection or a passing shortage of descriptors.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ++connections_;
        // The parent closes its copy after spawning; the child keeps only its duplicates.
        spawnFor(connection);
        ::close(connection);
        reapFinished();
    }
}

void GopherServer::spawnFor(int connection) {
    const std::string root = root_.string();
    const std::string port = std::to_string(port_);
    const char *argv[] = {kProgram, "-nr",       "-nm", "-ns",        "-r",   root.c_str(),
                          "-h",     "127.0.0.1", "-p",  port.c_str(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto another number leaves the copy without close-on-exec: the child keeps
    // exactly its stdin and stdout, and no other socket of this process.
    posix_spawn_file_actions_adddup2(&actions, connection, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, connection, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The host program may ignore SIGPIPE or block signals; the server gets the defaults so
    // that a client going away ends it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The empty set becomes the mask before SIGPIPE is added, so no signal is blocked and only
    // SIGPIPE is reset to its default.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid;
    const int failed = posix_spawn(&pid, kProgram, &actions, &attributes,
                                   const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return; // the client sees the connection close with no reply
    // Only pids that were really spawned are recorded, for reaping or killing later.
    std::lock_guard lock(childrenMutex_);
    children_.push_back(pid);
}

void GopherServer::reapFinished() {
    std::lock_guard lock(childrenMutex_);
    // Called after each accept, so a long run does not keep finished children as zombies.
    std::erase_if(children_, finished);
}
