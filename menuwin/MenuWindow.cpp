#include "menuwin/MenuWindow.h"

#include "article/OpenArticleWindow.h"

#include "gopher/BookmarkFile.h"
#include "gopher/GopherUrl.h"
#include "gopher/ItemUrl.h"
#include "gopher/ServerList.h"
#include "gopher/ServerName.h"
#include "jobs/BinaryFileName.h"
#include "jobs/MenuCache.h"
#include "jobs/MenuJob.h"
#include "jobs/ProcessSelection.h"
#include "menuwin/BookmarkDialog.h"
#include "menuwin/Bookmarks.h"
#include "menuwin/CsoDialog.h"
#include "menuwin/Find.h"
#include "menuwin/GopherPlusDialog.h"
#include "menuwin/ItemListView.h"
#include "menuwin/OpenLink.h"
#include "menuwin/SearchDialog.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "widgets/CommandActions.h"
#include "widgets/LookMenu.h"
#include "widgets/PresentationMemory.h"
#include "widgets/ToolBar.h"
#include "widgets/TrustDialog.h"
#include "widgets/WindowKeys.h"
#include "widgets/WorkAreaWindow.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int kStatusLineHeight = 20;
constexpr int kStatusLineLimit = 256;
// While the wait pointer shows, how often the window looks whether its job is done.
constexpr int kBusyWatchMs = 100;

constexpr std::array<ToolBarButtonSpec, 4> kButtons = {{
    {120, 121, 122, 123, 8, "Refresh"},
    {420, 421, 422, 0, 48, "Set search"},
    {430, 431, 432, 0, 80, "Find next"},
    {ToolBarHelpButton, 901, 902, 0, 120, "Help"},
}};

constexpr std::array<ToolBarCommand, 4> kToolBarCommands = {{
    {120, MenuWindow::CmdRefresh},
    {420, MenuWindow::CmdSetSearch},
    {430, MenuWindow::CmdFindNext},
    {0, 0},
}};

// The accelerators of menu windows are Ctrl with a letter, in either case. A letter key's
// code is its capital letter, with or without Shift alike.
constexpr QKeyCombination ctrl(char letter) {
    return QKeyCombination(Qt::ControlModifier, Qt::Key(letter));
}
constexpr QKeyCombination ctrlShift(char letter) {
    return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key(letter));
}

// The server an item lives on, named as the server list names servers: a port other than
// the usual one goes with the host, or the name would lead to another server.
std::string serverNameOf(const GopherItem &item) {
    return ServerListName(item.host(), item.port(), item.tls);
}

std::string formatCachePath(long number) {
    return std::to_string(number) + "/";
}

} // namespace

CascadeSize SystemMenuSize(const QMdiSubWindow *frame) {
    QStyleOptionTitleBar option;
    option.initFrom(frame);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = frame->windowFlags();
    option.titleBarState = frame->windowState();
    option.text = ShownWindowTitle(frame->windowTitle());
    option.icon = frame->windowIcon();
    const int titleHeight = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame);
    option.rect = QRect(0, 0, frame->width(), titleHeight);
    const QRect button = frame->style()->subControlRect(QStyle::CC_TitleBar, &option,
                                                        QStyle::SC_TitleBarSysMenu, frame);
    if (button.isEmpty())
        return {titleHeight, titleHeight};
    return {button.width(), button.height()};
}

MenuWindow *MenuWindow::create(QMdiArea *workArea, const QString &title) {
    if (!workArea)
        return nullptr;
    auto *window = new MenuWindow;
    window->frame_ = AddWorkAreaWindow(workArea, window, title);
    return window;
}

MenuWindow::MenuWindow() {
    SetHelpPanel(this, kMenuHelpPanel);
    setObjectName(QString::fromLatin1(kMenuWindowClass));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar_ = CreateToolBarStrip(this, 600, kButtons);

    items_ = new ItemListModel(this);
    list_ = new ItemListView(this);
    list_->setModel(items_);
    // The user's list colours and font, and from now on whatever the user changes of them.
    new PresentationMemory(list_, "CLIENT_BCOLOR", "CLIENT_FCOLOR", "CLIENT_FONT");
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QAbstractItemView::activated, this,
            [this] { PostMsg(handle(), WM_COMMAND, CmdView); });
    look_ = new LookMenu(list_);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { contextMenuRequest(pos); });
    AddContextKey(list_);
    AddBackKey(this);

    statusLine_ = new QLineEdit(this);
    statusLine_->setMaxLength(kStatusLineLimit);
    statusLine_->setFrame(false);
    statusLine_->setFixedHeight(kStatusLineHeight);
    QFont statusFont(QStringLiteral("Helv"), 10);
    statusFont.setStyleHint(QFont::SansSerif);
    statusLine_->setFont(statusFont);
    QPalette statusColours = statusLine_->palette();
    statusColours.setColor(QPalette::Base, QColor(208, 208, 208));
    statusColours.setColor(QPalette::Text, QColor(0, 0, 0));
    statusLine_->setPalette(statusColours);

    layout->addWidget(toolBar_);
    layout->addWidget(statusLine_);
    layout->addWidget(list_, 1);
    // The commands act on the list, so the window's focus is the list's.
    setFocusProxy(list_);

    state_->client = handle();
    state_->toolBar = toolBar_->handle();
    state_->itemList = items_->handle();

    busyWatch_.setInterval(kBusyWatchMs);
    connect(&busyWatch_, &QTimer::timeout, this, [this] { followBusy(); });

    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    buildMenus();
}

// Jobs that still report must find the window gone, not half destroyed.
MenuWindow::~MenuWindow() {
    state_->closed.set(); // also when destroyed without a close, as at shutdown
    scratch_.reset();
    detachHandle();
}

void MenuWindow::buildMenus() {
    BuildMenuBar(
        menuBar_, this, handle(),
        {{"Re~fresh", CmdRefresh},
         {"~View", CmdView},
         {"S~earch",
          0,
          {{CmdSetSearch, "~Set search...\tCtrl+S", {ctrl('S'), ctrlShift('S')}},
           {0, nullptr},
           {CmdFindNext, "~Find Next\tCtrl+F", {ctrl('F'), ctrlShift('F')}}}},
         {"~Bookmark",
          0,
          {{CmdGotoBookmark, "~Goto Bookmark...\tCtrl+G", {ctrl('G'), ctrlShift('G')}},
           {0, nullptr},
           {CmdSetBookmark, "~Set Bookmark\tCtrl+B", {ctrl('B'), ctrlShift('B')}},
           {CmdDeleteBookmark, "~Delete Bookmark...\tCtrl+D", {ctrl('D'), ctrlShift('D')}},
           {0, nullptr},
           {CmdAddToServerList, "~Add to server list\tCtrl+A", {ctrl('A'), ctrlShift('A')}}}},
         {"~Help", CmdHelp}});
    // Copy URL has no entry in the menu bar, only its accelerator. The window's shortcut
    // comes before the list's own Ctrl+C, which would copy the text of a cell.
    auto *copy = new QAction(this);
    copy->setShortcuts({QKeySequence(ctrl('C')), QKeySequence(ctrlShift('C'))});
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, [this] { SendMsg(handle(), WM_COMMAND, CmdCopyUrl); });
    addAction(copy);
}

MsgResult MenuWindow::handleMessage(const ReceivedMessage &message) {
    // The display string that comes with a selection is not needed: the window acts on its
    // list's selection.
    return DispatchMessage(
        message,
        OnMessage(UM_SETSERVER, [this](long number, const char *host) { setServer(number, host); }),
        OnMessage(UM_OPENWINDOW, [this](const std::shared_ptr<const GopherItem> *item,
                                        long number) { openWindow(item, number); }),
        OnMessage(UM_LOADMENU, [this](const char *path, bool search) { loadMenu(path, search); }),
        OnMessage(UM_STATUS, [this](const char *text) { showStatus(text); }),
        OnMessage(UM_OPENCHILDMENU, [this](const char *) { openChildMenu(false); }),
        OnMessage(UM_INDEXSEARCH, [this](const char *) { indexSearch(); }),
        OnMessage(UM_OPENBOOKMARK,
                  [this](const BookmarkItem *bookmark) { openBookmark(bookmark); }),
        OnMessage(UM_OPENTEXT, [this] { openText(); }),
        OnMessage(UM_CSOSEARCH, [this](const char *) { csoSearch(); }),
        OnMessage(UM_OPENLINK, [this](const char *url) { openWebGopherLink(url); }),
        OnMessage(UM_SAVEAS,
                  [this](SaveAsRequest *request) {
                      // This window may be closed while the dialog is up: nothing here may use
                      // it after.
                      AnswerSaveAs(this, *request);
                  }),
        OnMessage(UM_TRUSTCERTIFICATE,
                  [this](TrustQuestion *question) { AnswerTrustQuestion(this, *question); }),
        OnMessage(UM_JOBMESSAGE,
                  [this](const char *text) {
                      // The main window owns the boxes of its menu windows' jobs.
                      ShowMessageBox(window(), QString::fromUtf8(text), QMessageBox::NoIcon);
                  }),
        OnMessage(WM_COMMAND, [this](int id) { command(id); }),
        OnMessage(WM_CONTROL, [this](ParamPair notification, long) {
            if (notification.low == ToolBarId)
                DispatchToolBarClick(handle(), notification, kMenuToolBarHelpPanel,
                                     kToolBarCommands);
        }));
}

void MenuWindow::command(int id) {
    switch (id) {
    case CmdRefresh:
        refresh();
        break;
    case CmdView:
        view();
        break;
    case CmdCopyUrl:
        copyUrl();
        break;
    case CmdSetSearch:
        SetSearchAndFind(*list_, this);
        break;
    case CmdFindNext:
        FindNext(*list_);
        break;
    case CmdGotoBookmark:
    case CmdDeleteBookmark:
        // The bookmark dialogs send their choice to this window.
        currentMenuWindow = handle();
        ShowBookmarkDialog(this,
                           id == CmdGotoBookmark ? BookmarkDialog::Goto : BookmarkDialog::Delete);
        break;
    case CmdSetBookmark:
        setBookmark();
        break;
    case CmdAddToServerList:
        addToServerList();
        break;
    case CmdHelp:
        ShowHelpPanel(kMenuHelpPanel);
        break;
    default:
        break;
    }
}

void MenuWindow::setServer(long number, const char *host) {
    if (number >= 0) {
        SetShortText(state_->cachePath, formatCachePath(number));
    } else {
        // Only a bookmark window keeps its path: the one its UM_LOADMENU brings.
        loadAwaited_ = true;
    }
    SetShortText(state_->hostName, host ? host : "");
}

void MenuWindow::openWindow(const std::shared_ptr<const GopherItem> *item, long number) {
    SetShortText(state_->cachePath, formatCachePath(number));
    state_->parentItem = item ? *item : nullptr;
    place();
    if (!item && !loadAwaited_)
        startLoading(PopulateClientWindow, kJobStackSize);
}

void MenuWindow::loadMenu(const char *path, bool searchFlag) {
    SetShortText(state_->cachePath, path ? path : "");
    state_->searchWindow = searchFlag ? 1 : 0;
    startLoading(PopulateClientWindow, kJobStackSize);
}

// The cascade is worked out with the origin at the work area's lower left corner; this is
// the one place where its result becomes a place on the screen.
void MenuWindow::place() {
    QMdiArea *area = frame_->mdiArea();
    if (!area)
        return;
    const CascadeSize work{area->viewport()->width(), area->viewport()->height()};
    const CascadeSize size = MenuFrameSize(work);
    frame_->resize(size.width, size.height);
    const CascadeSize frame{frame_->width(), frame_->height()};
    const CascadePoint corner =
        NextCascadePosition(menuCascade, work, frame, SystemMenuSize(frame_));
    ShowPlacedWindow(
        frame_, QRect(corner.x, work.height - corner.y - frame.height, size.width, size.height));
}

void MenuWindow::startLoading(void (*job)(std::shared_ptr<MenuWindowState>),
                              std::size_t stackSize) {
    StartMenuJob(job, stackSize, state_);
    followBusy();
}

void MenuWindow::showStatus(const char *text) {
    statusLine_->setText(DecodeDisplayText(text ? text : ""));
    followBusy();
}

void MenuWindow::followBusy() {
    const bool busy = state_->busy.load() != 0;
    if (busy == waitShown_)
        return;
    waitShown_ = busy;
    if (busy) {
        setCursor(Qt::WaitCursor);
        // The status line has a pointer of its own, the text cursor, that would show through.
        statusLine_->setCursor(Qt::WaitCursor);
        busyWatch_.start();
    } else {
        unsetCursor();
        statusLine_->setCursor(Qt::IBeamCursor);
        busyWatch_.stop();
    }
}

long MenuWindow::positionOf(const GopherItem *record) const {
    const int row = items_->rowOf(record);
    return row >= 0 ? row : items_->rowCount();
}

void MenuWindow::openChildMenu(bool search) {
    const auto item = list_->firstSelectedRecord();
    if (!item)
        return;
    const long position = positionOf(item.get());
    MenuWindow *child =
        create(frame_->mdiArea(), SecureTitle(DecodeDisplayText(item->display()), item->tls));
    if (!child)
        return;
    child->scratch_ = scratch_; // its cache lies in this window's own directory, if it has one
    SendMsg(child->handle(), UM_OPENWINDOW, &item, position);
    const std::string path = state_->cachePath + std::to_string(position) + "/";
    SendMsg(child->handle(), UM_LOADMENU, path.c_str(), search);
}

void MenuWindow::indexSearch() {
    if (!list_->firstSelectedRecord())
        return;
    if (ShowSearchDialog(this) == 1)
        openChildMenu(true);
}

void MenuWindow::openBookmark(const BookmarkItem *bookmark) {
    if (!bookmark)
        return;
    const std::string server = serverNameOf(*bookmark);
    // A path the bookmark may not use (gone with its server, left behind by a renumbering,
    // or naming anything but this item's cache) would show another menu, and a fetch there
    // would overwrite a cache that is not the bookmark's: such a bookmark is fetched from its
    // item into a directory of its own, which goes when the window closes.
    std::shared_ptr<ScratchDirectory> scratch;
    if (!BookmarkPathBelongs(*bookmark, ServerDirectoryNumber(server))) {
        std::string made = MakeBookmarkScratchDirectory();
        if (made.empty()) {
            Beep(100, 100);
            return;
        }
        scratch = std::make_shared<ScratchDirectory>(std::move(made));
    }
    MenuWindow *window = create(frame_->mdiArea(),
                                SecureTitle(DecodeDisplayText(bookmark->display()), bookmark->tls));
    if (!window)
        return;
    window->scratch_ = scratch;
    // Its own copy: the dialog's records go when the dialog closes.
    auto item = std::make_shared<GopherItem>(static_cast<const GopherItem &>(*bookmark));
    item->next = nullptr;
    window->state_->bookmarkItem = std::move(item);
    const std::string path = scratch ? scratch->path() : std::string(bookmark->cacheDir());
    SendMsg(window->handle(), UM_SETSERVER, -1, server.c_str());
    SendMsg(window->handle(), UM_OPENWINDOW, nullptr, 0);
    SendMsg(window->handle(), UM_LOADMENU, path.c_str(), false);
}

void MenuWindow::openLink(QMdiArea *workArea, const GopherUrl &url) {
    const GopherItem &item = url.item;
    const std::string server = serverNameOf(item);
    if (item.typeChar() == '1' && RequestSelector(item).empty() && !url.hasSearch) {
        const long number = ListedServerNumber(server);
        MenuWindow *window =
            number < 0 ? nullptr
                       : create(workArea, SecureTitle(DecodeDisplayText(server), item.tls));
        if (!window) {
            Beep(100, 100);
            return;
        }
        SendMsg(window->handle(), UM_SETSERVER, number, server.c_str());
        SendMsg(window->handle(), UM_OPENWINDOW, nullptr, number);
        return;
    }
    // Where such an item's menu or file would lie in its server's cache tree is known only
    // from the menus above it, which were never fetched.
    std::string made = MakeBookmarkScratchDirectory();
    MenuWindow *window =
        made.empty() ? nullptr
                     : create(workArea, SecureTitle(DecodeDisplayText(item.display()), item.tls));
    if (!window) {
        if (!made.empty())
            RemoveBookmarkScratchDirectory(made);
        Beep(100, 100);
        return;
    }
    auto scratch = std::make_shared<ScratchDirectory>(std::move(made));
    if (item.typeChar() == '1')
        window->openLinkedMenu(scratch, std::make_shared<const GopherItem>(item));
    else
        window->openLinkedItem(scratch, url);
}

void MenuWindow::openLinkedMenu(const std::shared_ptr<ScratchDirectory> &scratch,
                                std::shared_ptr<const GopherItem> item) {
    scratch_ = scratch;
    state_->bookmarkItem = std::move(item);
    const std::string server = serverNameOf(*state_->bookmarkItem);
    SendMsg(handle(), UM_SETSERVER, -1, server.c_str());
    SendMsg(handle(), UM_OPENWINDOW, nullptr, 0);
    SendMsg(handle(), UM_LOADMENU, scratch->path().c_str(), false);
}

void MenuWindow::openLinkedItem(const std::shared_ptr<ScratchDirectory> &scratch,
                                const GopherUrl &url) {
    scratch_ = scratch;
    linkWindow_ = true;
    SetShortText(state_->hostName, serverNameOf(url.item));
    SetShortText(state_->cachePath, scratch->path());
    place();
    GopherItem *record = items_->allocItemRecords(1);
    *record = url.item;
    items_->insertItemRecords(record, 1);
    list_->setCurrentIndex(items_->index(0, ItemListModel::DescriptionColumn));
    const auto chosen = list_->firstSelectedRecord();
    if (!chosen)
        return;
    if (chosen->typeChar() == '7' && url.hasSearch) {
        searchText.set(url.search);
        openChildMenu(true);
        return;
    }
    ProcessSelection(chosen, state_);
}

void MenuWindow::openText() {
    const auto item = list_->firstSelectedRecord();
    if (!item)
        return;
    const long position = positionOf(item.get());
    const WindowHandle article = OpenArticleWindow(
        frame_->mdiArea(), SecureTitle(DecodeDisplayText(item->display()), item->tls));
    if (!article)
        return;
    SendMsg(article, UM_OPENARTICLEWINDOW, state_.get(), position);
    SendMsg(article, UM_OPENARTICLETEXT, item.get());
}

void MenuWindow::csoSearch() {
    const auto item = list_->firstSelectedRecord();
    if (!item)
        return;
    currentItem = item;
    ShowCsoDialog(this);
}

void MenuWindow::view() {
    // While a job fills the list, what is selected may be gone a moment later.
    if (state_->busy.load() != 0) {
        Beep(100, 100);
        return;
    }
    const auto item = list_->firstSelectedRecord();
    if (!item) {
        Beep(100, 100);
        return;
    }
    ProcessSelection(item, state_);
}

void MenuWindow::refresh() {
    // A search is sent again at every opening anyway; there is no menu file to renew.
    if (state_->searchWindow || linkWindow_ || state_->busy.load() != 0) {
        Beep(100, 100);
        return;
    }
    startLoading(RefreshClientWindow, kRefreshJobStackSize);
}

void MenuWindow::setBookmark() {
    const char *refusal = nullptr;
    if (!state_->parentItem)
        refusal = "Cannot set a bookmark for a root window";
    else if (state_->searchWindow)
        refusal = "Cannot set a bookmark for a search window";
    if (refusal) {
        Beep(100, 100);
        ShowMessageBox(window(), QString::fromLatin1(refusal), QMessageBox::NoIcon);
        return;
    }
    AppendBookmark(*state_, *state_->parentItem);
}

void MenuWindow::addToServerList() {
    if (state_->parentItem)
        AddServerToList(serverNameOf(*state_->parentItem));
}

// The request is for the selected item's Gopher+ information when it has any; anywhere
// else it is for the list's own colours and font, so that a full list still offers them,
// after Copy URL for an item that has a URL.
void MenuWindow::contextMenuRequest(const QPoint &pos) {
    const auto item = list_->indexAt(pos).isValid() ? list_->firstSelectedRecord() : nullptr;
    if (!item || item->plus()[0] != '+') {
        QMenu menu;
        if (item && !ItemUrl(*item).empty()) {
            AddCommandAction(&menu, this, handle(), CmdCopyUrl, "Copy URL");
            menu.addSeparator();
        }
        look_->addActions(&menu);
        menu.exec(list_->viewport()->mapToGlobal(pos));
        return;
    }
    currentItem = item;
    currentMenuWindow = handle();
    ShowGopherPlusDialog(this);
}

// An information line, or an item no URL leads to, has nothing to copy.
void MenuWindow::copyUrl() {
    const auto item = list_->firstSelectedRecord();
    const std::string url = item ? ItemUrl(*item) : std::string();
    if (url.empty()) {
        Beep(100, 100);
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromLatin1(url));
}

// A web link's gopher:// address: its item opens in the work area as any link's does.
void MenuWindow::openWebGopherLink(const char *url) {
    const GopherUrlParse parse = ParseGopherUrl(url ? url : "");
    if (!parse.ok) {
        ShowMessageBox(window(), QString::fromUtf8(parse.error), QMessageBox::NoIcon);
        return;
    }
    OpenGopherLink(frame_->mdiArea(), parse.url);
}

void MenuWindow::closeEvent(QCloseEvent *event) {
    state_->closed.set(); // before the purge: jobs then never re-create what it removes
    // A dialog a job asked this window for (Save As) goes with it; the job sees it cancelled.
    for (QDialog *dialog : findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
        dialog->reject();
    if (NumberAt(ReadSetting("RemoveList", "0"), 0) == 1) {
        SendMsg(handle(), UM_STATUS, "Purging list files...");
        PurgeDirectory(state_->cachePath);
    }
    scratch_.reset();
    items_->removeAllItemRecords();
    event->accept();
}
