#pragma once

// The real program in processes of its own, for what only separate processes show: one
// program per data directory, and the desktop starting it. Each runs on the offscreen
// platform in the data directory it is given; the tests read what it logged there.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A loopback server address that refuses connections, so a started program needs no dialog
// and no network beyond loopback.
constexpr const char *kRefusingServerOption = "-s127.0.0.1:1";

// A program left running for the test: on destruction it is continued if stopped, then
// killed by its PID and reaped.
class RunningTarvel {
public:
    RunningTarvel(
        const std::filesystem::path &directory, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~RunningTarvel();
    RunningTarvel(const RunningTarvel &) = delete;
    RunningTarvel &operator=(const RunningTarvel &) = delete;

    qint64 pid() const { return process_.processId(); }
    // Sends the signal to this program only.
    void signal(int number);
    // Kills it and waits for its end.
    void kill();

private:
    QProcess process_;
};

struct EndedTarvel {
    bool ended = false; // false: still running past the test's bound, then killed
    bool crashed = false;
    int code = -1;
    std::string errors; // its stderr
};

// Starts the program and waits for its end, within a bound meant only to catch a hang.
EndedTarvel
RunTarvelToEnd(const std::filesystem::path &directory, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The lines of "tarvel.log" in directory without their time stamps.
std::vector<std::string> LogLines(const std::filesystem::path &directory);

// Waits until the log in directory holds line, within a bound meant only to catch a hang.
bool WaitForLogLine(const std::filesystem::path &directory, const std::string &line);

// Every file and directory below root, with its size and modification time, to show that a
// process wrote nothing there.
std::map<std::string, std::string> DirectorySnapshot(const std::filesystem::path &root);
