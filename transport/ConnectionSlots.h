#pragma once

// The process-wide connection slots that bound concurrent transfers: a job holds a slot
// for the length of its transfer, and the slot carries its socket.

#include "platform/CloseFlag.h"

#include <atomic>
#include <functional>
#include <string>

struct ssl_st;

constexpr int kNoSocket = -1;
constexpr int kConnectionSlotCount = 20;

struct ConnectionSlot {
    int socket = kNoSocket; // written only by the job that holds the slot
    // The TLS session over the socket once NetStartTls has made one; the socket operations
    // go through it. Freed with the socket.
    ssl_st *tls = nullptr;
    std::string tlsFailure;   // why the last NetStartTls failed
    std::atomic<int> busy{0}; // 0 free, 1 handed out
    // The close flag of the window the holder works for, if any: the slot's waits end once
    // it is set. The holder keeps the flag alive until it releases the slot.
    std::atomic<const CloseFlag *> closed{nullptr};
};

extern ConnectionSlot connectionSlots[kConnectionSlotCount];

// Slots 0 to activeConnectionSlots - 1 are handed out; start-up sets 5.
extern std::atomic<int> activeConnectionSlots;

// Blocks until a slot is free and returns its index, the lowest free one. With a close
// flag, the wait ends with -1 once the flag is set (a closed window's job must not hold
// later fetches back), and the slot's connect and receive waits end when it is set.
int NetGetConnection(const CloseFlag *closed = nullptr);

// Whether the window that the slot's holder works for has closed.
bool NetSlotAbandoned(int slot);

// Closes the slot's socket (and its TLS session) if it holds one and frees the slot. Returns
// the index.
int NetReleaseConnection(int slot);

// A held slot that goes back on every path out of the scope that holds it, an exception
// included. release() gives it back early; the guard then does nothing more.
class HeldSlot {
public:
    // Takes over `slot` as NetGetConnection returned it; -1 holds nothing.
    explicit HeldSlot(int slot)
        : slot_(slot) {}
    ~HeldSlot() { release(); }
    HeldSlot(const HeldSlot &) = delete;
    HeldSlot &operator=(const HeldSlot &) = delete;

    int index() const { return slot_; }
    void release() {
        if (slot_ >= 0)
            NetReleaseConnection(slot_);
        slot_ = -1;
    }

private:
    int slot_;
};

namespace detail {
// Test seam: called on the waiting thread after a scan found no free slot, before it sleeps.
extern std::function<void()> onConnectionScanMissed;
} // namespace detail
