/*
 * Serves Gopher over TLS on a loopback port by spawning a TLS terminator for each accepted
 * connection, with the connection as its stdin and stdout. Behind it, gophernicus serves the plain
 * server's document root. The constructor binds the listener and makes the first certificate and
 * configuration with openssl, then starts acceptLoop on its own thread. identities_ only grows,
 * and its newest entry applies to later connections. Spawned terminators are tracked in children_,
 * reaped as connections come in, and waited for or killed in the destructor.
 */
#include "tests/support/TlsGopherServer.h"

#include "tests/support/LoopbackSocket.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// A terminator that has not ended by then is stuck on a client that never finished.
constexpr auto kChildGrace = std::chrono::seconds(2);

// This is true once the child has been reaped, here or by an earlier waitpid (ECHILD). WNOHANG
// keeps it from blocking on a child that is still running.
bool finished(pid_t pid) {
    int status;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

// Starts `argv` with stdin and stdout on `in` and `out` (descriptors, or -1 for /dev/null)
// and the default signal handling, so that a client going away ends it. 0 when it failed.
pid_t spawn(const std::vector<std::string> &argv, int in, const fs::path &outFile) {
    // The pointers point into argv's strings, so argv must outlive the call. The list ends with
    // the null that posix_spawn expects.
    std::vector<char *> arguments;
    for (const auto &a : argv)
        arguments.push_back(const_cast<char *>(a.c_str()));
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto another number leaves the copy without close-on-exec: the child keeps
    // exactly its stdin and stdout, and no other socket of this process.
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, in, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                         outFile.empty() ? "/dev/null" : outFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // An empty mask unblocks every signal in the child, whatever this thread had blocked.
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    // The empty set is applied as the mask before SIGPIPE is added, so SIGPIPE is the only signal
    // reset to its default.
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so arguments[0] must be a full path, as kTerminator and
    // kOpenSsl are.
    if (posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environ) != 0)
        pid = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a tool to its end; whether it succeeded.
bool run(const std::vector<std::string> &argv, const fs::path &outFile = {}) {
    const pid_t pid = spawn(argv, -1, outFile);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::string readAll(const fs::path &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

bool TlsGopherServer::available() {
    return GopherServer::available() && ::access(kTerminator, X_OK) == 0 &&
           ::access(kOpenSsl, X_OK) == 0;
}

TlsGopherServer::TlsGopherServer() {
    if (!available())
        throw std::runtime_error(std::string(kTerminator) + " or " + kOpenSsl +
                                 " is not installed");
    const LoopbackSocket bound = BindLoopback(64);
    listener_ = bound.socket;
    port_ = bound.port;
    try {
        // The acceptor thread has not started yet, so closing the listener and rethrowing leaves
        // nothing running.
        identities_.push_back(makeIdentity("first"));
    } catch (...) {
        ::close(listener_);
        throw;
    }
    // The thread is started last, once identities_ holds an entry for spawnFor to read.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TlsGopherServer::~TlsGopherServer() {
    // The flag is set before the shutdown, so the accept4 failure that wakes the loop is read as a
    // stop rather than retried.
    stopping_ = true;
    // Wakes the accept that no client is coming for.
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);

    std::vector<pid_t> children;
    {
        std::lock_guard lock(childrenMutex_);
        // The list is swapped out under the lock. The acceptor has already joined, so no new pid
        // can be added.
        children.swap(children_);
    }
    // All children share one deadline: after 2 seconds in total, each one still running is killed
    // and reaped in turn.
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
}

TlsGopherServer::Identity TlsGopherServer::makeIdentity(const std::string &name) {
    Identity identity;
    const fs::path key = keys_.path() / (name + ".key");
    identity.certificate = keys_.path() / (name + ".crt");
    identity.configuration = keys_.path() / (name + ".conf");
    if (!run({kOpenSsl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
              "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout",
              key.string(), "-out", identity.certificate.string()}))
        throw std::runtime_error("tls gopher server: openssl req failed");
    const fs::path fingerprint = keys_.path() / (name + ".sha256");
    if (!run({kOpenSsl, "x509", "-in", identity.certificate.string(), "-noout", "-fingerprint",
              "-sha256"},
             fingerprint))
        throw std::runtime_error("tls gopher server: openssl x509 failed");
    // "sha256 Fingerprint=AB:CD:..."
    std::string text = readAll(fingerprint);
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw std::runtime_error("tls gopher server: no fingerprint in '" + text + "'");
    // Example: "sha256 Fingerprint=AB:CD\n" keeps "AB:CD" after erasing through '=' and trimming
    // the line ending.
    text.erase(0, equals + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    identity.fingerprint = text;

    // Inetd mode (no "accept"): the client is on stdin and stdout, and gophernicus runs behind
    // it, told this port so that its menus list their items here.
    std::ofstream config(identity.configuration);
    // port_ is this TLS port, so the menus that gophernicus produces list items reached through
    // the terminator rather than on the plain port.
    config << "pid =\n"
           << "syslog = no\n"
           << "output = /dev/null\n"
           << "debug = 0\n"
           << "TIMEOUTclose = 0\n"
           << "cert = " << identity.certificate.string() << "\n"
           << "key = " << key.string() << "\n"
           << "exec = " << GopherServer::kProgram << "\n"
           << "execArgs = gophernicus -nr -nm -ns -r " << plain_.root().string()
           << " -h 127.0.0.1 -p " << port_ << "\n";
    if (!config)
        throw std::runtime_error("tls gopher server: cannot write its configuration");
    return identity;
}

std::string TlsGopherServer::fingerprint() const {
    std::lock_guard lock(identityMutex_);
    return identities_.back().fingerprint;
}

fs::path TlsGopherServer::certificateFile() const {
    std::lock_guard lock(identityMutex_);
    return identities_.back().certificate;
}

void TlsGopherServer::useSecondCertificate() {
    // The identity is made outside the lock while openssl runs, and only the push is guarded. A
    // connection accepted meanwhile still gets the previous certificate.
    Identity second = makeIdentity("second");
    std::lock_guard lock(identityMutex_);
    identities_.push_back(std::move(second));
}

void TlsGopherServer::acceptLoop() {
    while (!stopping_) {
        // SOCK_CLOEXEC keeps this descriptor out of children spawned for other connections. spawn
        // duplicates it onto stdin and stdout for its own child only.
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (stopping_)
                break;
            // EINTR, an aborted connection or a passing shortage of descriptors.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ++connections_;
        spawnFor(connection);
        ::close(connection);
        // Reaping happens only here, after each connection. Finished terminators stay unreaped
        // until the next accept or the destructor.
        reapFinished();
    }
}

void TlsGopherServer::spawnFor(int connection) {
    fs::path configuration;
    {
        std::lock_guard lock(identityMutex_);
        configuration = identities_.back().configuration;
    }
    // A failed start leaves the client with a connection that closes at once.
    if (const pid_t pid = spawn({kTerminator, configuration.string()}, connection, {})) {
        std::lock_guard lock(childrenMutex_);
        children_.push_back(pid);
    }
}

void TlsGopherServer::reapFinished() {
    std::lock_guard lock(childrenMutex_);
    // finished reaps each ended child as it tests it, so the entries removed are no longer
    // zombies.
    std::erase_if(children_, finished);
}
