#include "tests/support/PyGopherServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// A port nobody listens on right now. The server binds it itself a moment later; another
// program taking it in between is unlikely on a test machine, and startup then fails loudly.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), length);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// The packaged configuration, pointed at our root and port, on loopback only, in the
// foreground, without chroot or syslog.
std::string configFor(const fs::path &dir, int port) {
    std::ifstream in(PyGopherServer::kConfig);
    std::stringstream text;
    text << in.rdbuf();
    std::string c = text.str();
    const auto set = [&c](const std::string &key, const std::string &value) {
        c = std::regex_replace(c, std::regex("(^|\n)#? *" + key + " = [^\n]*"),
                               "$1" + key + " = " + value, std::regex_constants::format_first_only);
    };
    set("port", std::to_string(port));
    set("root", (dir / "root").string());
    set("usechroot", "no");
    set("detach", "no");
    set("pidfile", (dir / "pid").string());
    set("logmethod", "none");
    set("interface", "127.0.0.1");
    set("servername", "127.0.0.1");
    // No directory listing cache: tests add files while it runs, and a listing being cached
    // by one request is read half-written by the next.
    set("cachetime", "0");
    return c;
}

} // namespace

bool PyGopherServer::available() {
    return ::access(kProgram, X_OK) == 0 && ::access(kConfig, R_OK) == 0;
}

PyGopherServer::PyGopherServer() {
    std::string pattern = (fs::temp_directory_path() / "tarvel-pygopherd-XXXXXX").string();
    if (!available() || !::mkdtemp(pattern.data()))
        throw std::runtime_error("pygopherd is not installed");
    dir_ = pattern;
    fs::create_directory(dir_ / "root");
    port_ = freePort();
    std::ofstream(dir_ / "pygopherd.conf") << configFor(dir_, port_);

    const std::string config = (dir_ / "pygopherd.conf").string();
    const std::string log = (dir_ / "server.log").string();
    const char *argv[] = {kProgram, config.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Its own process group, so that stopping it also stops the children it forks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const int failed = posix_spawn(&pid_, kProgram, &actions, &attributes,
                                   const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("pygopherd did not start");
    for (int i = 0; i < 200 && !accepts(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!accepts(port_))
        throw std::runtime_error("pygopherd does not accept connections");
}

PyGopherServer::~PyGopherServer() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void PyGopherServer::addFile(const fs::path &relative, const std::string &bytes) {
    const fs::path path = dir_ / "root" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string PyGopherServer::log() const {
    std::ifstream in(dir_ / "server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
