#include "jobs/ItemList.h"

#include <unistd.h>

#include <limits>
#include <new>

namespace {

// Bytes of memory the machine has; no allocation can be larger.
double memoryOfMachine() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize)
                                     : std::numeric_limits<double>::max();
}

} // namespace

ItemBatch MakeItemBatch(long count) {
    // A list counts its rows in an int. A batch larger than the machine's memory is not even
    // asked for: some allocators end the program rather than report such a request.
    if (count <= 0 || count > std::numeric_limits<int>::max() ||
        static_cast<double>(count) * sizeof(GopherItem) > memoryOfMachine())
        return {};
    ItemBatch batch;
    try {
        batch = {std::make_shared<GopherItem[]>(static_cast<std::size_t>(count)),
                 static_cast<int>(count)};
    } catch (const std::bad_alloc &) {
        return {}; // a menu too large for memory lists nothing rather than ending the program
    }
    for (int i = 0; i + 1 < batch.size; ++i)
        batch.records[i].next = &batch.records[i + 1];
    return batch;
}

int InsertItemBatch(const WindowHandle &list, const ItemBatch &batch, int count) {
    return static_cast<int>(SendMsg(list, CM_INSERTRECORD, &batch, count));
}

void RemoveAllItemRecords(const WindowHandle &list) {
    SendMsg(list, CM_REMOVERECORD);
}

void InvalidateItemRecords(const WindowHandle &list) {
    SendMsg(list, CM_INVALIDATERECORD);
}
