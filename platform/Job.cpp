#include "platform/Job.h"

#include "platform/ActivityLog.h"
#include "platform/Messages.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <new>

namespace {

struct JobStart {
    std::function<void()> body;
    std::size_t requested;
    std::size_t actual;
    JobFailureReport onFailure;
};

thread_local std::size_t requestedStack = 0;
thread_local std::size_t actualStack = 0;

constexpr const char *kOutOfMemory = "out of memory";

// Runs the body; the reason it ended on an exception, or an empty text when it returned.
// The reason is copied out of the exception before anything else runs: the exception
// object is gone once the handler ends.
std::string runBody(const std::function<void()> &body) {
    try {
        body();
        return {};
    } catch (const std::bad_alloc &) {
        return kOutOfMemory;
    } catch (const std::exception &e) {
        const char *what = e.what();
        return what && *what ? what : "unknown error";
    } catch (...) {
        return "unknown error";
    }
}

// Logging and reporting may themselves fail (memory is short, say); the job ends either way.
void reportFailure(const JobFailureReport &onFailure, const std::string &reason) {
    try {
        LogMessage("Job failed: %s", reason.c_str());
        if (onFailure)
            onFailure(reason.c_str());
    } catch (...) {
    }
}

void *runJob(void *raw) {
    std::unique_ptr<JobStart> start(static_cast<JobStart *>(raw));
    requestedStack = start->requested;
    actualStack = start->actual;
    std::string reason;
    try {
        reason = runBody(start->body);
    } catch (...) {
        reason = kOutOfMemory; // only copying the reason can throw here
    }
    if (!reason.empty())
        reportFailure(start->onFailure, reason);
    return nullptr;
}

} // namespace

bool StartJobThread(std::function<void()> body, std::size_t stackSize, JobFailureReport onFailure) {
    const std::size_t actual = std::max(stackSize, kJobStackFloor);
    auto start = std::make_unique<JobStart>(
        JobStart{std::move(body), stackSize, actual, std::move(onFailure)});

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, actual);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, runJob, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return false;
    start.release(); // the thread owns it now
    return true;
}

bool StartJob(JobEntry entry, std::size_t stackSize, void *argument, JobFailureReport onFailure) {
    return StartJobThread([entry, argument] { entry(argument); }, stackSize, std::move(onFailure));
}

std::string JobFailureText(const char *reason) {
    return std::string("The job failed: ") + (reason ? reason : "");
}

JobFailureReport StatusLineFailureReport(WindowHandle window) {
    return [window = std::move(window)](const char *reason) {
        const std::string text = JobFailureText(reason);
        SendMsg(window, UM_STATUS, text.c_str());
    };
}

JobFailureReport TextViewFailureReport(WindowHandle view) {
    return [view = std::move(view)](const char *reason) {
        const std::string text = JobFailureText(reason);
        const MsgResult length = SendMsg(view, MLM_QUERYTEXTLENGTH);
        SendMsg(view, MLM_DELETE, 0, length);
        SendMsg(view, MLM_INSERT, text.data(), text.size());
    };
}

std::size_t JobRequestedStackSize() {
    return requestedStack;
}
std::size_t JobActualStackSize() {
    return actualStack;
}
