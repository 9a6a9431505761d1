/*
 * Helpers through which a transfer job reaches its menu window: status texts and message boxes go
 * to the window named in the job's shared state, and ConnectForItem claims a connection slot and
 * opens it, giving the slot back on every path that returns -1.
 */
#include "jobs/JobReports.h"

#include "gopher/RequestText.h"
#include "gopher/ServerName.h"
#include "jobs/MenuJob.h"
#include "jobs/SecureConnect.h"
#include "platform/Messages.h"
#include "transport/ConnectionSlots.h"
#include "transport/SocketOps.h"

#include <cstdio>

void JobStatus(const TransferJob &job, const std::string &text) {
    ReportStatus(*job.state, text.c_str());
}

std::string JobText(const char *format, const std::string &value) {
    // Measures the length first with a null buffer; a negative result (an encoding error) leaves
    // the text empty. For example, "Loading %s" with "a.txt" gives 13.
    const int length = std::snprintf(nullptr, 0, format, value.c_str());
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    // The size plus one covers the terminating null that snprintf writes into the string's own
    // spare byte.
    std::snprintf(text.data(), text.size() + 1, format, value.c_str());
    return text;
}

void JobMessage(const TransferJob &job, const std::string &text) {
    SendMsg(job.state->client, UM_JOBMESSAGE, text.c_str());
}

bool WindowClosed(const TransferJob &job) {
    return job.state->closed.isSet();
}

int ConnectForItem(const TransferJob &job) {
    const GopherItem &item = *job.item;
    if (const std::string refusal = RequestRefusal(item); !refusal.empty()) {
        JobStatus(job, refusal);
        return -1;
    }
    // The wait for a slot ends without one when the window closes.
    const int slot = NetGetConnection(&job.state->closed);
    if (slot < 0)
        return -1;
    // The window may close just as the slot is granted; the slot is then given back, not kept.
    if (WindowClosed(job)) {
        NetReleaseConnection(slot);
        return -1;
    }
    std::string failure;
    const int opened = OpenServerConnection(slot, item.host(), item.port(), item.tls,
                                            job.state->client, job.state->closed, failure);
    // A connection that opened while the window closed is still released.
    if (opened == 0 && !WindowClosed(job))
        return slot;
    NetReleaseConnection(slot);
    // The person must see that nothing came, and why.
    if (!failure.empty())
        JobStatus(job, failure);
    return -1;
}
