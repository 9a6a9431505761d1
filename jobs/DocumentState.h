#pragma once

// The record an article window shares with its article job. The window fills it on the
// window thread before it starts the job and does not change it afterwards; the job holds
// its own reference, so closing the window while the job runs never leaves the job with
// freed memory (its messages to the window and the view then simply return at once).

#include "gopher/GopherItem.h"
#include "platform/CloseFlag.h"
#include "platform/Messaging.h"

#include <atomic>
#include <memory>
#include <string>

struct DocumentState {
    WindowHandle window;     // the article window: status texts and its title
    WindowHandle view;       // its text view (a TextView), filled by the job
    std::string articleFile; // the cache file, e.g. "3/7/4.art"
    GopherItem item;         // the window's own copy of the selected item
    CloseFlag closed;        // set when the window closes or goes away
    // Set by the job when the reply broke off: the cache file then holds only a part, which
    // the window keeps for Save and Print while it is open and deletes as it goes, so that
    // the next opening fetches the article again rather than show the part as the whole.
    // Shared by copies, as the close flag is.
    std::shared_ptr<std::atomic<bool>> cutShort = std::make_shared<std::atomic<bool>>(false);
};
