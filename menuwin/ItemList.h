#pragma once

// The container operations that jobs ask of a window's item list. Each is a message sent
// to the list, so it runs on the window thread while the job waits.

#include "gopher/GopherItem.h"
#include "platform/Messaging.h"

// Container messages of item lists; a separate set from the window messages.
constexpr int CM_ALLOCRECORD = WM_USER + 0x200;      // count -> first record of a chain
constexpr int CM_INSERTRECORD = WM_USER + 0x201;     // first record, count
constexpr int CM_REMOVERECORD = WM_USER + 0x202;     // all records, freed
constexpr int CM_INVALIDATERECORD = WM_USER + 0x203; // repaint the whole list

GopherItem *AllocItemRecords(const WindowHandle &list, int count);
int InsertItemRecords(const WindowHandle &list, GopherItem *first, int count);
void RemoveAllItemRecords(const WindowHandle &list);
void InvalidateItemRecords(const WindowHandle &list);
