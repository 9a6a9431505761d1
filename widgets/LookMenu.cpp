/*
 * Lets the person change a widget's look. Menu actions pick the background colour, the text colour
 * or the font through replaceable dialog functions, and dropping a colour onto the widget's
 * painted area sets its background. The LookMenu is a child of the widget and filters the events
 * of its drop target. chooseColour and chooseFont are static std::function objects, so they can be
 * swapped out, for example by tests.
 */
#include "widgets/LookMenu.h"

#include "widgets/PresentationMemory.h"

#include <QAbstractScrollArea>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QMenu>
#include <QMimeData>

// A cancelled QColorDialog gives an invalid colour, which the actions ignore.
std::function<QColor(const QColor &)> LookMenu::chooseColour = [](const QColor &initial) {
    return QColorDialog::getColor(initial, nullptr, QStringLiteral("Tarvel"));
};

// A cancelled dialog gives nullopt, which leaves the font unchanged.
std::function<std::optional<QFont>(const QFont &)> LookMenu::chooseFont = [](const QFont &initial) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, nullptr, QStringLiteral("Tarvel"));
    return ok ? std::optional<QFont>(font) : std::nullopt;
};

namespace {

// Drags arrive at what is painted: the viewport of a scroll area.
QWidget *dropTarget(QWidget *widget) {
    auto *area = qobject_cast<QAbstractScrollArea *>(widget);
    // A widget that is not a scroll area is its own drop target.
    return area ? area->viewport() : widget;
}

} // namespace

LookMenu::LookMenu(QWidget *widget)
    : QObject(widget)
    , widget_(widget) {
    dropTarget(widget)->setAcceptDrops(true);
    dropTarget(widget)->installEventFilter(this);
}

void LookMenu::addActions(QMenu *menu) {
    menu->addAction(tr("Colour..."), this, [this] {
        // The dialog starts from the current Base colour; "Colour..." sets the Background role and
        // "Text colour..." sets the Foreground role.
        const QColor colour = chooseColour(widget_->palette().color(QPalette::Base));
        if (colour.isValid())
            SetPresentationColour(widget_, colour, ColourRole::Background);
    });
    menu->addAction(tr("Text colour..."), this, [this] {
        const QColor colour = chooseColour(widget_->palette().color(QPalette::Text));
        if (colour.isValid())
            SetPresentationColour(widget_, colour, ColourRole::Foreground);
    });
    menu->addAction(tr("Font..."), this, [this] {
        // The chosen font goes directly onto the widget.
        if (const std::optional<QFont> font = chooseFont(widget_->font()))
            widget_->setFont(*font);
    });
}

bool TakeColourDrop(QEvent *event, QWidget *target) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Accepting the DragEnter is what brings the later moves and the drop. Returning false for
        // data that is not a colour lets the event go on to the widget.
        if (!drag->mimeData()->hasColor())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // The drop is taken only when the data says it holds a colour and that colour is valid.
        const QColor colour = qvariant_cast<QColor>(drop->mimeData()->colorData());
        if (!drop->mimeData()->hasColor() || !colour.isValid())
            return false;
        SetPresentationColour(target, colour, ColourRole::Background);
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

// Only colours are taken here; a text dropped on a document goes on to the view as before.
bool LookMenu::eventFilter(QObject *watched, QEvent *event) {
    // A colour event that was taken stops here, since true filters it out; every other event goes
    // to the base filter, which passes it on.
    return TakeColourDrop(event, widget_) || QObject::eventFilter(watched, event);
}
