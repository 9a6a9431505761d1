#include "shell/WindowMenu.h"

#include "menuwin/Cascade.h"
#include "platform/UiSeams.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

// Each window's frame closes on the desktop's Close keys. Where those hold Ctrl+F4 (the
// Windows key scheme) a second binding would make the key ambiguous and do nothing; where
// they do not (X11, KDE and GNOME schemes have Ctrl+W only) the entry binds it itself.
QList<QKeySequence> WindowCloseKeys(const QList<QKeySequence> &frameCloseKeys) {
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    if (frameCloseKeys.contains(ctrlF4))
        return {};
    return {ctrlF4};
}

// Qt's own cascade shrinks every window to a sliver. Here each window keeps the size a new
// menu window gets and steps a title bar down and right from the one below it, starting
// again at the top left where the next would leave the work area; the active one ends on top.
void CascadeWindows(QMdiArea *workArea) {
    const QSize area = workArea->viewport()->size();
    const CascadeSize frame = MenuFrameSize({area.width(), area.height()});
    const QSize size(frame.width, frame.height);
    const int step = workArea->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, workArea);
    QPoint at(0, 0);
    for (QMdiSubWindow *window : workArea->subWindowList(QMdiArea::StackingOrder)) {
        if (window->isHidden())
            continue;
        if (window->isMinimized() || window->isMaximized())
            window->showNormal();
        if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
            at = QPoint(0, 0);
        window->setGeometry(QRect(at, size));
        window->raise();
        at += QPoint(step, step);
    }
}

WindowMenu::WindowMenu(QMdiArea *workArea, QWidget *parent)
    : QMenu(QStringLiteral("&Window"), parent)
    , workArea_(workArea) {
    cascade_ = addAction(QStringLiteral("&Cascade"));
    connect(cascade_, &QAction::triggered, workArea_, [this] { CascadeWindows(workArea_); });
    tile_ = addCommand(QStringLiteral("&Tile"), {}, &QMdiArea::tileSubWindows);
    addSeparator();
    // Ctrl+Tab goes through the windows in the order they were opened, one step a key.
    next_ = addCommand(QStringLiteral("Ne&xt"),
                       {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)},
                       &QMdiArea::activateNextSubWindow);
    previous_ = addCommand(QStringLiteral("Pre&vious"),
                           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)},
                           &QMdiArea::activatePreviousSubWindow);
    close_ = addCommand(QStringLiteral("Cl&ose\tCtrl+F4"),
                        WindowCloseKeys(QKeySequence::keyBindings(QKeySequence::Close)),
                        &QMdiArea::closeActiveSubWindow);
    connect(this, &QMenu::aboutToShow, this, &WindowMenu::refresh);
    connect(workArea_, &QMdiArea::subWindowActivated, this, &WindowMenu::updateCommands);
    refresh();
}

QAction *WindowMenu::addCommand(const QString &text, const QList<QKeySequence> &keys,
                                void (QMdiArea::*slot)()) {
    QAction *action = addAction(text);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, workArea_, slot);
    return action;
}

// The keys work only while their entries are enabled, so this follows every change of the
// active window, not only the opening of the menu.
void WindowMenu::updateCommands() {
    const bool any = !workArea_->subWindowList().isEmpty();
    for (QAction *action : {cascade_, tile_, next_, previous_, close_})
        action->setEnabled(any);
}

void WindowMenu::refresh() {
    qDeleteAll(windowEntries_);
    windowEntries_.clear();
    const QList<QMdiSubWindow *> windows = workArea_->subWindowList();
    updateCommands();
    if (!windows.isEmpty())
        windowEntries_.append(addSeparator());
    int number = 0;
    for (QMdiSubWindow *window : windows) {
        ++number;
        // A title is a display text: an "&" in it is a character, not a mnemonic.
        QString title = ShownWindowTitle(window->windowTitle());
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *entry = addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                               : QStringLiteral("%1 %2").arg(number).arg(title));
        entry->setCheckable(true);
        entry->setChecked(window == workArea_->activeSubWindow());
        connect(entry, &QAction::triggered, workArea_,
                [area = workArea_, window = QPointer<QMdiSubWindow>(window)] {
                    if (window)
                        area->setActiveSubWindow(window);
                });
        windowEntries_.append(entry);
    }
}
