#include "jobs/UuencodedFetch.h"

#include "gopher/CacheTree.h"
#include "gopher/ServerName.h"
#include "jobs/ExternalPrograms.h"
#include "jobs/JobReports.h"
#include "jobs/PrivateDirectory.h"
#include "jobs/ProgramRun.h"
#include "jobs/UuencodedHeader.h"
#include "platform/ActivityLog.h"
#include "platform/FileRemovedOnThrow.h"
#include "platform/Settings.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"
#include "transport/TimeLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

constexpr char kNotConfigured[] = "UUDECODE program not configured";
constexpr char kRefused[] =
    "The UUENCODED file has a \"begin\" line of a form that is not known: nothing was decoded";
constexpr char kUnreadable[] = "The UUENCODED file %s could not be prepared for decoding";
constexpr char kNoDirectory[] = "The decoded files cannot be saved in %s";
constexpr char kNotStarted[] = "The UUDECODE program could not be started: %s";
constexpr char kNoFile[] = "The UUDECODE program made no file";
constexpr char kCompleted[] = "UUDECODE completed";

// What the status line says when the program did not end well, by how it ended.
struct EndText {
    ProgramEnd::Kind kind;
    const char *format; // with the exit status or signal as %d, where it has one
};

constexpr EndText kEndTexts[] = {
    {ProgramEnd::Exited, "The UUDECODE program failed (exit status %d)"},
    {ProgramEnd::Killed, "The UUDECODE program failed (signal %d)"},
    {ProgramEnd::TimedOut, "The UUDECODE program made no progress and was stopped"},
};

std::string endText(const ProgramEnd &end) {
    for (const EndText &entry : kEndTexts) {
        if (entry.kind == end.kind) {
            char text[96];
            std::snprintf(text, sizeof text, entry.format, end.status);
            return text;
        }
    }
    return {};
}

// SaveDir when set; else the desktop's download directory, made if missing. Never the
// current directory: it holds the profile, which a decoded "tarvel.ini" would replace.
QString destinationDirectory() {
    const QString saveDir = QString::fromUtf8(ReadSetting("SaveDir", "").c_str());
    if (!saveDir.isEmpty())
        return saveDir;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        QDir().mkpath(downloads);
    return downloads;
}

// "UUDECODE completed", naming the files that had to take another name than their own.
std::string completedText(const std::vector<MovedFile> &moved) {
    std::string text = kCompleted;
    const char *separator = ", ";
    for (const MovedFile &file : moved) {
        if (file.saved == PlainBaseName(file.made))
            continue;
        text += separator + PlainBaseName(file.made) + " saved as " + file.saved;
        separator = "; ";
    }
    return text;
}

// Runs the configured decoder on the stored file in a private directory and moves what it
// made into the destination. Returns the status text; empty when the window has closed.
std::string decode(const TransferJob &job, const std::string &fileName) {
    const ProgramCall configured = ConfiguredProgram(ReadSetting("UudecodePath", ""));
    if (configured.program.isEmpty()) {
        JobMessage(job, kNotConfigured);
        return kNotConfigured;
    }
    switch (ConfineUuencodedFile(fileName)) {
    case ConfineResult::Done:
        break;
    case ConfineResult::Refused:
        JobMessage(job, kRefused);
        return kRefused;
    default:
        return JobText(kUnreadable, fileName);
    }
    const QString destination = destinationDirectory();
    const std::string target = QFile::encodeName(destination).toStdString();
    PrivateDirectory privateDirectory(target);
    if (target.empty() || privateDirectory.path().empty())
        return JobText(kNoDirectory, destination.toStdString());
    ProgramCall call = configured;
    // The decoder runs elsewhere, so it gets the file by its full name.
    call.arguments.append(QFileInfo(QString::fromLocal8Bit(fileName.c_str())).absoluteFilePath());
    LogMessage("UUDecoding=%s", CommandLineText(call).toUtf8().constData());
    const ProgramEnd end =
        RunProgramIn(call, privateDirectory.path(), job.state->closed, CurrentTimeLimits().receive);
    if (end.kind == ProgramEnd::Closed)
        return {};
    if (end.kind == ProgramEnd::NotStarted) {
        const std::string text = JobText(kNotStarted, configured.program.toStdString());
        JobMessage(job, text);
        return text;
    }
    // A decoder that failed or was stopped leaves nothing: a torn file is not a download.
    if (!end.succeeded())
        return endText(end);
    const std::vector<MovedFile> moved = privateDirectory.moveFilesInto(target);
    return moved.empty() ? kNoFile : completedText(moved);
}

} // namespace

std::string UuencodedFileName(const std::string &cachePath) {
    std::string name = cachePath;
    if (!name.empty())
        name.pop_back();
    return name + ".uue";
}

void FetchUuencoded(std::shared_ptr<const TransferJob> job) {
    if (!job->item || WindowClosed(*job))
        return;
    const GopherItem &item = *job->item;
    JobStatus(*job, JobText("Connecting to %s...", ServerLabel(item.host(), item.port())));
    HeldSlot held(ConnectForItem(*job)); // goes back on every path, an exception included
    const int slot = held.index();
    if (slot < 0)
        return; // the status line names the failure
    const std::string fileName = UuencodedFileName(job->state->cachePath);
    // A refresh further up may have taken the directory beside the window's; it is made again
    // as a menu's or a document's would be.
    EnsureCacheDirectoryOf(fileName);
    const FileRemovedOnThrow removed(fileName);
    JobStatus(*job, JobText("Fetching UUEDNCODED file %s...", fileName));
    const int fetched = NetFetchText(job->state->client, slot,
                                     std::string(RequestSelector(item)).c_str(), fileName.c_str());
    // The decoder may take long: it must not hold a connection meanwhile.
    held.release();
    if (WindowClosed(*job)) {
        std::remove(fileName.c_str());
        return;
    }
    // Nothing, or only part of the file, came: an older file of the name or a torn one must
    // not be decoded as if it were the item, nor the fetch reported as done.
    if (fetched == kNoReply || fetched == kReplyCut) {
        JobStatus(*job, ServerStatusText(fetched == kNoReply ? "No reply from %s"
                                                             : "Reply from %s broken off",
                                         item.host(), item.port()));
        return;
    }
    const std::string status = decode(*job, fileName);
    if (WindowClosed(*job)) {
        std::remove(fileName.c_str()); // nothing the job wrote outlives the window
        return;
    }
    JobStatus(*job, status);
}
