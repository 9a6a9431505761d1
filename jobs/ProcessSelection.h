#pragma once

// What happens to an item the user chooses in a menu window: decided by the item's type
// alone, through one table. The dispatch never touches the network: it sends the window
// one of its private messages, whose handler opens the new window or dialog, or starts a
// job thread, or hands a web link to the desktop (gopher/WebLink.h), or refuses.

#include "gopher/GopherItem.h"
#include "jobs/MenuWindowState.h"
#include "jobs/TransferJob.h"

#include <memory>

// The job bodies the dispatch can start, each null until the part that builds it installs
// it at start-up. A type whose job is still null fills the window's extension and starts
// nothing. Window thread only.
struct TransferJobs {
    TransferJobEntry fetchBinary = nullptr;
    TransferJobEntry fetchUuencoded = nullptr;
    TransferJobEntry viewImage = nullptr;
    TransferJobEntry viewVideo = nullptr;
    TransferJobEntry playSound = nullptr;
    TransferJobEntry startTelnet = nullptr;
    TransferJobEntry startTn3270 = nullptr;
};
extern TransferJobs transferJobs;

// Carries out what item's type calls for, for the menu window whose state is `state`:
// messages go to state->client and are handled before this returns; a job is started with
// its own copy of the extension and not waited for. Empties state->fileExtension first and
// logs "ProcessSelection:" with the display string. Window thread only.
void ProcessSelection(const std::shared_ptr<const GopherItem> &item,
                      const std::shared_ptr<MenuWindowState> &state);
