#pragma once

// Which of the work area's windows the person was in, most recent last. Closing the active
// window brings back the one that was active before it (the window it was opened from, as
// long as the person has not left it), not the oldest: backing out of a deep descent with
// Ctrl+F4 then retraces the way in. Ctrl+Tab and the Window menu keep the opening order;
// only this list follows the activations.

#include <QList>
#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;

class ActivationHistory : public QObject {
public:
    // The history of `workArea`, made on first use; it lives as long as the work area.
    static ActivationHistory *of(QMdiArea *workArea);

    // The windows still open, least recently active first.
    QList<QMdiSubWindow *> windows() const;

    // Records the window `window` was opened from; none for one opened from the main window.
    void setOpener(QMdiSubWindow *window, QMdiSubWindow *opener);
    // Closes `window` the way back up a descent: the window it was opened from becomes the
    // active one, wherever the person has been in between; when that one is gone, the one
    // active before, as on any close.
    void closeBack(QMdiSubWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ActivationHistory(QMdiArea *workArea);

    void activated(QMdiSubWindow *window);
    void removed(const QObject *child);
    QMdiSubWindow *mostRecentShown() const;
    QPointer<QMdiSubWindow> takeOpener(const QObject *leaving);
    void restore();

    struct Opening {
        const QObject *window; // only compared: it may be half destroyed
        QPointer<QMdiSubWindow> opener;
    };

    QMdiArea *workArea_;
    QList<QPointer<QMdiSubWindow>> windows_;
    QPointer<QMdiSubWindow> restoring_; // to activate once a destroyed frame is gone
    QList<Opening> openers_;
    const QObject *closingBack_ = nullptr; // the window closeBack is closing
};
