#pragma once

// The container operations that jobs ask of a window's item list. Each is a message sent
// to the list, so it runs on the window thread while the job waits.

#include "gopher/GopherItem.h"
#include "platform/Messages.h"

#include <memory>

// Records a job fills, allocated as one batch and linked through `next`. The job owns the
// batch while it parses into it; the insert gives the list a share. A list that goes away
// meanwhile (its window closed, the program quit) therefore frees nothing the job writes.
struct ItemBatch {
    std::shared_ptr<GopherItem[]> records;
    int size = 0;
};

// A batch of `count` empty records. An empty batch for a count of 0 or less and for one that
// cannot be allocated: the menu then lists nothing.
ItemBatch MakeItemBatch(long count);

// Appends the first `count` records of the batch in one insertion, without repainting.
// Returns the number inserted: 0 when the list is gone.
int InsertItemBatch(const WindowHandle &list, const ItemBatch &batch, int count);
void RemoveAllItemRecords(const WindowHandle &list);
void InvalidateItemRecords(const WindowHandle &list);
