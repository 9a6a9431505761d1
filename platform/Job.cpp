#include "platform/Job.h"

#include <pthread.h>

#include <algorithm>

namespace {

struct JobStart {
    std::function<void()> body;
    std::size_t requested;
    std::size_t actual;
};

thread_local std::size_t requestedStack = 0;
thread_local std::size_t actualStack = 0;

void *runJob(void *raw) {
    std::unique_ptr<JobStart> start(static_cast<JobStart *>(raw));
    requestedStack = start->requested;
    actualStack = start->actual;
    start->body();
    return nullptr;
}

} // namespace

bool StartJobThread(std::function<void()> body, std::size_t stackSize) {
    const std::size_t actual = std::max(stackSize, kJobStackFloor);
    auto start = std::make_unique<JobStart>(JobStart{std::move(body), stackSize, actual});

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

bool StartJob(JobEntry entry, std::size_t stackSize, void *argument) {
    return StartJobThread([entry, argument] { entry(argument); }, stackSize);
}

std::size_t JobRequestedStackSize() {
    return requestedStack;
}
std::size_t JobActualStackSize() {
    return actualStack;
}
