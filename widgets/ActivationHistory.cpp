#include "widgets/ActivationHistory.h"

#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <utility>

ActivationHistory *ActivationHistory::of(QMdiArea *workArea) {
    for (QObject *child : workArea->children()) {
        if (auto *history = dynamic_cast<ActivationHistory *>(child))
            return history;
    }
    return new ActivationHistory(workArea);
}

// A closing window leaves the work area's viewport before the work area picks the next
// window to activate, and this filter, installed after the work area's own, sees that first:
// activating the previous window here leaves the work area nothing to pick. Doing it here
// and not later also means no other window is ever active in between, so no keystroke can
// reach one.
ActivationHistory::ActivationHistory(QMdiArea *workArea)
    : QObject(workArea)
    , workArea_(workArea) {
    workArea_->viewport()->installEventFilter(this);
    connect(workArea_, &QMdiArea::subWindowActivated, this, &ActivationHistory::activated);
}

QList<QMdiSubWindow *> ActivationHistory::windows() const {
    QList<QMdiSubWindow *> open;
    for (const QPointer<QMdiSubWindow> &window : windows_) {
        if (window)
            open.append(window);
    }
    return open;
}

void ActivationHistory::setOpener(QMdiSubWindow *window, QMdiSubWindow *opener) {
    openers_.removeIf([window](const Opening &o) { return o.window == window; });
    if (window && opener && opener != window)
        openers_.append(Opening{window, opener});
}

void ActivationHistory::closeBack(QMdiSubWindow *window) {
    if (!window)
        return;
    closingBack_ = window;
    window->close();
    closingBack_ = nullptr;
}

bool ActivationHistory::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::ChildRemoved)
        removed(static_cast<QChildEvent *>(event)->child());
    return QObject::eventFilter(watched, event);
}

void ActivationHistory::activated(QMdiSubWindow *window) {
    // Nobody left a window when the main window lost the focus, nor when the work area picked
    // one in place of a destroyed frame that is about to be replaced.
    if (!window || restoring_)
        return;
    windows_.removeOne(window);
    windows_.append(window);
}

// A frame closed leaves as itself; one deleted without a close leaves half destroyed, after
// its guard has already gone null. Either way `child` is only compared, never used.
void ActivationHistory::removed(const QObject *child) {
    const QPointer<QMdiSubWindow> opener = takeOpener(child);
    const auto leaving = [child](const QPointer<QMdiSubWindow> &window) {
        return !window || static_cast<const QObject *>(window.data()) == child;
    };
    if (windows_.isEmpty() || std::none_of(windows_.begin(), windows_.end(), leaving))
        return;
    const bool activeLeaves = leaving(windows_.last());
    const bool destroyed = !windows_.last();
    windows_.removeIf(leaving);
    QMdiSubWindow *previous = nullptr;
    if (activeLeaves) {
        // Closed back, the window it was opened from takes over, if that is still shown.
        const bool back = child == closingBack_ && opener && !opener->isHidden();
        previous = back ? opener.data() : mostRecentShown();
    }
    if (!previous)
        return;
    if (!destroyed) {
        workArea_->setActiveSubWindow(previous);
        return;
    }
    // The work area lists a destroyed frame until it has picked a window of its own, and
    // activating one before would walk its list: the previous one takes over just after.
    restoring_ = previous;
    QMetaObject::invokeMethod(this, &ActivationHistory::restore, Qt::QueuedConnection);
}

// Forgets what `leaving` was opened from, and so does any window whose opener has gone;
// returns the opener. A later window at the same address must not inherit it.
QPointer<QMdiSubWindow> ActivationHistory::takeOpener(const QObject *leaving) {
    QPointer<QMdiSubWindow> opener;
    for (const Opening &o : openers_) {
        if (o.window == leaving)
            opener = o.opener;
    }
    openers_.removeIf([leaving](const Opening &o) { return o.window == leaving || !o.opener; });
    return opener;
}

QMdiSubWindow *ActivationHistory::mostRecentShown() const {
    for (auto window = windows_.rbegin(); window != windows_.rend(); ++window) {
        if (*window && !(*window)->isHidden())
            return *window;
    }
    return nullptr;
}

void ActivationHistory::restore() {
    const QPointer<QMdiSubWindow> previous = std::exchange(restoring_, nullptr);
    if (previous)
        workArea_->setActiveSubWindow(previous);
}
