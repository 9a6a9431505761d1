#pragma once

// Every private message of the program: its number, and the types of the two parameters it
// carries, written once, here.
//
// A message is a tag object: SendMsg(window, UM_STATUS, text) packs exactly the types the tag
// names, and a window reads it only through a row OnMessage(UM_STATUS, [](const char *text)
// {...}) whose function takes exactly those types (platform/Messaging.h). Pointers and texts
// are read before the send returns: the sender may free or reuse them at once. Jobs include
// this header, never a window's, to talk to a window.
//
// Sets that share numbers are told apart by their receivers: the tool bar's own messages,
// the window messages and the menu windows' and main window's start-up steps each mean
// something only to their own kind of window. Where two receivers give one number different
// parameters, each has a tag of its own (UM_OPENWINDOW and UM_OPENARTICLEWINDOW).

#include "platform/Messaging.h"

#include <cstddef>
#include <memory>

class BookmarkItem;
class GopherItem;
class QAbstractButton;
struct ItemBatch;
struct MenuWindowState;
struct SaveAsRequest;
struct ToolBarButton;
struct TrustQuestion;

constexpr int WM_USER = 4096;

// --- Window messages: menu, article and main windows --------------------------------------

// Menu window: the item that opens the window, or null for a root or bookmark window; the
// server's directory number (root), the item's position (child, search) or 0 (bookmark).
inline constexpr struct UmOpenWindow
    : MessageType<WM_USER + 1, const std::shared_ptr<const GopherItem> *, long> {
} UM_OPENWINDOW;
// Article window, the same number: the opening menu window's state; the item's position in
// that window's list.
inline constexpr struct UmOpenArticleWindow
    : MessageType<WM_USER + 1, const MenuWindowState *, long> {
} UM_OPENARTICLEWINDOW;
// Main window, posted to itself: reads the printer setting, lays out, posts UM_OPENSERVER.
inline constexpr struct UmMainSettings : MessageType<WM_USER + 1> {
} UM_MAINSETTINGS;
// Main window, posted to itself: opens the current server's root menu window.
inline constexpr struct UmOpenServer : MessageType<WM_USER + 2> {
} UM_OPENSERVER;
// Main window, posted to itself: places the frame, makes the work area.
inline constexpr struct UmRestoreMain : MessageType<WM_USER + 3> {
} UM_RESTOREMAIN;
// Menu and article windows: a NUL-terminated status text, copied before the send returns. A
// job that reports every received chunk would otherwise pay a cross-thread round trip per
// chunk, so status sends from other threads are coalesced: the window shows the latest
// text, a few dozen times a second at most, and always before any later message of the
// same job.
inline constexpr struct UmStatus : MessageType<WM_USER + 4, const char *> {
    static constexpr bool coalesced = true;
} UM_STATUS;
// Menu window: the window's cache path; true for an index-search result window.
inline constexpr struct UmLoadMenu : MessageType<WM_USER + 5, const char *, bool> {
} UM_LOADMENU;
// Menu window: opens the list's selected item as a child menu. The chosen item's display
// string comes along; the window acts on its selection.
inline constexpr struct UmOpenChildMenu : MessageType<WM_USER + 6, const char *> {
} UM_OPENCHILDMENU;
// Menu window: a bookmark to open in a new window.
inline constexpr struct UmOpenBookmark : MessageType<WM_USER + 7, const BookmarkItem *> {
} UM_OPENBOOKMARK;
// Menu window: asks for a query and opens the selected item's search result. The chosen
// item's display string comes along; the window acts on its selection.
inline constexpr struct UmIndexSearch : MessageType<WM_USER + 8, const char *> {
} UM_INDEXSEARCH;
// Menu window: opens the selected item in an article window.
inline constexpr struct UmOpenText : MessageType<WM_USER + 9> {
} UM_OPENTEXT;
// Article window, the same number: the item it shows (copied).
inline constexpr struct UmOpenArticleText : MessageType<WM_USER + 9, const GopherItem *> {
} UM_OPENARTICLETEXT;
// Menu window: the directory number, or -1 to keep the cache path; the host name.
inline constexpr struct UmSetServer : MessageType<WM_USER + 10, long, const char *> {
} UM_SETSERVER;
// Menu window: opens the CSO phone book dialog for the selected item. The chosen item's
// display string comes along; the window acts on its selection.
inline constexpr struct UmCsoSearch : MessageType<WM_USER + 11, const char *> {
} UM_CSOSEARCH;
// Menu window, sent by a transfer job: runs the "Save As" file dialog, which must live on the
// window thread, owned by the window. The request (jobs/BinaryFileName.h), whose `chosen`
// the handler fills. The job waits for the answer.
inline constexpr struct UmSaveAs : MessageType<WM_USER + 12, SaveAsRequest *> {
} UM_SAVEAS;
// Menu window, sent by a transfer job: shows a message box owned by the main window, with
// this text. Returns when the person has closed the box.
inline constexpr struct UmJobMessage : MessageType<WM_USER + 13, const char *> {
} UM_JOBMESSAGE;
// Menu window: a gopher:// URL, NUL-terminated, whose item opens as if chosen in a menu (a
// web link's address). Read before the send returns.
inline constexpr struct UmOpenLink : MessageType<WM_USER + 14, const char *> {
} UM_OPENLINK;
// Menu and article windows and the dialogs that fetch, sent by a job whose server's TLS
// certificate nobody has vouched for, or that changed: the question (jobs/SecureConnect.h),
// whose `answer` the handler sets. The job waits for it.
inline constexpr struct UmTrustCertificate : MessageType<WM_USER + 15, TrustQuestion *> {
} UM_TRUSTCERTIFICATE;

// Any window with a title: the new title, copied by the handler.
inline constexpr struct WmSetWindowText : MessageType<WM_USER + 0x100, const char *> {
} WM_SETWINDOWTEXT;

// A command for the window: its number. Menus, accelerators and tool-bar buttons all end up
// here, so a command is carried out the same way whichever of them the user chose.
inline constexpr struct WmCommand : MessageType<WM_USER + 0x300, int> {
} WM_COMMAND;

// A notification from a child control: low the control's id, high the notification; then the
// notification's data.
inline constexpr struct WmControl : MessageType<WM_USER + 0x301, ParamPair, long> {
} WM_CONTROL;

// --- Container messages of item lists -----------------------------------------------------

// A job fills a batch of records of its own (ItemBatch, jobs/ItemList.h); the insert
// hands it over with how many of its records to append, and returns how many were. The list
// shares the batch from then on.
inline constexpr struct CmInsertRecord : MessageType<WM_USER + 0x201, const ItemBatch *, int> {
} CM_INSERTRECORD;
inline constexpr struct CmRemoveRecord : MessageType<WM_USER + 0x202> { // all records, freed
} CM_REMOVERECORD;
inline constexpr struct CmInvalidateRecord : MessageType<WM_USER + 0x203> { // repaint the list
} CM_INVALIDATERECORD;

// --- Text view loading operations ---------------------------------------------------------

// Positions and lengths count characters of the view.
// -> number of characters in the view
inline constexpr struct MlmQueryTextLength : MessageType<WM_USER + 0x400> {
} MLM_QUERYTEXTLENGTH;
// start, length -> characters deleted
inline constexpr struct MlmDelete : MessageType<WM_USER + 0x401, long, long> {
} MLM_DELETE;
// no repainting until enabled again
inline constexpr struct MlmDisableRefresh : MessageType<WM_USER + 0x402> {
} MLM_DISABLEREFRESH;
// bytes, their count: insert at the cursor
inline constexpr struct MlmInsert : MessageType<WM_USER + 0x403, const char *, std::size_t> {
} MLM_INSERT;
// anchor, cursor; (0, 0) puts it at the start
inline constexpr struct MlmSetSel : MessageType<WM_USER + 0x404, long, long> {
} MLM_SETSEL;
// repaints the view
inline constexpr struct MlmEnableRefresh : MessageType<WM_USER + 0x405> {
} MLM_ENABLEREFRESH;
// gives the view the keyboard focus
inline constexpr struct MlmSetFocus : MessageType<WM_USER + 0x406> {
} MLM_SETFOCUS;
// Numbers from WM_USER + 0x407 to + 0x40F are kept free for further loading operations.

// --- The tool bar's own messages ----------------------------------------------------------

// low: button id
inline constexpr struct TbmSwapImages : MessageType<WM_USER + 0, ParamPair> {
} TBM_SWAPIMAGES;
// low: button id, high: enable flag
inline constexpr struct TbmEnableButton : MessageType<WM_USER + 1, ParamPair> {
} TBM_ENABLEBUTTON;
// low: button id -> the button, or null
inline constexpr struct TbmButtonWindow
    : MessageReturning<QAbstractButton *, WM_USER + 2, ParamPair> {
} TBM_BUTTONWINDOW;
// low: button id, high: slot -> image id or -1
inline constexpr struct TbmQueryImage : MessageType<WM_USER + 3, ParamPair> {
} TBM_QUERYIMAGE;
// as TBM_QUERYIMAGE; low: image id
inline constexpr struct TbmSetImage : MessageType<WM_USER + 4, ParamPair, ParamPair> {
} TBM_SETIMAGE;
// the button to add -> the button, or null
inline constexpr struct TbmAddButton
    : MessageReturning<QAbstractButton *, WM_USER + 5, const ToolBarButton *> {
} TBM_ADDBUTTON;

// --- The bookmark dialogs' own message ----------------------------------------------------

// Posted by a bookmark dialog to itself after a deletion: the list is built again from the
// bookmark file.
inline constexpr struct BdmReload : MessageType<WM_USER> {
} BDM_RELOAD;

// Notification from a button to the tool bar, in WM_CONTROL's high 16 bits: it was clicked.
constexpr int BN_CLICKED = 1;
