#pragma once

// What the benchmarks share: timing a peer as a whole process, the median of runs, and the
// process's own memory.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A whole process with its output sent to `output`; a negative time when it failed.
inline double timeCommand(std::vector<const char *> argv, const char *output) {
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr,
                                    const_cast<char *const *>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double s = seconds(start, Clock::now());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline long statusBytes(const char *key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0 && line[length] == ':')
            return std::atol(line.c_str() + length + 1) * 1024;
    return -1;
}

} // namespace bench
