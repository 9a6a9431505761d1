#pragma once

// The tool bar: a 40-pixel strip along the top of the main, menu and article windows with a
// row of picture buttons. Each button's whole face is one image of the program's own
// (resources/ToolBarImages.h): one at rest, one while held down and, if it has one, one while
// disabled. The bar paints its own raised background and reports a click to the window
// around it as WM_CONTROL; DispatchToolBarClick turns that into the window's WM_COMMAND.
//
// Positions of buttons are given as the windows' layouts were designed: x and y of the lower
// left corner, measured from the lower left corner of the bar. A button keeps its distance
// from the bar's bottom edge when the bar changes height.

#include "platform/Messages.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <span>
#include <vector>

// The tool bar's id in every window, reported as the low 16 bits of WM_CONTROL.
constexpr int ToolBarId = 200;

// The button every window reserves for its help panel.
constexpr int ToolBarHelpButton = 900;

// Image slots: 0 the button at rest, 1 held down, any other value disabled.
constexpr int NormalImageSlot = 0;
constexpr int PressedImageSlot = 1;
constexpr int DisabledImageSlot = 2;

struct ToolBarButton {
    int id = 0;          // the button's id; its clicks are reported with it
    int normalImage = 0; // pointer resource ids of the three looks; 0 for none
    int pressedImage = 0;
    int disabledImage = 0; // none: a disabled button shows its normal image
    QPointer<QAbstractButton> window;
    int x = 0; // lower left corner and size, in the bar's coordinates (origin lower left)
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ToolBarRecord {
    int id = 0;
    std::vector<ToolBarButton> buttons; // in the order they were added; never removed
    int count() const { return static_cast<int>(buttons.size()); }
};

class ToolBar : public QWidget, public MessageTarget {
public:
    ToolBar(int id, QWidget *parent);
    ~ToolBar() override;

    MsgResult handleMessage(const ReceivedMessage &message) override;

    const ToolBarRecord &record() const { return record_; }

    // Adds a button with the given id, images and place; returns it.
    QAbstractButton *addButton(int id, int normalImage, int pressedImage, int disabledImage, int x,
                               int y, int width, int height);

    // The lookups below all go by the first entry with the button id, in the order added,
    // except that changes apply to every entry with the id.
    const ToolBarButton *findEntry(int buttonId) const;
    QAbstractButton *buttonWindow(int buttonId) const; // null if none
    int queryImage(int buttonId, int slot) const;      // -1 if none
    void setImage(int buttonId, int slot, int imageId);
    void swapImages(int buttonId);

    // The image id `button` shows in its present state, from its own entry.
    int currentImage(const QAbstractButton *button) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buttonNotified(ParamPair notification, long data);
    void placeButtons();

    ToolBarRecord record_;
};

// Creates a visible tool bar with the given id in `parent`, on top of its siblings, at (x, y)
// from the parent's lower left corner with the given size.
ToolBar *CreateToolBar(QWidget *parent, int id, int x, int y, int width, int height);

// Adds a visible button to `toolBar`; returns it, or null (with nothing changed) when there
// is no tool bar.
QAbstractButton *AddToolBarButton(ToolBar *toolBar, int id, int normalImage, int pressedImage,
                                  int disabledImage, int x, int y, int width, int height);

// The strip every window carries along the top of its client area.
constexpr int ToolBarStripHeight = 40;

// One button of a window's strip, as the windows' tables give them: every button is 32 by 32
// pixels, 4 pixels above the bottom edge of the bar.
struct ToolBarButtonSpec {
    int id;
    int normalImage;
    int pressedImage;
    int disabledImage; // 0 for none
    int x;
    const char *toolTip = nullptr; // names the command, as its menu entry does
};

// A window's tool-bar strip: a tool bar with id ToolBarId, ToolBarStripHeight high, holding
// `buttons` in table order. `width` is what the bar starts with; the window's layout gives it
// the width of the window.
ToolBar *CreateToolBarStrip(QWidget *parent, int width, std::span<const ToolBarButtonSpec> buttons);

// One row of a window's table that turns tool-bar buttons into commands.
struct ToolBarCommand {
    int buttonId;
    int command;
};

// What a window does with WM_CONTROL from its tool bar (`notification` is the message's first
// parameter). The help button shows `helpPanel` and nothing else; any other button sends
// `window` WM_COMMAND with the command of every row of `table` that names it. A row with
// button id 0 ends the table early, as the windows' tables end with a row of zeros.
void DispatchToolBarClick(const WindowHandle &window, ParamPair notification, int helpPanel,
                          std::span<const ToolBarCommand> table);
