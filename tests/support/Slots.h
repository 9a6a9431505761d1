#pragma once

// Whether the jobs of a test gave their connection slots back: a job that ends, fails or
// meets a closed window must never keep one.

#include "transport/ConnectionSlots.h"

// How many of the slots in use (`activeConnectionSlots`) no job holds.
inline int FreeSlots() {
    int free = 0;
    for (int i = 0; i < activeConnectionSlots; ++i)
        free += connectionSlots[i].busy.load() == 0 ? 1 : 0;
    return free;
}

// No slot at all is held.
inline bool SlotsFree() {
    for (const auto &slot : connectionSlots)
        if (slot.busy.load() != 0)
            return false;
    return true;
}
