#include "widgets/PresentationMemory.h"

#include "platform/Settings.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFontInfo>
#include <QMdiArea>
#include <QPalette>
#include <QWidget>

#include <cctype>
#include <cstdio>

namespace {

// A workspace paints its background with a brush of its own, and whatever goes into its
// palette reaches every window inside it: their lists, documents, tool bars and menu bars.
// So its colour is that brush alone, and the colour the user chose for it is also kept in
// this property, whose change tells the workspace's memory.
constexpr const char *kChosenBackground = "tarvelChosenBackground";

QMdiArea *workspaceOf(QWidget *widget) {
    return qobject_cast<QMdiArea *>(widget);
}

// What the user sees of a scroll area is its viewport, so its roles tell which palette
// colours are the background and the text.
QWidget *visiblePart(QWidget *widget) {
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        return area->viewport();
    return widget;
}

QPalette::ColorRole roleOf(QWidget *widget, ColourRole role) {
    return role == ColourRole::Background ? visiblePart(widget)->backgroundRole()
                                          : visiblePart(widget)->foregroundRole();
}

QColor colourOf(QWidget *widget, ColourRole role) {
    if (QMdiArea *workspace = workspaceOf(widget))
        return role == ColourRole::Background ? workspace->background().color() : QColor();
    return widget->palette().color(QPalette::Active, roleOf(widget, role));
}

// Only a colour set on the widget (or given to it by its window) is the user's choice; one
// that merely follows a change of the application's palette is not kept.
bool colourSetOn(QWidget *widget, ColourRole role) {
    if (workspaceOf(widget))
        return role == ColourRole::Background && widget->property(kChosenBackground).isValid();
    return widget->palette().isBrushSet(QPalette::Active, roleOf(widget, role));
}

bool fontSetOn(QWidget *widget) {
    const uint chosen = QFont::FamilyResolved | QFont::FamiliesResolved | QFont::SizeResolved;
    return (widget->font().resolveMask() & chosen) != 0;
}

// The workspace has no text of its own, so only its background takes a colour.
void setWorkspaceColour(QMdiArea *workspace, const QColor &colour, ColourRole role) {
    if (role != ColourRole::Background)
        return;
    workspace->setBackground(colour);
    workspace->setProperty(kChosenBackground, colour);
}

bool isColourChange(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::PaletteChange)
        return true;
    return event->type() == QEvent::DynamicPropertyChange &&
           workspaceOf(qobject_cast<QWidget *>(watched)) &&
           static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kChosenBackground;
}

void writeIfKept(const std::string &key, const std::string &value) {
    if (!key.empty())
        WriteSetting(key.c_str(), value.c_str());
}

} // namespace

void SetPresentationColour(QWidget *window, const QColor &colour, ColourRole role) {
    if (QMdiArea *workspace = workspaceOf(window)) {
        setWorkspaceColour(workspace, colour, role);
        return;
    }
    QPalette palette = window->palette();
    if (role == ColourRole::Background) {
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Window, colour);
    } else {
        palette.setColor(QPalette::Text, colour);
        palette.setColor(QPalette::WindowText, colour);
    }
    window->setPalette(palette);
}

std::string FormatColour(const QColor &colour) {
    return FormatColourValue({colour.red(), colour.green(), colour.blue()});
}

std::string FormatFont(const QFont &font) {
    // A font sized in pixels has no point size of its own; take the one it renders at.
    const int size = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    return FormatFontValue(size, font.family().toStdString());
}

void ApplyStoredColour(QWidget *window, const char *key, ColourRole role) {
    const std::string value = ReadSetting(key, "");
    if (value.empty())
        return;
    const ColourValue stored = ParseColourValue(value);
    const QColor colour(stored.red, stored.green, stored.blue);
    SetPresentationColour(window, colour, role);
}

void ApplyStoredFont(QWidget *window, const char *key) {
    const std::string value = ReadSetting(key, "");
    const FontValue stored = ParseFontValue(value);
    if (stored.size <= 0)
        return;
    QFont font = window->font();
    font.setFamily(QString::fromStdString(stored.face));
    font.setPointSize(stored.size);
    window->setFont(font);
}

PresentationMemory::PresentationMemory(QWidget *widget, const char *backgroundKey,
                                       const char *foregroundKey, const char *fontKey)
    : QObject(widget)
    , widget_(widget)
    , backgroundKey_(backgroundKey ? backgroundKey : "")
    , foregroundKey_(foregroundKey ? foregroundKey : "")
    , fontKey_(fontKey ? fontKey : "") {
    if (!fontKey_.empty())
        ApplyStoredFont(widget_, fontKey_.c_str());
    if (!backgroundKey_.empty())
        ApplyStoredColour(widget_, backgroundKey_.c_str(), ColourRole::Background);
    if (!foregroundKey_.empty())
        ApplyStoredColour(widget_, foregroundKey_.c_str(), ColourRole::Foreground);
    // Watching starts only now, so the stored values just applied are not written back.
    remember();
    widget_->installEventFilter(this);
}

bool PresentationMemory::eventFilter(QObject *watched, QEvent *event) {
    if (watched == widget_ && isColourChange(watched, event))
        storeColours();
    else if (watched == widget_ && event->type() == QEvent::FontChange)
        storeFont();
    return QObject::eventFilter(watched, event);
}

void PresentationMemory::remember() {
    background_ = colourOf(widget_, ColourRole::Background);
    foreground_ = colourOf(widget_, ColourRole::Foreground);
    font_ = widget_->font();
}

void PresentationMemory::storeColours() {
    const QColor background = colourOf(widget_, ColourRole::Background);
    const QColor foreground = colourOf(widget_, ColourRole::Foreground);
    if (background != background_ && colourSetOn(widget_, ColourRole::Background))
        writeIfKept(backgroundKey_, FormatColour(background));
    if (foreground != foreground_ && colourSetOn(widget_, ColourRole::Foreground))
        writeIfKept(foregroundKey_, FormatColour(foreground));
    remember();
}

void PresentationMemory::storeFont() {
    const QFont font = widget_->font();
    if (FormatFont(font) != FormatFont(font_) && fontSetOn(widget_))
        writeIfKept(fontKey_, FormatFont(font));
    remember();
}
