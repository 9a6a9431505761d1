#include "transport/ConnectionSlots.h"

#include "platform/ActivityLog.h"
#include "transport/SocketOps.h"

#include <chrono>
#include <thread>

ConnectionSlot connectionSlots[kConnectionSlotCount];
std::atomic<int> activeConnectionSlots{5};

namespace detail {
std::function<void()> onConnectionScanMissed;
}

namespace {

// One pass over the slots in use; the claim is an atomic exchange, so two scanners never
// get the same slot. Yields after each busy slot so the holders can run.
int claimFreeSlot() {
    const int active = activeConnectionSlots.load();
    for (int i = 0; i < active; ++i) {
        int expected = 0;
        if (connectionSlots[i].busy.compare_exchange_strong(expected, 1))
            return i;
        std::this_thread::yield();
    }
    return -1;
}

} // namespace

int NetGetConnection(const CloseFlag *closed) {
    bool delayLogged = false;
    for (;;) {
        if (closed && closed->isSet())
            return -1;
        const int slot = claimFreeSlot();
        if (slot >= 0) {
            connectionSlots[slot].closed = closed;
            return slot;
        }
        if (!delayLogged) {
            LogMessage("NetGetConnection:Job Delayed");
            delayLogged = true;
        }
        if (detail::onConnectionScanMissed)
            detail::onConnectionScanMissed();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

int NetReleaseConnection(int slot) {
    ConnectionSlot &s = connectionSlots[slot];
    if (s.socket != kNoSocket || s.tls)
        NetCloseSocket(slot);
    s.socket = kNoSocket;
    s.tlsFailure.clear();
    s.closed = nullptr;
    s.busy.store(0);
    return slot;
}

bool NetSlotAbandoned(int slot) {
    const CloseFlag *closed = connectionSlots[slot].closed.load();
    return closed && closed->isSet();
}
