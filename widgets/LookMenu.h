#pragma once

// Lets the user set the colours and font of a list or a document as the work area's colour
// is set: a colour dropped on it, or "Colour...", "Text colour..." and "Font..." from its
// context menu. The widget's PresentationMemory sees each change and keeps it, so the next
// window of its kind opens with it.

#include <QColor>
#include <QFont>
#include <QObject>

#include <functional>
#include <optional>

class QEvent;
class QMenu;
class QWidget;

// Takes a colour dragged over or dropped on `target` as its background colour, kept as the
// user's choice. True when the event was a colour's and has been dealt with.
bool TakeColourDrop(QEvent *event, QWidget *target);

class LookMenu : public QObject {
public:
    // Takes colour drops on `widget` (on its viewport for a scroll area); goes with it.
    explicit LookMenu(QWidget *widget);

    // Adds the three entries to `menu`, each acting on the widget.
    void addActions(QMenu *menu);

    // The colour and font dialogs; replaceable so that tests need no modal dialog. An
    // invalid colour or no font means the user cancelled.
    static std::function<QColor(const QColor &initial)> chooseColour;
    static std::function<std::optional<QFont>(const QFont &initial)> chooseFont;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget_;
};
