#pragma once

// A menu window: one Gopher menu as a list, in a subwindow of the work area, with a tool bar,
// a status line and the commands Refresh, View, Search, Bookmark and Help. The window does
// no network work itself: its jobs fill the list from the cache, and an item the user
// chooses (double-click, Enter or View) goes to the selection dispatch.
//
// A new window is created with `create` and then sent its opening messages at once, on the
// window thread, in one of these orders:
//
//   root window of a server   UM_SETSERVER (n, host)   UM_OPENWINDOW (0, n)
//   child menu of item P      UM_OPENWINDOW (&item, P) UM_LOADMENU (parent path + "P/", 0)
//   index search result       as a child menu, with search flag 1 in UM_LOADMENU
//   bookmark                  UM_SETSERVER (-1, host)  UM_OPENWINDOW (0, 0)
//                             UM_LOADMENU (the bookmark's path, 0)
//
// A bookmark window fetches the bookmarked item itself, when its directory holds no menu and
// at every Refresh, as a child window fetches its parent item.
//
// The loading job starts with the last message of each order. Parameters: UM_OPENWINDOW's
// first is a `const std::shared_ptr<const GopherItem> *` or 0; UM_SETSERVER's second and
// UM_LOADMENU's first are NUL-terminated texts; UM_OPENBOOKMARK's first is a
// `const BookmarkItem *`. Each is read before the send returns.
//
// Copy URL (Ctrl+C, and the list's context menu) puts the selected item's gopher:// URL on
// the clipboard.

#include "jobs/MenuWindowState.h"
#include "menuwin/Cascade.h"
#include "platform/Messaging.h"

#include <QTimer>
#include <QWidget>

#include <memory>

struct GopherUrl;
class ItemListModel;
class ItemListView;
class LookMenu;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class ScratchDirectory;
class ToolBar;

// The name of the menu windows' kind, given to each one as its object name.
constexpr const char *kMenuWindowClass = "Gopher";

// Help panels: the window's Help command and its tool-bar help button.
constexpr int kMenuHelpPanel = 101;
constexpr int kMenuToolBarHelpPanel = 10101;

class MenuWindow : public QWidget, public MessageTarget {
public:
    enum Command {
        CmdRefresh = 100,
        CmdSetBookmark = 201,
        CmdGotoBookmark = 202,
        CmdDeleteBookmark = 203,
        CmdAddToServerList = 204,
        CmdSetSearch = 301,
        CmdFindNext = 302,
        CmdView = 400,
        CmdCopyUrl = 410,
        CmdHelp = 998,
    };

    // A new, visible menu window in `workArea` titled `title`, its list empty; null when
    // there is no work area to put it in.
    static MenuWindow *create(QMdiArea *workArea, const QString &title);
    // Opens the item a link names as if it had been chosen in a menu (see OpenLink.h).
    static void openLink(QMdiArea *workArea, const GopherUrl &url);
    ~MenuWindow() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;

    const std::shared_ptr<MenuWindowState> &state() const { return state_; }
    QMdiSubWindow *frame() const { return frame_; }
    QMenuBar *menuBar() const { return menuBar_; }
    ToolBar *toolBar() const { return toolBar_; }
    QLineEdit *statusLine() const { return statusLine_; }
    ItemListView *list() const { return list_; }
    ItemListModel *items() const { return items_; }

    // The 0-based position of a record in the list, in item order; the count of all
    // records for one that is not in the list.
    long positionOf(const GopherItem *record) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MenuWindow();
    void buildMenus();
    void command(int id);
    void setServer(long number, const char *host);
    void openWindow(const std::shared_ptr<const GopherItem> *item, long number);
    void loadMenu(const char *path, bool searchFlag);
    void place();
    void startLoading(void (*job)(std::shared_ptr<MenuWindowState>), std::size_t stackSize);
    void showStatus(const char *text);
    void followBusy();

    // The opening sequences this window starts.
    void openChildMenu(bool search);
    void indexSearch();
    void openBookmark(const BookmarkItem *bookmark);
    void openLinkedMenu(const std::shared_ptr<ScratchDirectory> &scratch,
                        std::shared_ptr<const GopherItem> item);
    void openLinkedItem(const std::shared_ptr<ScratchDirectory> &scratch, const GopherUrl &url);

    void view();
    void refresh();
    void setBookmark();
    void addToServerList();
    void contextMenuRequest(const QPoint &pos);
    void copyUrl();
    void openWebGopherLink(const char *url);
    void openText();
    void csoSearch();

    std::shared_ptr<MenuWindowState> state_ = std::make_shared<MenuWindowState>();
    QMdiSubWindow *frame_ = nullptr;
    QMenuBar *menuBar_ = nullptr;
    ToolBar *toolBar_ = nullptr;
    ItemListView *list_ = nullptr;
    LookMenu *look_ = nullptr;
    ItemListModel *items_ = nullptr;
    QLineEdit *statusLine_ = nullptr;

    // A bookmark window is loaded by its UM_LOADMENU alone, not by its UM_OPENWINDOW.
    bool loadAwaited_ = false;
    // A link's window lists the one item the link names, which is not a menu: it has no
    // menu to fetch again.
    bool linkWindow_ = false;
    // A bookmark window whose bookmark names no directory it may use has one of its own;
    // the windows opened below it share it.
    std::shared_ptr<ScratchDirectory> scratch_;

    // The wait pointer follows `busy`, which the jobs change without telling the window:
    // each status text and, while the wait pointer shows, a timer look at it again.
    bool waitShown_ = false;
    QTimer busyWatch_;
};

// The size of a menu window frame's system-menu button as its style draws it in the title
// bar; the title bar's height both ways for a style that draws none.
CascadeSize SystemMenuSize(const QMdiSubWindow *frame);
