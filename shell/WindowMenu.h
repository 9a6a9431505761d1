#pragma once

// The main window's "~Window" menu, as multiple-document programs have it: arrange the
// windows of the work area, go to the next or previous one, close the active one, or pick
// one by its title. Its keys serve wherever the focus is in the main window.

#include <QMenu>

#include <QKeySequence>
#include <QList>

class QMdiArea;

// The keys the Close entry binds itself, given those with which each window's frame closes.
QList<QKeySequence> WindowCloseKeys(const QList<QKeySequence> &frameCloseKeys);

// Arranges the work area's windows in a cascade in which each keeps the size a new menu
// window gets.
void CascadeWindows(QMdiArea *workArea);

class WindowMenu : public QMenu {
public:
    WindowMenu(QMdiArea *workArea, QWidget *parent);

    QAction *cascadeAction() const { return cascade_; }
    QAction *tileAction() const { return tile_; }
    QAction *nextAction() const { return next_; }
    QAction *previousAction() const { return previous_; }
    QAction *closeAction() const { return close_; }

    // Brings the list of open windows up to date; runs each time the menu opens.
    void refresh();

private:
    void updateCommands();

    QAction *addCommand(const QString &text, const QList<QKeySequence> &keys,
                        void (QMdiArea::*slot)());

    QMdiArea *workArea_;
    QAction *cascade_ = nullptr;
    QAction *tile_ = nullptr;
    QAction *next_ = nullptr;
    QAction *previous_ = nullptr;
    QAction *close_ = nullptr;
    QList<QAction *> windowEntries_;
};
