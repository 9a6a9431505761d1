#pragma once

// The container operations that jobs ask of a window's item list. Each is a message sent
// to the list, so it runs on the window thread while the job waits.

#include "gopher/GopherItem.h"
#include "platform/Messages.h"

GopherItem *AllocItemRecords(const WindowHandle &list, int count);
int InsertItemRecords(const WindowHandle &list, GopherItem *first, int count);
void RemoveAllItemRecords(const WindowHandle &list);
void InvalidateItemRecords(const WindowHandle &list);
