/*
 * Builds and runs the one help window: a stacked widget switches between a text browser that shows
 * a panel as rich text from the library and an index page that lists panel titles under a filter
 * field. displayPanel records the panel being left in a bounded history, shows the new panel and
 * brings the window forward; Back takes panels from that history, or returns from the index to the
 * current panel. current_ and history_ are shared by every navigation method, and updateButtons
 * runs after each page change to keep Index and Back consistent with them. Help() creates the
 * instance on first call, logs any load problems, makes it the panel handler and arranges for
 * ShutdownHelp to delete it before the application object goes.
 */
#include "shell/HelpWindow.h"

#include "platform/ActivityLog.h"
#include "platform/UiSeams.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// Item data role that holds the panel number on each index entry; showIndexEntry and showIndex
// read it back.
constexpr int kNumberRole = Qt::UserRole;
// When a 101st entry is pushed the oldest is erased, so Back reaches at most 100 panels.
constexpr std::size_t kHistoryLength = 100;
// A note panel links here under "See also" only when the library has this panel.
constexpr int kGeneralHelpPanel = 1;

// Null before the first Help() call and again after ShutdownHelp.
HelpWindow *instance = nullptr;

QString unreadableLibraryText(const HelpLibrary &library) {
    return QStringLiteral("The help library %1 could not be read: %2.")
        .arg(QLatin1String(kHelpLibraryName), library.error());
}

} // namespace

HelpWindow::HelpWindow(HelpLibrary library, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , library_(std::move(library)) {
    setWindowTitle(QString::fromLatin1(kHelpWindowTitle));
    // Help open beside the main window must not keep the program running after it closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildControls();
    fillIndex();
    resize(620, 520);
    updateButtons();
}

void HelpWindow::buildControls() {
    view_ = new QTextBrowser;
    view_->setOpenLinks(false); // links lead only to panels, and we follow them ourselves
    // Only a URL such as "panel:12" is followed: its scheme must be "panel" and its path ("12")
    // must parse as an integer; any other link is ignored.
    connect(view_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        bool numeric = false;
        const int number = url.path().toInt(&numeric);
        if (url.scheme() == QLatin1String("panel") && numeric)
            displayPanel(number);
    });
    panelPage_ = view_;

    indexPage_ = new QWidget;
    filter_ = new QLineEdit;
    filter_->setPlaceholderText(QStringLiteral("Type to narrow the list"));
    filter_->setClearButtonEnabled(true);
    index_ = new QListWidget;
    index_->setSelectionMode(QAbstractItemView::SingleSelection);
    indexNote_ = new QLabel;
    indexNote_->setTextFormat(Qt::PlainText);
    indexNote_->setWordWrap(true);
    auto *indexLayout = new QVBoxLayout(indexPage_);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(new QLabel(QStringLiteral("Help index")));
    indexLayout->addWidget(filter_);
    indexLayout->addWidget(index_);
    indexLayout->addWidget(indexNote_);
    connect(filter_, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    // Enter in the filter opens the selected entry; showIndexEntry ignores a null or hidden item,
    // so Enter does nothing when no title matches.
    connect(filter_, &QLineEdit::returnPressed, this,
            [this] { showIndexEntry(index_->currentItem()); });
    connect(index_, &QListWidget::itemActivated, this, &HelpWindow::showIndexEntry);

    pages_ = new QStackedWidget;
    pages_->addWidget(panelPage_);
    pages_->addWidget(indexPage_);

    indexButton_ = new QPushButton(QStringLiteral("&Index"));
    backButton_ = new QPushButton(QStringLiteral("&Back"));
    closeButton_ = new QPushButton(QStringLiteral("&Close"));
    connect(indexButton_, &QPushButton::clicked, this, &HelpWindow::showIndex);
    connect(backButton_, &QPushButton::clicked, this, &HelpWindow::goBack);
    // Close and Escape only hide the window, so the instance, its history and the current panel
    // survive for the next request.
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::hide);
    connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, this,
            &HelpWindow::goBack);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::hide);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(indexButton_);
    buttons->addWidget(backButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
}

// An index is read by title, so it lists the panels alphabetically, not by number.
void HelpWindow::fillIndex() {
    std::vector<const HelpPanel *> panels;
    for (const HelpPanel &panel : library_.panels())
        panels.push_back(&panel);
    // The stable sort keeps file order among panels whose titles compare equal.
    std::stable_sort(panels.begin(), panels.end(), [](const HelpPanel *a, const HelpPanel *b) {
        return QString::localeAwareCompare(a->title, b->title) < 0;
    });
    for (const HelpPanel *panel : panels) {
        auto *item = new QListWidgetItem(panel->title, index_);
        item->setData(kNumberRole, panel->number);
    }
    // An unusable library has no panels, so the list is empty and this note explains why.
    indexNote_->setText(library_.isUsable() ? QString() : unreadableLibraryText(library_));
    indexNote_->setVisible(!library_.isUsable());
}

void HelpWindow::filterIndex(const QString &text) {
    QListWidgetItem *firstShown = nullptr;
    for (int row = 0; row < index_->count(); ++row) {
        QListWidgetItem *item = index_->item(row);
        // An empty filter matches every item, because every text contains the empty string.
        item->setHidden(!item->text().contains(text, Qt::CaseInsensitive));
        if (!item->isHidden() && !firstShown)
            firstShown = item;
    }
    // A selection that is still visible is kept; otherwise the first visible item is selected, or
    // none when nothing matches.
    QListWidgetItem *current = index_->currentItem();
    if (!current || current->isHidden())
        index_->setCurrentItem(firstShown);
}

void HelpWindow::showIndexEntry(QListWidgetItem *item) {
    if (item && !item->isHidden())
        displayPanel(item->data(kNumberRole).toInt());
}

bool HelpWindow::indexShown() const {
    return pages_->currentWidget() == indexPage_;
}

void HelpWindow::displayPanel(int number) {
    // Only a change of panel is recorded: the first display (current_ is -1) and showing the same
    // panel again add nothing. Showing 5, 5, then 7 leaves history [5].
    if (current_ >= 0 && number != current_) {
        history_.push_back(current_);
        if (history_.size() > kHistoryLength)
            history_.erase(history_.begin());
    }
    showPanel(number);
    present();
}

void HelpWindow::showIndex() {
    // Clearing the filter triggers filterIndex, which unhides every item before the current
    // panel's row is selected.
    filter_->clear();
    for (int row = 0; row < index_->count(); ++row)
        if (index_->item(row)->data(kNumberRole).toInt() == current_)
            index_->setCurrentRow(row);
    if (!index_->currentItem() && index_->count() > 0)
        index_->setCurrentRow(0);
    pages_->setCurrentWidget(indexPage_);
    updateButtons();
    present();
    filter_->setFocus();
}

void HelpWindow::showPanel(int number) {
    current_ = number;
    const HelpPanel *panel = library_.panel(number);
    // current_ is set even for a number the library lacks, so Back from the index returns to the
    // note.
    view_->setHtml(library_.html(panel ? *panel : notePanel(number)));
    pages_->setCurrentWidget(panelPage_);
    updateButtons();
}

// What is shown instead of a panel that the library does not have.
HelpPanel HelpWindow::notePanel(int number) const {
    HelpPanel note;
    note.number = number;
    if (!library_.isUsable()) {
        note.title = QStringLiteral("Help is not available");
        note.blocks = {{HelpBlockKind::Paragraph, unreadableLibraryText(library_)},
                       {HelpBlockKind::Paragraph,
                        QStringLiteral("Tarvel works as usual; only its help is missing.")}};
        return note;
    }
    note.title = QStringLiteral("No help for this topic");
    note.blocks = {{HelpBlockKind::Paragraph,
                    QStringLiteral("There is no help for this topic yet. The help index "
                                   "lists the topics there are.")},
                   {HelpBlockKind::Paragraph,
                    QStringLiteral("(Help panel %1 is not in the help library.)").arg(number)}};
    // Without panel 1 in the library the note has no link at all, since seeAlso lists only panels
    // the library holds.
    if (library_.panel(kGeneralHelpPanel))
        note.seeAlso = {kGeneralHelpPanel};
    return note;
}

void HelpWindow::goBack() {
    if (indexShown()) {
        // From the index, Back returns to the panel it was opened from and leaves the history
        // untouched.
        if (current_ >= 0)
            showPanel(current_);
        return;
    }
    if (history_.empty())
        return;
    const int previous = history_.back();
    history_.pop_back();
    // showPanel rather than displayPanel, so going back does not push the panel being left onto
    // the history.
    showPanel(previous);
}

void HelpWindow::updateButtons() {
    indexButton_->setEnabled(!indexShown());
    // On the index Back needs a panel to return to; on a panel it needs history.
    backButton_->setEnabled(indexShown() ? current_ >= 0 : !history_.empty());
}

void HelpWindow::present() {
    // Runs before show(), because whether a window is blocked by a modal dialog is settled when it
    // is shown.
    stayUsableBesideModalDialog();
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// Help is mostly asked for from modal dialogs, which block every window of the program but
// their own. The help window becomes a transient of the dialog for as long as it runs, so
// that it can be read, scrolled and closed. Whether a window is blocked is settled when it
// is shown, so a visible window is shown afresh to take its new owner.
void HelpWindow::stayUsableBesideModalDialog() {
    QWidget *modal = QApplication::activeModalWidget();
    // create() gives the widget its native window before the first show, so that a transient
    // parent can be set on it.
    if (!windowHandle())
        create();
    // The owner is cleared when no modal dialog runs or when the active modal widget is this
    // window itself.
    QWindow *owner = modal && modal != this ? modal->window()->windowHandle() : nullptr;
    if (windowHandle()->transientParent() == owner)
        return;
    // Hiding a visible window makes present's show() afterwards apply the new owner.
    if (owner && isVisible())
        hide();
    windowHandle()->setTransientParent(owner);
}

void InitHelp() {
    // Called only to create the instance early.
    Help();
}

HelpWindow &Help() {
    if (instance)
        return *instance;
    const QString path = DefaultHelpLibraryPath();
    HelpLibrary library = HelpLibrary::load(path);
    // An unusable library still gets a window; notePanel then tells the user why help is missing.
    if (!library.isUsable())
        LogMessage("Help:%s not read: %s", path.toLocal8Bit().constData(),
                   library.error().toLocal8Bit().constData());
    for (const QString &warning : library.warnings())
        LogMessage("Help:%s %s", path.toLocal8Bit().constData(), warning.toLocal8Bit().constData());
    instance = new HelpWindow(std::move(library));
    // Widgets must go before the application object does.
    qAddPostRoutine(ShutdownHelp);
    SetHelpPanelHandler(DisplayHelp);
    return *instance;
}

void DisplayHelp(int panel) {
    Help().displayPanel(panel);
}

void ShowHelpIndex() {
    Help().showIndex();
}

void ShutdownHelp() {
    if (!instance)
        return;
    // The routine is removed so that an explicit shutdown leaves nothing behind for application
    // teardown.
    qRemovePostRoutine(ShutdownHelp);
    SetHelpPanelHandler({});
    // instance is cleared before the delete, so Help() cannot return the window while it is being
    // destroyed.
    delete std::exchange(instance, nullptr);
}
