#pragma once

// Puts the binary, viewer, uuencoded and terminal jobs into the dispatch's job table.
// Start-up calls it once, on the window thread, before any menu window opens.
void InstallTransferJobs();
