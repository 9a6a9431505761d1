#include "jobs/UuencodedFetch.h"

#include "gopher/ServerName.h"
#include "jobs/ExternalPrograms.h"
#include "jobs/JobReports.h"
#include "platform/FileRemovedOnThrow.h"
#include "shell/ActivityLog.h"
#include "shell/Settings.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Runs the configured decoder on the stored file. It writes the decoded file into its
// working directory: SaveDir when set, else ours.
void decode(const TransferJob &job, const std::string &fileName) {
    const ProgramCall configured = ConfiguredProgram(ReadSetting("UudecodePath", ""));
    if (configured.program.isEmpty()) {
        JobMessage(job, "UUDECODE program not configured");
        return;
    }
    // The name on the "begin" line is the server's choice; only its base name is used.
    if (!ConfineUuencodedNames(fileName))
        return; // what cannot be read back is not handed on unchecked
    const QString saveDir = QString::fromUtf8(ReadSetting("SaveDir", "").c_str());
    ProgramCall call = configured;
    // The decoder runs elsewhere, so it gets the file by its full name.
    call.arguments.append(QFileInfo(QString::fromLocal8Bit(fileName.c_str())).absoluteFilePath());
    LogMessage("UUDecoding=%s", CommandLineText(call).toUtf8().constData());
    if (!StartProgram(call, saveDir.isEmpty() ? QDir::currentPath() : saveDir))
        JobMessage(job, JobText("The UUDECODE program could not be started: %s",
                                configured.program.toStdString()));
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
    const FileRemovedOnThrow removed(fileName);
    JobStatus(*job, JobText("Fetching UUEDNCODED file %s...", fileName));
    const int fetched = NetFetchText(job->state->client, slot,
                                     std::string(RequestSelector(item)).c_str(), fileName.c_str());
    if (WindowClosed(*job)) {
        held.release();
        std::remove(fileName.c_str());
        return;
    }
    // Nothing, or only part of the file, came: an older file of the name or a torn one must
    // not be decoded as if it were the item, nor the fetch reported as done.
    if (fetched == kNoReply || fetched == kReplyCut) {
        held.release();
        JobStatus(*job, ServerStatusText(fetched == kNoReply ? "No reply from %s"
                                                             : "Reply from %s broken off",
                                         item.host(), item.port()));
        return;
    }
    decode(*job, fileName);
    held.release();
    JobStatus(*job, "UUDECODE completed");
}
