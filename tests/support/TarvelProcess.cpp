/*
 * Starts the program under test as a child process in a given data directory on the offscreen
 * platform, through prepare. RunningTarvel leaves it running, and RunTarvelToEnd waits for its
 * end. Tests then inspect what it left behind: LogLines strips time stamps from the log it wrote,
 * WaitForLogLine polls that log until a line appears, and DirectorySnapshot records each entry so
 * two snapshots can be compared.
 */
#include "tests/support/TarvelProcess.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QThread>

#include <signal.h>

#include <algorithm>
#include <sstream>

namespace {

// Bounds that only catch a hang, long enough for a sanitizer build on a busy machine.
constexpr int kHangMilliseconds = 30000;
constexpr int kPollMilliseconds = 20;
constexpr size_t kTimeStampLength = 7; // "ss:hh->"

void prepare(QProcess &process, const std::filesystem::path &directory,
             const QStringList &arguments, QProcessEnvironment environment) {
    // The environment is a copy, so the offscreen platform is added whatever the caller passed,
    // and the child needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(directory.string()));
    process.setProgram(QStringLiteral(TARVEL_PROGRAM));
    process.setArguments(arguments);
}

} // namespace

RunningTarvel::RunningTarvel(const std::filesystem::path &directory, const QStringList &arguments,
                             const QProcessEnvironment &environment) {
    prepare(process_, directory, arguments, environment);
    // Its output goes straight to the test's own stdout and stderr instead of being captured.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    process_.waitForStarted(kHangMilliseconds);
}

RunningTarvel::~RunningTarvel() {
    kill();
}

void RunningTarvel::signal(int number) {
    if (process_.state() != QProcess::NotRunning && process_.processId() > 0)
        ::kill(static_cast<pid_t>(process_.processId()), number);
}

void RunningTarvel::kill() {
    if (process_.state() == QProcess::NotRunning)
        return;
    signal(SIGCONT);
    process_.kill();
    process_.waitForFinished(kHangMilliseconds);
}

EndedTarvel RunTarvelToEnd(const std::filesystem::path &directory, const QStringList &arguments,
                           const QProcessEnvironment &environment) {
    QProcess process;
    prepare(process, directory, arguments, environment);
    process.start();
    EndedTarvel ended;
    // `ended` is false when the bound passes first. The program is then killed, so exitStatus and
    // exitCode describe a finished process.
    ended.ended = process.waitForFinished(kHangMilliseconds);
    if (!ended.ended) {
        process.kill();
        process.waitForFinished(kHangMilliseconds);
    }
    ended.crashed = process.exitStatus() == QProcess::CrashExit;
    ended.code = process.exitCode();
    // Channels are not forwarded here, so stderr is still buffered in the QProcess and can be read
    // after the end.
    ended.errors = process.readAllStandardError().toStdString();
    return ended;
}

std::vector<std::string> LogLines(const std::filesystem::path &directory) {
    std::istringstream in(ReadFile(directory / "tarvel.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.size() > kTimeStampLength ? line.substr(kTimeStampLength) : "");
    return lines;
}

bool WaitForLogLine(const std::filesystem::path &directory, const std::string &line) {
    // The whole log is reread on each poll, and a match needs the entire line after its time
    // stamp.
    const QDeadlineTimer deadline(kHangMilliseconds);
    while (!deadline.hasExpired()) {
        const auto lines = LogLines(directory);
        if (std::find(lines.begin(), lines.end(), line) != lines.end())
            return true;
        QThread::msleep(kPollMilliseconds);
    }
    return false;
}

std::map<std::string, std::string> DirectorySnapshot(const std::filesystem::path &root) {
    std::map<std::string, std::string> snapshot;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto status = entry.symlink_status();
        std::ostringstream facts;
        // Each value holds the entry type and modification time, and for regular files also the
        // size and full contents, so any change to an entry gives a different string.
        facts << static_cast<int>(status.type()) << ' '
              << entry.last_write_time().time_since_epoch().count();
        if (entry.is_regular_file())
            facts << ' ' << entry.file_size() << ' ' << ReadFile(entry.path());
        snapshot[entry.path().lexically_relative(root).string()] = facts.str();
    }
    return snapshot;
}
