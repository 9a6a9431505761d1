#include "jobs/BinaryFetch.h"

#include "gopher/ServerName.h"
#include "jobs/BinaryFileName.h"
#include "jobs/ExternalPrograms.h"
#include "jobs/JobReports.h"
#include "jobs/PartFile.h"
#include "platform/ActivityLog.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "transport/ConnectionSlots.h"
#include "transport/ReceiveRoutines.h"

#include <cstdio>

namespace {

struct Viewer {
    const char *gotLog; // null: no log line
    const char *starting;
    const char *programKey;
    const char *notConfigured;
};

constexpr Viewer kImageViewer = {
    "Got binary:%s", "Starting Viewer ...", "ImagePath",
    "The Image has been saved, but Image Viewer program not configured"};
constexpr Viewer kVideoViewer = {
    nullptr, "Starting Video Viewer ...", "VideoPath",
    "The Video has been saved, but Video Viewer program has not been configured"};
constexpr Viewer kSoundPlayer = {
    nullptr, "Starting Audio Player ...", "SoundPath",
    "The Audio has been saved, but Audio Player program has not been configured"};

// Asks the window thread for the file name; "" when the user did not confirm or the
// window is gone.
std::string askFileName(const TransferJob &job) {
    SaveAsRequest request{job.item->display(), job.item->selector(), job.fileExtension, {}};
    SendMsg(job.state->client, UM_SAVEAS, &request);
    return WindowClosed(job) ? std::string() : request.chosen;
}

void startViewer(const TransferJob &job, const Viewer &viewer, const std::string &saved) {
    const ProgramCall configured = ConfiguredProgram(ReadSetting(viewer.programKey, ""));
    if (configured.program.isEmpty()) {
        JobMessage(job, viewer.notConfigured);
        return;
    }
    ProgramCall call = configured;
    call.arguments.append(QString::fromLocal8Bit(saved.c_str()));
    if (!StartProgram(call))
        JobMessage(job, JobText("The viewer program could not be started: %s",
                                configured.program.toStdString()));
}

void view(const TransferJob &job, const Viewer &viewer) {
    if (!job.item)
        return;
    const std::string saved = FetchBinary(job);
    if (viewer.gotLog)
        LogMessage(viewer.gotLog, saved.c_str());
    if (saved.empty() || WindowClosed(job))
        return;
    JobStatus(job, viewer.starting);
    startViewer(job, viewer, saved);
    JobStatus(job, "");
}

// Fetches the item into `chosen` through a part file beside it. The status text of a fetch
// that failed; empty when the file is whole under its name, or when the window closed.
std::string fetchInto(const TransferJob &job, int slot, const std::string &chosen) {
    const GopherItem &item = *job.item;
    PartFile part(chosen);
    if (!part.isOpen())
        return JobText("%s could not be written", chosen);
    JobStatus(job, JobText("Fetching %s...", chosen));
    const int result = NetFetchBinaryInto(
        job.state->client, slot, std::string(RequestSelector(item)).c_str(), part.stream());
    // A whole file is the person's, also when the window closed just after it came.
    if (result == 0)
        return part.commit() ? std::string() : JobText("%s could not be written", chosen);
    // Nothing or a part of the reply is no file: the chosen name stays as it was.
    if (WindowClosed(job))
        return {};
    return ServerStatusText(result == kNoReply ? "No reply from %s" : "Reply from %s broken off",
                            item.host(), item.port());
}

} // namespace

std::string FetchBinary(const TransferJob &job) {
    if (!job.item || WindowClosed(job))
        return {};
    const GopherItem &item = *job.item;
    JobStatus(job, JobText("Connecting to %s...", ServerLabel(item.host(), item.port())));
    HeldSlot held(ConnectForItem(job)); // goes back on every path, an exception included
    const int slot = held.index();
    if (slot < 0)
        return {};
    const std::string chosen = askFileName(job);
    const std::string failure = chosen.empty() ? std::string() : fetchInto(job, slot, chosen);
    held.release();
    if (WindowClosed(job))
        return {};
    if (chosen.empty()) {
        JobStatus(job, "");
        return {};
    }
    if (!failure.empty()) {
        JobStatus(job, failure);
        return {};
    }
    JobStatus(job, "Binary load completed");
    return chosen;
}

void FetchBinaryJob(std::shared_ptr<const TransferJob> job) {
    FetchBinary(*job);
}

void ViewImage(std::shared_ptr<const TransferJob> job) {
    view(*job, kImageViewer);
}

void ViewVideo(std::shared_ptr<const TransferJob> job) {
    view(*job, kVideoViewer);
}

void PlaySound(std::shared_ptr<const TransferJob> job) {
    view(*job, kSoundPlayer);
}
