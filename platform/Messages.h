#pragma once

// Every private message number of the program, and what its two parameters carry.
//
// A window's handler reads its parameters through the helpers at the end of this header
// (MsgText, MsgPointer, ParamLow, ...), and a sender packs them with the matching ones
// (TextParam, PointerParam, MakeParam), so the conversions between a parameter and what it
// carries are written in one place. Pointers and texts are read before the send returns:
// the sender may free or reuse them at once. Jobs include this header, never a window's, to
// talk to a window.
//
// Sets that share numbers are told apart by their receivers: the tool bar's own messages,
// the window messages and the menu windows' and main window's start-up steps each mean
// something only to their own kind of window.

#include "platform/Messaging.h"

#include <cstdint>

constexpr int WM_USER = 4096;

// --- Window messages: menu, article and main windows --------------------------------------

// Menu window: p1 `const std::shared_ptr<const GopherItem> *`, the item that opens the
// window, or 0 for a root or bookmark window; p2 the server's directory number (root), the
// item's position (child, search) or 0 (bookmark).
// Article window: p1 `const MenuWindowState *` of the opening menu window; p2 the item's
// position in that window's list.
constexpr int UM_OPENWINDOW = WM_USER + 1;
// Main window, posted to itself: reads the printer setting, lays out, posts UM_OPENSERVER.
constexpr int UM_MAINSETTINGS = WM_USER + 1;
// Main window, posted to itself: opens the current server's root menu window. No parameters.
constexpr int UM_OPENSERVER = WM_USER + 2;
// Main window, posted to itself: places the frame, makes the work area. No parameters.
constexpr int UM_RESTOREMAIN = WM_USER + 3;
// Menu and article windows: p1 a NUL-terminated status text (TextParam), p2 0. The text is
// copied before the send returns. A job that reports every received chunk would otherwise
// pay a cross-thread round trip per chunk, so status sends from other threads are
// coalesced: the window shows the latest text, a few dozen times a second at most, and
// always before any later message of the same job.
constexpr int UM_STATUS = WM_USER + 4;
// Menu window: p1 the window's cache path (TextParam); p2 nonzero for an index-search
// result window.
constexpr int UM_LOADMENU = WM_USER + 5;
// Menu window: opens the list's selected item as a child menu. p1 and p2 unused.
constexpr int UM_OPENCHILDMENU = WM_USER + 6;
// Menu window: p1 `const BookmarkItem *` to open in a new window; p2 0.
constexpr int UM_OPENBOOKMARK = WM_USER + 7;
// Menu window: asks for a query and opens the selected item's search result. p1, p2 unused.
constexpr int UM_INDEXSEARCH = WM_USER + 8;
// Menu window: opens the selected item in an article window. p1 and p2 unused.
// Article window: p1 `const GopherItem *`, the item it shows (copied); p2 0.
constexpr int UM_OPENTEXT = WM_USER + 9;
// Menu window: p1 the directory number, or -1 to keep the cache path; p2 the host name
// (TextParam).
constexpr int UM_SETSERVER = WM_USER + 10;
// Menu window: opens the CSO phone book dialog for the selected item. p1 and p2 unused.
constexpr int UM_CSOSEARCH = WM_USER + 11;
// Menu window, sent by a transfer job: runs the "Save As" file dialog, which must live on the
// window thread, owned by the window. p1 `SaveAsRequest *` (jobs/BinaryFileName.h), whose
// `chosen` the handler fills; p2 0. The job waits for the answer.
constexpr int UM_SAVEAS = WM_USER + 12;
// Menu window, sent by a transfer job: shows a message box owned by the main window. p1 the
// text (TextParam); p2 0. Returns when the person has closed the box.
constexpr int UM_JOBMESSAGE = WM_USER + 13;

// Any window with a title: p1 the new title (TextParam), copied by the handler; p2 0.
constexpr int WM_SETWINDOWTEXT = WM_USER + 0x100;

// A command for the window: p1 low 16 bits the command number (MakeParam(command, 0)); p2 0.
// Menus, accelerators and tool-bar buttons all end up here, so a command is carried out the
// same way whichever of them the user chose.
constexpr int WM_COMMAND = WM_USER + 0x300;

// A notification from a child control: p1 low 16 bits the control's id, high 16 bits the
// notification; p2 the notification's data.
constexpr int WM_CONTROL = WM_USER + 0x301;

// --- Container messages of item lists -----------------------------------------------------

// A job fills a batch of records of its own (ItemBatch, jobs/ItemList.h); the insert
// hands it over: p1 the batch (PointerParam), p2 how many of its records to append. The
// list shares the batch from then on.
constexpr int CM_INSERTRECORD = WM_USER + 0x201;
constexpr int CM_REMOVERECORD = WM_USER + 0x202;     // all records, freed
constexpr int CM_INVALIDATERECORD = WM_USER + 0x203; // repaint the whole list

// --- Text view loading operations ---------------------------------------------------------

// Positions and lengths count characters of the view.
constexpr int MLM_QUERYTEXTLENGTH = WM_USER + 0x400; // -> number of characters in the view
constexpr int MLM_DELETE = WM_USER + 0x401;          // p1 start, p2 length -> characters deleted
constexpr int MLM_DISABLEREFRESH = WM_USER + 0x402;  // no repainting until enabled again
constexpr int MLM_INSERT = WM_USER + 0x403; // p1 bytes, p2 their count: insert at the cursor
constexpr int MLM_SETSEL = WM_USER + 0x404; // p1 anchor, p2 cursor; (0, 0) puts it at the start
constexpr int MLM_ENABLEREFRESH = WM_USER + 0x405; // repaints the view
constexpr int MLM_SETFOCUS = WM_USER + 0x406;      // gives the view the keyboard focus
// Numbers from WM_USER + 0x407 to + 0x40F are kept free for further loading operations.

// --- The tool bar's own messages ----------------------------------------------------------

constexpr int TBM_SWAPIMAGES = WM_USER + 0;   // p1 low: button id
constexpr int TBM_ENABLEBUTTON = WM_USER + 1; // p1 low: button id, high: enable flag
constexpr int TBM_BUTTONWINDOW = WM_USER + 2; // p1 low: button id -> the button, or 0
constexpr int TBM_QUERYIMAGE = WM_USER + 3;   // p1 low: button id, high: slot -> id or -1
constexpr int TBM_SETIMAGE = WM_USER + 4;     // p1 as TBM_QUERYIMAGE, p2 low: image id
constexpr int TBM_ADDBUTTON = WM_USER + 5;    // p1: const ToolBarButton * -> the button, or 0

// --- The bookmark dialogs' own message ----------------------------------------------------

// Posted by a bookmark dialog to itself after a deletion: the list is built again from the
// bookmark file. No parameters.
constexpr int BDM_RELOAD = WM_USER;

// Notification from a button to the tool bar, in WM_CONTROL's high 16 bits: it was clicked.
constexpr int BN_CLICKED = 1;

// --- Parameters ---------------------------------------------------------------------------

// A NUL-terminated text as a parameter, and back.
inline MsgParam TextParam(const char *text) {
    return reinterpret_cast<MsgParam>(text);
}
inline const char *MsgText(MsgParam param) {
    return reinterpret_cast<const char *>(param);
}

// A pointer as a parameter or result, and back.
template <class T>
MsgParam PointerParam(T *pointer) {
    return reinterpret_cast<MsgParam>(pointer);
}
template <class T>
T *MsgPointer(MsgParam param) {
    return reinterpret_cast<T *>(param);
}

// Two 16-bit values in one parameter, low first; each is kept as an unsigned 16-bit number.
constexpr MsgParam MakeParam(int low, int high) {
    return static_cast<MsgParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                                 static_cast<std::uint32_t>(static_cast<std::uint16_t>(high))
                                     << 16);
}
constexpr int ParamLow(MsgParam param) {
    return static_cast<std::uint16_t>(param & 0xFFFF);
}
constexpr int ParamHigh(MsgParam param) {
    return static_cast<std::uint16_t>((param >> 16) & 0xFFFF);
}
