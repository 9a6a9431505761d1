#pragma once

// A menu window's jobs. A job needs no set-up of its own to talk to windows: it starts with
// its own reference to the window's state, reports to the window only with UM_STATUS (and
// asks the item list for its container operations), and simply returns when done.

#include "jobs/MenuWindowState.h"
#include "platform/Job.h"
#include "platform/Messages.h"

using MenuJobEntry = void (*)(std::shared_ptr<MenuWindowState>);

inline bool StartMenuJob(MenuJobEntry entry, std::size_t stackSize,
                         std::shared_ptr<MenuWindowState> state) {
    // A job that ends on an exception says so in the window's status line.
    JobFailureReport onFailure = StatusLineFailureReport(state->client);
    return StartJob(entry, stackSize, std::move(state), std::move(onFailure));
}

// Shows `text` in the status line of the window that started the job.
inline void ReportStatus(const MenuWindowState &state, const char *text) {
    SendMsg(state.client, UM_STATUS, text);
}
