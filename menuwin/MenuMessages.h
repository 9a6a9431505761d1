#pragma once

// The private messages between windows and jobs. The same number means different things
// to different kinds of window; each name says which meaning the sender intends.

#include "platform/Messaging.h"

constexpr int UM_OPENWINDOW = WM_USER + 1;   // menu or article window: open with an item
constexpr int UM_MAINSETTINGS = WM_USER + 1; // main window, posted to itself
constexpr int UM_OPENSERVER = WM_USER + 2;   // main window, posted to itself
constexpr int UM_RESTOREMAIN = WM_USER + 3;  // main window, posted to itself
static_assert(UM_STATUS == WM_USER + 4);     // status text; see platform/Messaging.h
constexpr int UM_LOADMENU = WM_USER + 5;
constexpr int UM_OPENCHILDMENU = WM_USER + 6;
constexpr int UM_OPENBOOKMARK = WM_USER + 7;
constexpr int UM_INDEXSEARCH = WM_USER + 8;
constexpr int UM_OPENTEXT = WM_USER + 9;
constexpr int UM_SETSERVER = WM_USER + 10;
constexpr int UM_CSOSEARCH = WM_USER + 11;
