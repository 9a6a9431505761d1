#pragma once

// The attribute request of a Gopher+ item: a job that asks the item's server for the item's
// attribute blocks ("selector TAB !") and shows them, without their header lines, in the
// view of the "Additional Information" dialog.

#include "gopher/GopherItem.h"
#include "platform/CloseFlag.h"
#include "platform/Messaging.h"

#include <atomic>
#include <cstddef>
#include <memory>

// Stack the information job asks for.
constexpr std::size_t kGopherPlusJobStackSize = 20000;

// What a dialog shares with its job; each dialog has its own.
struct GopherPlusRequest {
    WindowHandle view; // a TextView
    std::shared_ptr<const GopherItem> item;
    // Set by the dialog as it closes: the job then stops at its next step and shows nothing.
    CloseFlag closed;
    // 1 while the job runs; the dialog sets it as it starts the job, the job clears it.
    std::atomic<int> busy{0};
};

// The text the view shows while the reply is on its way.
constexpr const char *kGopherPlusLoadingText = "Loading Gopher+ information...";

// The job body, started with StartJob(FetchGopherPlusInfo, kGopherPlusJobStackSize, request)
// after the dialog has set `busy`.
void FetchGopherPlusInfo(std::shared_ptr<GopherPlusRequest> request);
