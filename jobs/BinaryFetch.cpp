#include "jobs/BinaryFetch.h"

#include "gopher/ServerName.h"
#include "jobs/BinaryFileName.h"
#include "jobs/ExternalPrograms.h"
#include "jobs/JobReports.h"
#include "platform/Messages.h"
#include "shell/ActivityLog.h"
#include "shell/Settings.h"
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
    SaveAsRequest request{job.item->display(), job.fileExtension, {}};
    SendMsg(job.state->client, UM_SAVEAS, PointerParam(&request), 0);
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
    std::string saved = askFileName(job);
    int result = 0;
    if (!saved.empty()) {
        JobStatus(job, JobText("Fetching %s...", saved));
        result = NetFetchBinary(job.state->client, slot, std::string(RequestSelector(item)).c_str(),
                                saved.c_str());
    }
    held.release();
    if (WindowClosed(job)) {
        // A transfer the close cut short leaves nothing behind; a finished one is the
        // user's file.
        if (!saved.empty() && result != 0)
            std::remove(saved.c_str());
        return {};
    }
    if (saved.empty())
        JobStatus(job, "");
    else if (result != 0)
        JobStatus(job, JobText("Binary load broken off: %s is incomplete", saved));
    else
        JobStatus(job, "Binary load completed");
    return saved;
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
