#pragma once

// What a transfer job (binary fetch, viewers, uuencoded fetch, terminal sessions) is
// started with. The window's fileExtension is rewritten by every selection, and a job may
// read its extension long after it started (once its connection is open and it proposes a
// file name), so the job gets its own copy: a second selection in the same window cannot
// change it under the job, and the job never reads a field the window thread writes.

#include "gopher/GopherItem.h"
#include "jobs/MenuWindowState.h"

#include <memory>
#include <string>

struct TransferJob {
    // The item chosen. The job keeps it rather than asking the list for its selection when
    // it runs: by then the user may have selected another item, or closed the window.
    std::shared_ptr<const GopherItem> item;
    // The extension for the file name the job proposes; empty for the terminal jobs.
    std::string fileExtension;
    // The window the item was chosen in: the job reports its status to state->client.
    std::shared_ptr<MenuWindowState> state;
};

// A job body; started on a thread of its own with its own reference to the record.
using TransferJobEntry = void (*)(std::shared_ptr<const TransferJob>);
