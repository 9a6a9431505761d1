#pragma once

// Binary items: fetched into a file whose name the user confirms in the "Save As" dialog,
// and for images, video and sound then handed to the viewer the user configured.

#include "jobs/TransferJob.h"

#include <memory>
#include <string>

// Fetches the job's item into a file the user names, the connection open (and idle) while
// the dialog is shown. The reply is written beside that name and takes it only once the
// server has closed after sending it whole, so a fetch that fails leaves the name as it was.
// Gives back the saved file's name; empty when nothing was saved (no connection, the dialog
// cancelled, no reply or a reply broken off, which the status line names, or the window
// closed meanwhile). Runs on a job thread.
std::string FetchBinary(const TransferJob &job);

// Job bodies: types 4, 5 and 9 (the fetch alone), images (g, I, :), video (;) and sound
// (<, s).
void FetchBinaryJob(std::shared_ptr<const TransferJob> job);
void ViewImage(std::shared_ptr<const TransferJob> job);
void ViewVideo(std::shared_ptr<const TransferJob> job);
void PlaySound(std::shared_ptr<const TransferJob> job);
