#include "article/DocumentWindow.h"
#include "article/OpenArticleWindow.h"

#include "widgets/CommandActions.h"
#include "widgets/LookMenu.h"
#include "widgets/TrustDialog.h"

#include "article/ArticleSearchDialog.h"
#include "article/PrintArticle.h"
#include "article/PrinterDialog.h"
#include "article/SaveArticle.h"
#include "gopher/ItemUrl.h"
#include "jobs/ArticleFetch.h"
#include "jobs/MenuWindowState.h"
#include "platform/DisplayText.h"
#include "platform/Job.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/UiSeams.h"
#include "widgets/PresentationMemory.h"
#include "widgets/TextView.h"
#include "widgets/ToolBar.h"
#include "widgets/WindowKeys.h"
#include "widgets/WorkAreaWindow.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

namespace {

constexpr std::array<ToolBarCommand, 8> kToolBarCommands = {{
    {610, CmdArticleSave},
    {620, CmdArticleAppend},
    {630, CmdArticlePrint},
    {650, CmdArticleCopy},
    {660, CmdArticleCut},
    {670, CmdArticlePaste},
    {ToolBarHelpButton, CmdArticleHelp},
    {0, 0},
}};

constexpr std::array<ToolBarButtonSpec, 7> kButtons = {{
    {610, 611, 612, 0, 8, "Save"},
    {620, 621, 622, 0, 40, "Append"},
    {630, 631, 632, 0, 72, "Print"},
    {660, 661, 662, 0, 112, "Cut"},
    {650, 651, 652, 0, 144, "Copy"},
    {670, 671, 672, 0, 176, "Paste"},
    {ToolBarHelpButton, 901, 902, 0, 216, "Help"},
}};

// The clipboard commands and what each does to the view's selection.
struct EditCommand {
    int command;
    void (*apply)(QPlainTextEdit &view);
};
constexpr std::array<EditCommand, 4> kEditCommands = {{
    {CmdArticleCopy, [](QPlainTextEdit &view) { view.copy(); }},
    {CmdArticleCut, [](QPlainTextEdit &view) { view.cut(); }},
    {CmdArticlePaste, [](QPlainTextEdit &view) { view.paste(); }},
    // Clear deletes the selection without touching the clipboard.
    {CmdArticleClear, [](QPlainTextEdit &view) { view.textCursor().removeSelectedText(); }},
}};

const QKeyCombination kShiftDelete(Qt::ShiftModifier, Qt::Key_Delete);
const QKeyCombination kCtrlInsert(Qt::ControlModifier, Qt::Key_Insert);
const QKeyCombination kShiftInsert(Qt::ShiftModifier, Qt::Key_Insert);
const QKeyCombination kCtrlDelete(Qt::ControlModifier, Qt::Key_Delete);
const QKeyCombination kCtrlS(Qt::ControlModifier, Qt::Key_S);
const QKeyCombination kCtrlShiftS(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S);
const QKeyCombination kCtrlF(Qt::ControlModifier, Qt::Key_F);
const QKeyCombination kCtrlShiftF(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F);

// Accelerators come before the focused control, as the window's keys always have: the view
// would otherwise keep Shift+Del and the others to itself, and Ctrl+Del would delete a word
// instead of clearing the selection.
class AcceleratorsFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination combination(key->modifiers() & ~Qt::KeypadModifier,
                                          Qt::Key(key->key()));
        for (const QKeyCombination accelerator :
             {kShiftDelete, kCtrlInsert, kShiftInsert, kCtrlDelete, kCtrlS, kCtrlF, kCtrlShiftF}) {
            if (combination == accelerator)
                return true; // not taken by the view, so the window's shortcut fires
        }
        if (combination == QKeyCombination(Qt::Key_Backspace) && !edited(watched))
            return true; // the way back, until the person starts editing the text
        return QObject::eventFilter(watched, event);
    }

private:
    // Once the person has typed in the view, Backspace edits, as in any text: closing the
    // window on it would lose the edits. The loaded text leaves nothing to undo.
    static bool edited(QObject *watched) {
        const auto *view = qobject_cast<QPlainTextEdit *>(watched);
        return view && view->document()->isUndoAvailable();
    }
};

// Where a new article frame goes: the lower right corner, but a frame that would cover an
// open one exactly has its top left corner moved down and right by a title bar, so that
// neither hides the other. Its other corner stays in the work area's, where its title-bar
// buttons and borders can still be reached; a frame does not shrink below half its size.
QRect FreeArticleRect(const QMdiSubWindow *frame) {
    const QRect whole = ArticleFrameRect(frame->mdiArea()->viewport()->size());
    QRect rect = whole;
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
    const QList<QMdiSubWindow *> others = frame->mdiArea()->subWindowList();
    const auto taken = [&] {
        return std::any_of(others.begin(), others.end(), [&](const QMdiSubWindow *other) {
            return other != frame && !other->isHidden() && other->geometry() == rect;
        });
    };
    for (qsizetype tries = 0; tries < others.size() && taken(); ++tries) {
        const QRect next = rect.adjusted(step, step, 0, 0);
        if (next.width() < whole.width() / 2 || next.height() < whole.height() / 2)
            break;
        rect = next;
    }
    return rect;
}

} // namespace

QRect ArticleFrameRect(QSize workArea) {
    // Three quarters of each side, cut toward zero, against the lower right corner.
    const int width = static_cast<int>(0.75 * workArea.width());
    const int height = static_cast<int>(0.75 * workArea.height());
    return QRect(workArea.width() - width, workArea.height() - height, width, height);
}

DocumentWindow::DocumentWindow(QWidget *parent)
    : QWidget(parent)
    , state_(std::make_shared<DocumentState>()) {
    state_->window = handle();
    SetHelpPanel(this, kArticleHelpPanel);
    setAutoFillBackground(true);

    view_ = new TextView(this);
    view_->setPlainText(QStringLiteral("Title"));
    view_->setReadOnly(false);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setProperty("windowId", kArticleViewId);
    state_->view = view_->handle();
    // Stored looks first; only what the user changes from then on is written back.
    new PresentationMemory(view_, "ARTICLE_BCOLOR", "ARTICLE_FCOLOR", "ARTICLE_FONT");
    view_->installEventFilter(new AcceleratorsFirst(view_));

    toolBar_ = CreateToolBarStrip(this, 600, kButtons);

    menuBar_ = new QMenuBar(this);
    // A menu of this window, not of the program: it stays in the window's frame.
    menuBar_->setNativeMenuBar(false);
    buildMenu();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(toolBar_);
    layout->addWidget(view_, 1);
    addLookMenu();
    AddContextKey(view_);
    AddBackKey(this);
}

// The view's own edit menu, Copy URL for a document that has a URL, then the view's colours
// and font.
void DocumentWindow::addLookMenu() {
    auto *look = new LookMenu(view_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this, look](const QPoint &pos) {
        std::unique_ptr<QMenu> menu(view_->createStandardContextMenu(pos));
        menu->addSeparator();
        if (!ItemUrl(state_->item).empty()) {
            AddCommandAction(menu.get(), this, handle(), CmdArticleCopyUrl, "Copy URL");
            menu->addSeparator();
        }
        look->addActions(menu.get());
        menu->exec(view_->viewport()->mapToGlobal(pos));
    });
}

// Jobs that still report to the window must find it gone, not half destroyed.
DocumentWindow::~DocumentWindow() {
    state_->closed.set(); // also when destroyed without a close, as at shutdown
    if (*state_->cutShort && !state_->articleFile.empty())
        std::remove(state_->articleFile.c_str());
    detachHandle();
}

void DocumentWindow::buildMenu() {
    BuildMenuBar(menuBar_, this, handle(),
                 {{"~File",
                   0,
                   {{CmdArticleSave, "~Save..."},
                    {CmdArticleAppend, "~Append..."},
                    {0, nullptr},
                    {CmdArticlePrint, "~Print..."}}},
                  {"~Edit",
                   0,
                   {{CmdArticleCut, "Cu~t\tShift+Del", {kShiftDelete}},
                    {CmdArticleCopy, "~Copy\tCtrl+Ins", {kCtrlInsert}},
                    {CmdArticlePaste, "~Paste\tShift+Ins", {kShiftInsert}},
                    {CmdArticleClear, "C~lear\tCtrl+Del", {kCtrlDelete}}}},
                  {"Search",
                   0,
                   {{CmdArticleSetSearch, "~Set search...\tCtrl+S", {kCtrlS, kCtrlShiftS}},
                    {0, nullptr},
                    {CmdArticleFindNext, "~Find Next\tCtrl+F", {kCtrlF, kCtrlShiftF}}}},
                  {"~Help", CmdArticleHelp}});
}

MsgResult DocumentWindow::handleMessage(const ReceivedMessage &message) {
    return DispatchMessage(
        message,
        OnMessage(UM_OPENARTICLEWINDOW, [this](const MenuWindowState *menu,
                                               long position) { openWindow(menu, position); }),
        OnMessage(UM_OPENARTICLETEXT, [this](const GopherItem *item) { openText(item); }),
        OnMessage(UM_STATUS, [this](const char *text) { showStatus(text); }),
        OnMessage(UM_TRUSTCERTIFICATE,
                  [this](TrustQuestion *question) { AnswerTrustQuestion(this, *question); }),
        OnMessage(WM_SETWINDOWTEXT,
                  [this](const char *title) {
                      if (QMdiSubWindow *f = frame())
                          f->setWindowTitle(WindowTitleText(
                              SecureTitle(DecodeDisplayText(title), state_ && state_->item.tls)));
                  }),
        OnMessage(WM_COMMAND, [this](int id) { command(id); }),
        OnMessage(WM_CONTROL, [this](ParamPair notification, long) {
            if (notification.low == ToolBarId)
                DispatchToolBarClick(handle(), notification, kArticleToolBarHelpPanel,
                                     kToolBarCommands);
        }));
}

DocumentState &DocumentWindow::writableState() {
    // A job reads its state without a lock: once one has it, later changes go to a copy.
    if (jobStarted_) {
        state_ = std::make_shared<DocumentState>(*state_);
        jobStarted_ = false;
    }
    return *state_;
}

void DocumentWindow::openWindow(const MenuWindowState *menu, long position) {
    if (menu)
        SetShortText(writableState().articleFile,
                     menu->cachePath + std::to_string(position) + ".art");
    QMdiSubWindow *f = frame();
    if (!f || !f->mdiArea())
        return;
    ShowPlacedWindow(f, FreeArticleRect(f));
}

void DocumentWindow::openText(const GopherItem *item) {
    if (!item)
        return;
    DocumentState &state = writableState();
    state.item = *item;
    state.item.next = nullptr; // the copy belongs to no batch of records
    jobStarted_ = true;
    StartJob(FetchArticle, kArticleJobStackSize, state_, StatusLineFailureReport(state.window));
}

void DocumentWindow::showStatus(const char *text) {
    view_->setPlainText(DecodeDocumentText(text ? text : ""));
}

void DocumentWindow::command(int id) {
    for (const EditCommand &edit : kEditCommands) {
        if (edit.command == id) {
            edit.apply(*view_);
            return;
        }
    }
    switch (id) {
    // All three work on the cache file: edits in the view are never kept or printed.
    case CmdArticleSave:
        SaveCommand(this, state_->articleFile);
        break;
    case CmdArticleAppend:
        AppendCommand(this, state_->articleFile);
        break;
    case CmdArticlePrint:
        if (SelectPrinter(this, ProgramPrintSettings(), true) == 1)
            PrintFile(ProgramPrintSettings(), state_->articleFile,
                      DecodeDisplayText(state_->item.display()), this);
        break;
    case CmdArticleSetSearch:
        setSearch();
        break;
    case CmdArticleFindNext:
        findNext();
        break;
    case CmdArticleHelp:
        ShowHelpPanel(kArticleHelpPanel);
        break;
    case CmdArticleCopyUrl:
        copyUrl();
        break;
    default:
        break;
    }
}

void DocumentWindow::setSearch() {
    ShowArticleSearchDialog(this);
    find(0);
}

void DocumentWindow::findNext() {
    find(view_->textCursor().position());
}

// Finds the search text from `from` to the end, in any case; a match is selected with the
// cursor at its end, so the next find goes on behind it. No wrap: the beep at the end tells
// the user that nothing further holds the text.
void DocumentWindow::find(int from) {
    if (ArticleSearchText.isEmpty())
        return;
    const QTextCursor match = view_->document()->find(ArticleSearchText, from);
    if (match.isNull()) {
        Beep(100, 100);
        return;
    }
    view_->setTextCursor(match);
}

void DocumentWindow::copyUrl() {
    const std::string url = ItemUrl(state_->item);
    if (url.empty()) {
        Beep(100, 100);
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromLatin1(url));
}

QMdiSubWindow *DocumentWindow::frame() const {
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void DocumentWindow::closeEvent(QCloseEvent *event) {
    state_->closed.set(); // before the delete: the job then never re-creates the file
    if (NumberAt(ReadSetting("RemoveArticle", "0"), 0) == 1 && !state_->articleFile.empty()) {
        std::error_code ignored; // a file never fetched has nothing to delete
        std::filesystem::remove(state_->articleFile, ignored);
    }
    event->accept();
}

DocumentWindow *CreateDocumentWindow(QMdiArea *workArea, const QString &title) {
    if (!workArea)
        return nullptr;
    auto *window = new DocumentWindow;
    AddWorkAreaWindow(workArea, window, title);
    return window;
}

WindowHandle OpenArticleWindow(QMdiArea *workArea, const QString &title) {
    DocumentWindow *window = CreateDocumentWindow(workArea, title);
    return window ? window->handle() : WindowHandle();
}
