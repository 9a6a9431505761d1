#include "widgets/WorkAreaWindow.h"

#include "platform/UiSeams.h"
#include "widgets/ActivationHistory.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace {

bool ShowsAMaximisedWindow(const QMdiArea &workArea) {
    const QList<QMdiSubWindow *> windows = workArea.subWindowList();
    return std::any_of(windows.begin(), windows.end(), [](const QMdiSubWindow *window) {
        return !window->isHidden() && window->isMaximized();
    });
}

} // namespace

QMdiSubWindow *AddWorkAreaWindow(QMdiArea *workArea, QWidget *window, const QString &title) {
    ActivationHistory *history = ActivationHistory::of(workArea);
    // The windows open from the one the user works in: that one is where Backspace goes back.
    QMdiSubWindow *opener = workArea->activeSubWindow();
    auto *frame = new QMdiSubWindow;
    history->setOpener(frame, opener);
    frame->setWidget(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle(WindowTitleText(title));
    workArea->addSubWindow(frame);
    frame->show();
    return frame;
}

// Showing a frame activates it, and the work area maximises a window it activates in place of
// a maximised one, before the frame has its place. The place comes first, so that it is what
// the frame returns to; then the frame is maximised again.
void ShowPlacedWindow(QMdiSubWindow *frame, const QRect &place) {
    QMdiArea *workArea = frame->mdiArea();
    const bool maximised = workArea && ShowsAMaximisedWindow(*workArea);
    if (frame->isMaximized())
        frame->showNormal();
    frame->setGeometry(place);
    frame->raise();
    frame->show();
    if (workArea)
        workArea->setActiveSubWindow(frame);
    if (maximised && !frame->isMaximized())
        frame->showMaximized();
}

QString SecureTitle(const QString &title, bool tls) {
    return tls ? QStringLiteral("\U0001F512 ") + title : title;
}
