#include "transport/SocketWait.h"

#include "transport/ConnectionSlots.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

WaitResult WaitForSocket(int slot, int s, short events, SocketClock::time_point deadline) {
    for (;;) {
        if (NetSlotAbandoned(slot))
            return WaitResult::Abandoned;
        // Looks once even when no time is left, so a wait of 0 ms still sees what is there.
        const auto left =
            std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - SocketClock::now()),
                     std::chrono::milliseconds(0));
        pollfd p{s, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min(left, kCloseCheckInterval).count()));
        if (n > 0)
            return WaitResult::Ready;
        if (n < 0 && errno != EINTR)
            return WaitResult::Failed;
        if (left.count() == 0)
            return WaitResult::TimedOut;
    }
}
