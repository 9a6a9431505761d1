#include "menuwin/ItemList.h"

GopherItem *AllocItemRecords(const WindowHandle &list, int count) {
    return MsgPointer<GopherItem>(SendMsg(list, CM_ALLOCRECORD, count, 0));
}

int InsertItemRecords(const WindowHandle &list, GopherItem *first, int count) {
    return static_cast<int>(SendMsg(list, CM_INSERTRECORD, PointerParam(first), count));
}

void RemoveAllItemRecords(const WindowHandle &list) {
    SendMsg(list, CM_REMOVERECORD, 0, 0);
}

void InvalidateItemRecords(const WindowHandle &list) {
    SendMsg(list, CM_INVALIDATERECORD, 0, 0);
}
