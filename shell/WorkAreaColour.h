#pragma once

// Lets the user colour the work area as on any Linux desktop: drop a colour on it (from a
// colour picker that drags application/x-color), or choose one with "Colour..." from its
// context menu. The presentation memory sees the change and keeps it in the profile. The
// colour is the work area's own: the windows in it keep theirs.

#include <QObject>

#include <functional>

class QColor;
class QMdiArea;

class WorkAreaColour : public QObject {
public:
    explicit WorkAreaColour(QMdiArea *workArea);

    // Asks the user for a colour; replaceable so that tests need no modal dialog.
    static std::function<QColor(const QColor &initial)> chooseColour;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onBareWorkArea(QEvent *event) const;
    void showMenu(const QPoint &globalPos);
    QMdiArea *workArea_;
};
