#include "jobs/ProgramRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait looks at the program and the window: a close is acted on within it.
constexpr std::chrono::milliseconds kPollInterval{20};

// The bytes and entries the program has made in the directory so far; a change is progress.
long long directoryGrowth(const std::string &directory) {
    DIR *d = ::opendir(directory.c_str());
    if (!d)
        return -1;
    long long growth = 0;
    while (const dirent *entry = ::readdir(d)) {
        struct stat st {};
        if (::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            growth += st.st_size + 1;
    }
    ::closedir(d);
    return growth;
}

// The words of the call as the argument vector of exec.
class Argv {
public:
    explicit Argv(const ProgramCall &call) {
        // A relative path names a program from here, not from the directory it runs in.
        const bool relative = call.program.contains(u'/') && QDir::isRelativePath(call.program);
        words_.push_back(QFile::encodeName(relative ? QDir::current().absoluteFilePath(call.program)
                                                    : call.program));
        for (const QString &argument : call.arguments)
            words_.push_back(QFile::encodeName(argument));
        for (QByteArray &word : words_)
            pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    char *const *data() { return pointers_.data(); }

private:
    std::vector<QByteArray> words_;
    std::vector<char *> pointers_;
};

// Started in a process group of its own, so that a kill reaches what it started too, with
// the default reaction to every signal and none blocked, whatever this thread has set.
pid_t spawn(const ProgramCall &call, const std::string &directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    Argv argv(call);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv.data()[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void killAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The end of a program that ended by itself, or nothing when it still runs. It is looked
// at before it is reaped: its process group is still its own then, and whatever it started
// and left behind is killed before it could go on writing into the directory.
bool ended(pid_t pid, ProgramEnd &end) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno == EINTR)
            return false;
        end = {ProgramEnd::Exited, 0}; // reaped elsewhere: what it left must tell
        return true;
    }
    if (info.si_pid == 0)
        return false;
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        end = {ProgramEnd::Exited, WEXITSTATUS(status)};
    else
        end = {ProgramEnd::Killed, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
    return true;
}

} // namespace

ProgramEnd RunProgramIn(const ProgramCall &call, const std::string &directory,
                        const CloseFlag &closed, std::chrono::milliseconds quietLimit) {
    if (call.program.isEmpty())
        return {};
    const pid_t pid = spawn(call, directory);
    if (pid < 0)
        return {};
    long long growth = directoryGrowth(directory);
    Clock::time_point deadline = Clock::now() + quietLimit;
    ProgramEnd end;
    while (!ended(pid, end)) {
        if (closed.isSet()) {
            killAndReap(pid);
            return {ProgramEnd::Closed, 0};
        }
        if (Clock::now() >= deadline) {
            const long long now = directoryGrowth(directory);
            if (now == growth) {
                killAndReap(pid);
                return {ProgramEnd::TimedOut, 0};
            }
            growth = now;
            deadline = Clock::now() + quietLimit;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return end;
}
