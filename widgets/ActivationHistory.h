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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ActivationHistory(QMdiArea *workArea);

    void activated(QMdiSubWindow *window);
    void removed(const QObject *child);
    QMdiSubWindow *mostRecentShown() const;
    void restore();

    QMdiArea *workArea_;
    QList<QPointer<QMdiSubWindow>> windows_;
    QPointer<QMdiSubWindow> restoring_; // to activate once a destroyed frame is gone
};
