#include "platform/ActivityLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

std::atomic<int> loggingEnabled{0};

namespace {

constexpr const char *kLogFile = "tarvel.log";
constexpr int kMessageBuffer = 4096;

// Never destroyed: job threads may still log while the process exits.
std::mutex &logMutex() {
    static auto *m = new std::mutex;
    return *m;
}

// Guarded by logMutex(). Null until the log is open, so a message that comes earlier (a
// profile write while the command line is read, say) is dropped.
FILE *logStream = nullptr;
bool reportedOpenFailure = false;

// Seconds and hundredths of the current local time: "%02d:%02d->".
void writeTimeStamp(FILE *f) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    std::fprintf(f, "%02d:%02d->", local.tm_sec % 60, static_cast<int>(now.tv_nsec / 10000000));
}

// Caller holds logMutex(); the whole line goes out under it so lines of two threads never mix.
int writeLine(const char *text) {
    if (!logStream)
        return 0;
    writeTimeStamp(logStream);
    std::fprintf(logStream, "%s\n", text);
    return std::fflush(logStream);
}

} // namespace

void OpenActivityLog() {
    std::lock_guard lock(logMutex());
    std::remove(kLogFile);
    if (!loggingEnabled)
        return;
    logStream = std::fopen(kLogFile, "w");
    if (!logStream) {
        // The program goes on without a log; say so once where a developer will see it.
        if (!reportedOpenFailure)
            std::fprintf(stderr, "Tarvel: cannot create %s; logging is off\n", kLogFile);
        reportedOpenFailure = true;
        return;
    }
    writeLine("Log Open");
}

int LogMessage(const char *format, ...) {
    if (!loggingEnabled)
        return 0;
    char message[kMessageBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    std::lock_guard lock(logMutex());
    return writeLine(message);
}

void CloseActivityLog() {
    std::lock_guard lock(logMutex());
    if (!loggingEnabled || !logStream)
        return;
    writeLine("Log Closed");
    std::fclose(logStream);
    logStream = nullptr;
}
