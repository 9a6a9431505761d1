#pragma once

// The process-wide connection slots that bound concurrent transfers: a job holds a slot
// for the length of its transfer, and the slot carries its socket.

#include <atomic>
#include <functional>

constexpr int kNoSocket = -1;
constexpr int kConnectionSlotCount = 20;

struct ConnectionSlot {
    int socket = kNoSocket;   // written only by the job that holds the slot
    std::atomic<int> busy{0}; // 0 free, 1 handed out
};

extern ConnectionSlot connectionSlots[kConnectionSlotCount];

// Slots 0 to activeConnectionSlots - 1 are handed out; start-up sets 5.
extern std::atomic<int> activeConnectionSlots;

// Blocks until a slot is free and returns its index, the lowest free one.
int NetGetConnection();

// Closes the slot's socket if it holds one and frees the slot. Returns the index.
int NetReleaseConnection(int slot);

namespace detail {
// Test seam: called on the waiting thread after a scan found no free slot, before it sleeps.
extern std::function<void()> onConnectionScanMissed;
} // namespace detail
