#include "widgets/ToolBar.h"

#include "platform/UiSeams.h"
#include "resources/ToolBarImages.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace {

// The layouts measure from the lower left corner of the surrounding widget, Qt from the top
// left. Every rectangle and point given in the layouts' terms comes through here.
QRect FromLayout(int x, int y, int width, int height, int containerHeight) {
    return QRect(x, containerHeight - y - height, width, height);
}

QPoint FromLayout(int x, int y, int containerHeight) {
    return FromLayout(x, y, 1, 1, containerHeight).topLeft();
}

// A button whose whole face is the picture its tool bar names for its present state; nothing
// else is drawn, so the bar's background shows wherever the picture is transparent.
class PictureButton : public QAbstractButton {
public:
    PictureButton(ToolBar *toolBar, int width, int height)
        : QAbstractButton(toolBar)
        , toolBar_(toolBar)
        , size_(width, height) {
        // A click must not pull the keyboard focus away from the list or text below: the
        // commands act on what is selected there.
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const QPixmap image = ToolBarImage(toolBar_->currentImage(this));
        if (image.isNull())
            return;
        // The picture's lower left corner sits on the button's, as the layouts place it.
        QPainter p(this);
        p.drawPixmap(0, height() - image.height(), image);
    }

private:
    ToolBar *toolBar_;
    QSize size_;
};

// The entry's image field for a slot: 0 at rest, 1 held down, any other value disabled.
template <typename Entry>
auto &ImageOfSlot(Entry &entry, int slot) {
    switch (slot) {
    case NormalImageSlot:
        return entry.normalImage;
    case PressedImageSlot:
        return entry.pressedImage;
    default:
        return entry.disabledImage;
    }
}

// The window that hears of the bar's clicks: the nearest widget around it that takes
// messages. Windows may keep the bar in a container of their own layout.
MessageTarget *NotifiedWindow(const QWidget *toolBar) {
    for (QWidget *w = toolBar->parentWidget(); w; w = w->parentWidget()) {
        if (auto *target = dynamic_cast<MessageTarget *>(w))
            return target;
    }
    return nullptr;
}

} // namespace

ToolBar::ToolBar(int id, QWidget *parent)
    : QWidget(parent) {
    record_.id = id;
    setObjectName(QStringLiteral("ToolBar"));
}

ToolBar::~ToolBar() {
    // Nothing may reach the bar through its handle once its record is going.
    detachHandle();
}

QAbstractButton *ToolBar::addButton(int id, int normalImage, int pressedImage, int disabledImage,
                                    int x, int y, int width, int height) {
    auto *button = new PictureButton(this, width, height);
    ToolBarButton entry;
    entry.id = id;
    entry.normalImage = normalImage;
    entry.pressedImage = pressedImage;
    entry.disabledImage = disabledImage;
    entry.window = button;
    entry.x = x;
    entry.y = y;
    entry.width = width;
    entry.height = height;
    record_.buttons.push_back(entry);

    button->setGeometry(FromLayout(x, y, width, height, this->height()));
    QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
        buttonNotified(ParamPair{id, BN_CLICKED}, 0);
    });
    button->raise();
    button->show();
    return button;
}

const ToolBarButton *ToolBar::findEntry(int buttonId) const {
    for (const ToolBarButton &entry : record_.buttons) {
        if (entry.id == buttonId)
            return &entry;
    }
    return nullptr;
}

QAbstractButton *ToolBar::buttonWindow(int buttonId) const {
    const ToolBarButton *entry = findEntry(buttonId);
    return entry ? entry->window.data() : nullptr;
}

int ToolBar::queryImage(int buttonId, int slot) const {
    const ToolBarButton *entry = findEntry(buttonId);
    return entry ? ImageOfSlot(*entry, slot) : -1;
}

void ToolBar::setImage(int buttonId, int slot, int imageId) {
    for (ToolBarButton &entry : record_.buttons) {
        if (entry.id != buttonId)
            continue;
        ImageOfSlot(entry, slot) = imageId;
        if (entry.window)
            entry.window->update();
    }
}

void ToolBar::swapImages(int buttonId) {
    for (ToolBarButton &entry : record_.buttons) {
        if (entry.id != buttonId)
            continue;
        std::swap(entry.normalImage, entry.pressedImage);
        if (entry.window)
            entry.window->update();
    }
}

int ToolBar::currentImage(const QAbstractButton *button) const {
    // By the button's own entry rather than by id, so two buttons that share an id still
    // show their own pictures.
    for (const ToolBarButton &entry : record_.buttons) {
        if (entry.window != button)
            continue;
        if (!button->isEnabled())
            return entry.disabledImage != 0 ? entry.disabledImage : entry.normalImage;
        return button->isDown() ? entry.pressedImage : entry.normalImage;
    }
    return 0;
}

MsgResult ToolBar::handleMessage(const ReceivedMessage &message) {
    return DispatchMessage(
        message,
        OnMessage(WM_CONTROL, [this](ParamPair notification,
                                     long data) { buttonNotified(notification, data); }),
        OnMessage(TBM_SWAPIMAGES, [this](ParamPair button) { swapImages(button.low); }),
        OnMessage(TBM_ENABLEBUTTON,
                  [this](ParamPair button) {
                      if (QAbstractButton *window = buttonWindow(button.low))
                          window->setEnabled(button.high != 0);
                  }),
        OnMessage(TBM_BUTTONWINDOW, [this](ParamPair button) { return buttonWindow(button.low); }),
        OnMessage(TBM_QUERYIMAGE,
                  [this](ParamPair button) { return queryImage(button.low, button.high); }),
        OnMessage(TBM_SETIMAGE,
                  [this](ParamPair button, ParamPair image) {
                      setImage(button.low, button.high, image.low);
                  }),
        OnMessage(TBM_ADDBUTTON, [this](const ToolBarButton *from) -> QAbstractButton * {
            if (!from)
                return nullptr;
            return addButton(from->id, from->normalImage, from->pressedImage, from->disabledImage,
                             from->x, from->y, from->width, from->height);
        }));
}

void ToolBar::buttonNotified(ParamPair notification, long data) {
    MessageTarget *window = NotifiedWindow(this);
    if (!window)
        return;
    if (notification.high != BN_CLICKED) {
        SendMsg(window->handle(), WM_CONTROL, notification, data);
        return;
    }
    const ToolBarButton *entry = findEntry(notification.low);
    if (!entry)
        return;
    SendMsg(window->handle(), WM_CONTROL, ParamPair{record_.id, entry->id}, 0);
}

void ToolBar::placeButtons() {
    for (const ToolBarButton &entry : record_.buttons) {
        if (entry.window)
            entry.window->setGeometry(
                FromLayout(entry.x, entry.y, entry.width, entry.height, height()));
    }
}

void ToolBar::resizeEvent(QResizeEvent *) {
    placeButtons();
}

void ToolBar::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Window)); // the colour menus are in

    // A raised strip two pixels deep: dark along the bottom and right, light along the top
    // and left, each edge drawn from corner to corner in the order the corners are reached.
    const int cx = width(), cy = height();
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const auto line = [&](int x1, int y1, int x2, int y2, const QColor &colour) {
        const QPoint a = FromLayout(x1, y1, cy), b = FromLayout(x2, y2, cy);
        p.fillRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                         QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                   colour);
    };
    for (int inset : {0, 1}) {
        const int left = inset, bottom = inset, right = cx - 1 - inset, top = cy - 1 - inset;
        line(left, bottom, right, bottom, dark);
        line(right, bottom, right, top, dark);
        line(right, top, left, top, light);
        line(left, top, left, bottom, light);
    }
}

ToolBar *CreateToolBar(QWidget *parent, int id, int x, int y, int width, int height) {
    auto *toolBar = new ToolBar(id, parent);
    toolBar->setGeometry(FromLayout(x, y, width, height, parent ? parent->height() : height));
    toolBar->raise();
    toolBar->show();
    return toolBar;
}

ToolBar *CreateToolBarStrip(QWidget *parent, int width,
                            std::span<const ToolBarButtonSpec> buttons) {
    // The height the bar is created with is replaced by the strip's at once.
    ToolBar *bar = CreateToolBar(parent, ToolBarId, 0, 0, width, 126);
    bar->setFixedHeight(ToolBarStripHeight);
    for (const ToolBarButtonSpec &b : buttons) {
        QAbstractButton *button = AddToolBarButton(bar, b.id, b.normalImage, b.pressedImage,
                                                   b.disabledImage, b.x, 4, 32, 32);
        // A picture alone does not say what it does.
        if (button && b.toolTip)
            button->setToolTip(QString::fromUtf8(b.toolTip));
    }
    return bar;
}

QAbstractButton *AddToolBarButton(ToolBar *toolBar, int id, int normalImage, int pressedImage,
                                  int disabledImage, int x, int y, int width, int height) {
    if (!toolBar)
        return nullptr;
    return toolBar->addButton(id, normalImage, pressedImage, disabledImage, x, y, width, height);
}

void DispatchToolBarClick(const WindowHandle &window, ParamPair notification, int helpPanel,
                          std::span<const ToolBarCommand> table) {
    const int buttonId = notification.high;
    if (buttonId == ToolBarHelpButton) {
        ShowHelpPanel(helpPanel);
        return;
    }
    for (const ToolBarCommand &row : table) {
        if (row.buttonId == 0)
            break;
        if (row.buttonId == buttonId)
            SendMsg(window, WM_COMMAND, row.command);
    }
}
