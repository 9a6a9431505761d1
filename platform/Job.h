#pragma once

// Job threads: every network transfer and every external program runs on a detached
// thread of its own. Nobody waits for a job or keeps a handle to it.
//
// A job that meets the unexpected ends that job, never the program: an exception that
// escapes a job's body (an allocation a huge reply made fail included) is caught on the
// job's thread, after the body has unwound and so released what it held, and handed to the
// job's failure report.

#include "platform/Messaging.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Stacks are never smaller than this: the sizes the jobs ask for were enough for the
// program's original runtime, but Qt, getaddrinfo and stdio need far more.
constexpr std::size_t kJobStackFloor = std::size_t(1) << 20;

using JobEntry = void (*)(void *);

// Told, on the job's thread, why the job's body ended on an exception: its what(), or
// "out of memory" for a failed allocation. The report must not throw itself; if it does,
// that is swallowed too.
using JobFailureReport = std::function<void(const char *reason)>;

// Starts entry(argument) on a detached thread with a stack of at least stackSize bytes.
// Returns false when the thread could not be started.
bool StartJob(JobEntry entry, std::size_t stackSize, void *argument,
              JobFailureReport onFailure = {});

// The general form the others build on. Every job failure also writes one line to the
// activity log ("Job failed: <reason>"), whether or not the job has a report of its own.
bool StartJobThread(std::function<void()> body, std::size_t stackSize,
                    JobFailureReport onFailure = {});

// The same for jobs that share a record with their window: the job holds its own
// reference, so the record outlives a window that is closed while the job runs.
template <class T>
bool StartJob(void (*entry)(std::shared_ptr<T>), std::size_t stackSize, std::shared_ptr<T> argument,
              JobFailureReport onFailure = {}) {
    return StartJobThread([entry, arg = std::move(argument)]() mutable { entry(std::move(arg)); },
                          stackSize, std::move(onFailure));
}

// The status text of a failed job: "The job failed: <reason>".
std::string JobFailureText(const char *reason);

// A report for jobs of menu and article windows: the failure goes to the window's status
// line (UM_STATUS). Nothing happens when the window is gone.
JobFailureReport StatusLineFailureReport(WindowHandle window);

// A report for the jobs of dialogs that show their answer in a text view: the failure
// replaces the view's text, so the previous answer cannot pass for this one.
JobFailureReport TextViewFailureReport(WindowHandle view);

// The stack size the running job asked for (0 outside a job), as kept for the job.
std::size_t JobRequestedStackSize();
// The stack size the running job actually got (0 outside a job).
std::size_t JobActualStackSize();
