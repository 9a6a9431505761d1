#pragma once

// Colours and fonts a user gives a window are kept in the settings profile and given back
// to the next window of the same kind.
//
// Colour form "rrr,ggg,bbb" (decimal, three digits each); font form "size.face", such as
// "10.Helvetica". A colour goes into the widget's palette: a background into Base and
// Window, a foreground into Text and WindowText, in every colour group. Views built on a
// scroll area get it on the area itself, and their viewport inherits it from there. A
// workspace (QMdiArea) gets a background only, as the brush it paints, and never in its
// palette: the windows inside it keep their own colours.

#include <QColor>
#include <QFont>
#include <QObject>

#include <string>

class QWidget;

enum class ColourRole { Background, Foreground };

std::string FormatColour(const QColor &colour);

// The font's point size and family in the font form.
std::string FormatFont(const QFont &font);

// Gives window a background or foreground colour in the way described above; for whatever
// lets the user choose a window's colours, so that the choice is seen and kept.
void SetPresentationColour(QWidget *window, const QColor &colour, ColourRole role);

// Reads key (default empty) and, unless it is empty, sets that colour on window.
void ApplyStoredColour(QWidget *window, const char *key, ColourRole role);

// Reads key (default empty) and sets that point size and family on window. An empty value,
// or one without a positive "size." in front of a face name, leaves the font alone.
void ApplyStoredFont(QWidget *window, const char *key);

// Installed on a widget with the keys of its window kind; a null key is not kept. It
// first gives the widget the stored font, background and foreground, then stores each
// colour or font later set on the widget itself: the colours of the roles its visible part
// paints with (a workspace's: the background given with SetPresentationColour), and the
// font's size and face. What merely follows a change of the whole
// application is not stored. It belongs to the widget and goes with it.
class PresentationMemory : public QObject {
    Q_OBJECT
public:
    PresentationMemory(QWidget *widget, const char *backgroundKey, const char *foregroundKey,
                       const char *fontKey);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void remember();
    void storeColours();
    void storeFont();

    QWidget *widget_;
    std::string backgroundKey_;
    std::string foregroundKey_;
    std::string fontKey_;
    // What the widget showed when last seen, so only what actually changed is written.
    QColor background_;
    QColor foreground_;
    QFont font_;
};
