/*
 * Builds record batches for jobs and passes the list's container operations on as messages that
 * the list's model carries out. A batch is one shared array whose records are chained through
 * `next` before a job fills them.
 */
#include "menuwin/ItemList.h"

#include <new>

ItemBatch MakeItemBatch(int count) {
    if (count <= 0)
        return {};
    ItemBatch batch;
    try {
        batch = {std::make_shared<GopherItem[]>(count), count};
    } catch (const std::bad_alloc &) {
        return {}; // a menu too large for memory lists nothing rather than ending the program
    }
    // Chains each record to the one after it; with a count of 3, records 0, 1 and 2 link in order.
    for (int i = 0; i + 1 < count; ++i)
        batch.records[i].next = &batch.records[i + 1];
    return batch;
}

int InsertItemBatch(const WindowHandle &list, const ItemBatch &batch, int count) {
    // The batch goes by address; the list shares its records and returns how many it inserted.
    return static_cast<int>(SendMsg(list, CM_INSERTRECORD, PointerParam(&batch), count));
}

void RemoveAllItemRecords(const WindowHandle &list) {
    SendMsg(list, CM_REMOVERECORD, 0, 0);
}

void InvalidateItemRecords(const WindowHandle &list) {
    SendMsg(list, CM_INVALIDATERECORD, 0, 0);
}
