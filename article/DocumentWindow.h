#pragma once

// The article window: one Gopher text document in a window of the work area, with a menu, a
// tool bar strip along its top and an editable text view below it. The menu window that
// lists the item creates it and tells it, in this order, where the article is cached
// (UM_OPENWINDOW) and which item it shows (UM_OPENTEXT); the article job then fills the view.
// Edits in the view are the user's scratch work: they never reach the cache file, and Save,
// Append and Print work on that file. The view's context menu copies the document's
// gopher:// URL.

#include "jobs/DocumentState.h"
#include "platform/Messaging.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class TextView;
class ToolBar;
struct MenuWindowState;

// The window's commands, from menu 3, accelerator table 3 and the tool bar.
enum ArticleCommand {
    CmdArticleSave = 101,
    CmdArticleAppend = 102,
    CmdArticlePrint = 103,
    CmdArticleCut = 201,
    CmdArticleCopy = 202,
    CmdArticlePaste = 203,
    CmdArticleClear = 204,
    CmdArticleCopyUrl = 205,
    CmdArticleSetSearch = 301,
    CmdArticleFindNext = 302,
    CmdArticleHelp = 998,
};

constexpr int kArticleViewId = 202;
constexpr int kArticleHelpPanel = 102;
constexpr int kArticleToolBarHelpPanel = 10400;

class DocumentWindow : public QWidget, public MessageTarget {
public:
    explicit DocumentWindow(QWidget *parent = nullptr);
    ~DocumentWindow() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;

    const std::shared_ptr<DocumentState> &state() const { return state_; }
    TextView *view() const { return view_; }
    ToolBar *toolBar() const { return toolBar_; }
    QMenuBar *menuBar() const { return menuBar_; }

protected:
    // The frame's close ends here: the cache file goes when the user keeps no articles.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void addLookMenu();
    void openWindow(const MenuWindowState *menu, long position);
    void openText(const GopherItem *item);
    void showStatus(const char *text);
    void command(int id);
    void setSearch();
    void findNext();
    void find(int from);
    void copyUrl();
    QMdiSubWindow *frame() const;
    DocumentState &writableState();

    std::shared_ptr<DocumentState> state_;
    bool jobStarted_ = false; // a job holds state_
    QMenuBar *menuBar_ = nullptr;
    ToolBar *toolBar_ = nullptr;
    TextView *view_ = nullptr;
};

// Creates a visible article window titled `title` in the work area, at the place the work
// area chooses until UM_OPENWINDOW places it; returns its client (the receiver of the
// window's messages), or null when there is no work area to put it in.
DocumentWindow *CreateDocumentWindow(QMdiArea *workArea, const QString &title);

// Where an article window's frame goes in a work area of the given size: the lower right
// three quarters, in the work area's top-left coordinates.
QRect ArticleFrameRect(QSize workArea);
