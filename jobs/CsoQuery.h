#pragma once

// The phone-book query of a CSO item: a job that asks the item's nameserver with the query
// the dialog built and shows the reply, lightly cleaned, in the dialog's result view.
//
// Each dialog has its own record, shared with its jobs, so a dialog closed while a query
// runs never leaves the job with freed memory; the job then leaves the dialog alone.

#include "gopher/GopherItem.h"
#include "platform/CloseFlag.h"
#include "platform/Messaging.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Stack the query job asks for.
constexpr std::size_t kCsoJobStackSize = 20000;

struct CsoQuery {
    WindowHandle resultsView; // a TextView
    std::shared_ptr<const GopherItem> item;

    // The fields as the user typed them, at most 255 bytes each.
    std::string name;
    std::string phone;
    std::string address;
    std::string email;

    // 1 from the start to the end of a query; the dialog sets it as it starts the job, so a
    // second OK pressed at once is refused too.
    std::atomic<int> busy{0};
    // Set by the dialog as it closes: the job then stops at its next step and shows nothing.
    CloseFlag closed;
};

// "query" with a Name, Phone, Address and EMail term for each filled field, in that order,
// each value in double quotes, then CR LF; just "query" when every field is empty. A value
// cannot leave its quotes: a double quote or a control character in it becomes a blank.
std::string BuildCsoQueryLine(std::string_view name, std::string_view phone,
                              std::string_view address, std::string_view email);

// The job body, started with StartJob(RunCsoQuery, kCsoJobStackSize, query) after the
// dialog has set `busy`. Clears `busy` when done.
void RunCsoQuery(std::shared_ptr<CsoQuery> query);
