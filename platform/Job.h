#pragma once

// Job threads: every network transfer and every external program runs on a detached
// thread of its own. Nobody waits for a job or keeps a handle to it.

#include <cstddef>
#include <functional>
#include <memory>

// Stacks are never smaller than this: the sizes the jobs ask for were enough for the
// program's original runtime, but Qt, getaddrinfo and stdio need far more.
constexpr std::size_t kJobStackFloor = std::size_t(1) << 20;

using JobEntry = void (*)(void *);

// Starts entry(argument) on a detached thread with a stack of at least stackSize bytes.
// Returns false when the thread could not be started.
bool StartJob(JobEntry entry, std::size_t stackSize, void *argument);

// The general form the others build on.
bool StartJobThread(std::function<void()> body, std::size_t stackSize);

// The same for jobs that share a record with their window: the job holds its own
// reference, so the record outlives a window that is closed while the job runs.
template <class T>
bool StartJob(void (*entry)(std::shared_ptr<T>), std::size_t stackSize,
              std::shared_ptr<T> argument) {
    return StartJobThread([entry, arg = std::move(argument)]() mutable { entry(std::move(arg)); },
                          stackSize);
}

// The stack size the running job asked for (0 outside a job), as kept for the job.
std::size_t JobRequestedStackSize();
// The stack size the running job actually got (0 outside a job).
std::size_t JobActualStackSize();
