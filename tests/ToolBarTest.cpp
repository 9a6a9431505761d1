/*
 * Tests a tool bar whose buttons are drawn from numbered images, and the function that turns its
 * clicks into window commands. The fixture's Window records every message it handles. For the
 * bar's WM_CONTROL notifications it runs DispatchToolBarClick with its help panel and command
 * table, so one click goes from the button through the bar to the window and comes back as
 * WM_COMMAND messages. Helpers send synthetic mouse events and compare a button's grabbed face
 * pixel by pixel with the expected image painted over the palette background. SetUp swaps in a
 * help panel handler that records panels, and TearDown puts the previous one back.
 */
#include "widgets/ToolBar.h"

#include "platform/Messages.h"
#include "platform/UiSeams.h"
#include "resources/ToolBarImages.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One entry per handled message. It is pushed before dispatch and filled in by the matching
// handler, so for other messages only msg is meaningful.
struct Received {
    int msg;
    ParamPair control; // WM_CONTROL: the control and the notification
    long data = 0;     // WM_CONTROL: the notification's data
    int command = 0;   // WM_COMMAND
};

// A window as the program's windows are: it takes messages and hands its tool bar's
// notifications to the shared mapping.
class Window : public QWidget, public MessageTarget {
public:
    // The 400x300 size matters. The bar placement test measures from the bottom of this 300-pixel
    // height, and SetUp stretches the bar to this 400-pixel width.
    Window(int helpPanel, std::vector<ToolBarCommand> table)
        : helpPanel_(helpPanel)
        , table_(std::move(table)) {
        resize(400, 300);
    }

    // Refers to its entry by index, not by reference. The mapping sends WM_COMMAND back into this
    // window and appends to received while the WM_CONTROL handler is still running, which can
    // reallocate the vector. Only notifications from ToolBarId are mapped; any other control's
    // notification is just recorded.
    MsgResult handleMessage(const ReceivedMessage &message) override {
        // Kept before the mapping runs: the commands it sends arrive meanwhile.
        const std::size_t at = received.size();
        received.push_back({message.number(), {}});
        return DispatchMessage(
            message,
            OnMessage(WM_CONTROL,
                      [this, at](ParamPair notification, long data) {
                          received[at].control = notification;
                          received[at].data = data;
                          if (notification.low == ToolBarId)
                              DispatchToolBarClick(handle(), notification, helpPanel_, table_);
                      }),
            OnMessage(WM_COMMAND, [this, at](int command) { received[at].command = command; }));
    }

    // The command values of the WM_COMMAND entries, in arrival order. After a click they come
    // after the bar's WM_CONTROL entry.
    std::vector<int> commands() const {
        std::vector<int> out;
        for (const Received &r : received) {
            if (r.msg == WM_COMMAND.number)
                out.push_back(r.command);
        }
        return out;
    }

    std::vector<Received> received;

private:
    int helpPanel_;
    std::vector<ToolBarCommand> table_;
};

// Both sides of each comparison are converted to one pixel format, so equal pictures compare equal
// whatever format the pixmap came in.
QImage asImage(const QPixmap &pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage face(QAbstractButton *button) {
    return asImage(button->grab());
}

QImage picture(int id) {
    return asImage(ToolBarImage(id));
}

// Whether the button's face is exactly the picture on the bar's background, naming the first
// pixel that is not.
testing::AssertionResult Shows(QAbstractButton *button, int imageId) {
    const QPixmap image = ToolBarImage(imageId);
    if (image.isNull())
        return testing::AssertionFailure() << "no image " << imageId;
    QImage expected(image.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(button->palette().color(button->backgroundRole()));
    QPainter(&expected).drawPixmap(0, 0, image);
    const QImage shown = face(button);
    if (shown.size() != expected.size())
        return testing::AssertionFailure()
               << "the face is " << shown.width() << "x" << shown.height();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return testing::AssertionFailure()
                       << "not image " << imageId << ": pixel (" << x << "," << y << ") is "
                       << std::hex << shown.pixel(x, y) << ", not " << expected.pixel(x, y);
    return testing::AssertionSuccess();
}

void mouse(QWidget *widget, QEvent::Type type) {
    // The event lands at the widget's centre. Buttons are held only on a press, as Qt reports
    // after a release, and sendEvent delivers at once, so the next assertion sees the effect.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget *widget) {
    mouse(widget, QEvent::MouseButtonPress);
    mouse(widget, QEvent::MouseButtonRelease);
}

// The menu window's tool bar: the buttons, images and table its window uses.
class ToolBarTest : public ::testing::Test {
protected:
    // The table rows are {button, command}, and {0, 0} ends the table. The help button's row 900
    // is there only to show that it is never used. AddToolBarButton takes the id, then the normal,
    // pressed and disabled images (0 for none), then x, y, width and height. The query tests read
    // back 121, 122 and 123 for button 120.
    void SetUp() override {
        // The handler keeps a pointer into this fixture, so TearDown must restore the previous one
        // before the fixture is destroyed.
        previousHelp_ = SetHelpPanelHandler([this](int panel) { helpPanels.push_back(panel); });
        window = std::make_unique<Window>(
            10101,
            std::vector<ToolBarCommand>{{120, 100}, {420, 301}, {430, 302}, {900, 998}, {0, 0}});
        toolBar = CreateToolBar(window.get(), ToolBarId, 0, 0, 600, 126);
        AddToolBarButton(toolBar, 120, 121, 122, 123, 8, 4, 32, 32);
        AddToolBarButton(toolBar, 420, 421, 422, 0, 48, 4, 32, 32);
        AddToolBarButton(toolBar, 430, 431, 432, 0, 80, 4, 32, 32);
        AddToolBarButton(toolBar, ToolBarHelpButton, 901, 902, 0, 120, 4, 32, 32);
        // The window's layout: the strip along the top, 40 pixels high.
        toolBar->setGeometry(0, 0, window->width(), 40);
        window->show();
    }

    void TearDown() override { SetHelpPanelHandler(previousHelp_); }

    // Gives nullptr for an id the bar does not have, as the query test shows for 555.
    QAbstractButton *button(int id) { return toolBar->buttonWindow(id); }

    std::unique_ptr<Window> window;
    ToolBar *toolBar = nullptr;
    std::vector<int> helpPanels;

private:
    HelpPanelHandler previousHelp_;
};

// Each case is a row of the fixture's table. Clearing received first makes index 0 this click's
// notification.
TEST_F(ToolBarTest, AClickDeliversTheButtonsCommandThroughTheWindow) {
    const struct {
        int button;
        int command;
    } cases[] = {{120, 100}, {420, 301}, {430, 302}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        window->received.clear();
        click(button(c.button));
        ASSERT_FALSE(window->received.empty());
        // The bar reports itself and the button to its window, then the mapping runs.
        EXPECT_EQ(window->received[0].msg, WM_CONTROL.number);
        EXPECT_EQ(window->received[0].control, (ParamPair{ToolBarId, c.button}));
        EXPECT_EQ(window->received[0].data, 0);
        EXPECT_EQ(window->commands(), std::vector<int>{c.command});
    }
    EXPECT_TRUE(helpPanels.empty());
}

// The query test reads this button back as 900. Its click goes to the help handler with the
// window's panel 10101 instead of through the table.
TEST_F(ToolBarTest, TheHelpButtonShowsTheWindowsPanelAndSendsNoCommand) {
    click(button(ToolBarHelpButton));
    EXPECT_EQ(helpPanels, std::vector<int>{10101});
    // The table's row for 900 is never reached.
    EXPECT_TRUE(window->commands().empty());
}

// Pressing changes only the face, from 421 to 422. The command is sent on release, together with
// the return to 421.
TEST_F(ToolBarTest, HoldingAButtonDownShowsItsPressedImageUntilReleased) {
    QAbstractButton *b = button(420);
    ASSERT_EQ(b->size(), QSize(32, 32));
    EXPECT_TRUE(Shows(b, 421));

    mouse(b, QEvent::MouseButtonPress);
    EXPECT_TRUE(Shows(b, 422));
    EXPECT_TRUE(window->commands().empty()); // nothing happens until the button is let go

    mouse(b, QEvent::MouseButtonRelease);
    EXPECT_TRUE(Shows(b, 421));
    EXPECT_EQ(window->commands(), std::vector<int>{301});
}

// TBM_ENABLEBUTTON disables the button with a second value of 0 and enables it with 1. Button 430
// was added with disabled image 0, so its disabled face falls back to the normal image 431.
TEST_F(ToolBarTest, ADisabledButtonShowsItsDisabledImageOrElseItsNormalOne) {
    for (int id : {120, 430})
        SendMsg(toolBar->handle(), TBM_ENABLEBUTTON, ParamPair{id, 0});
    EXPECT_FALSE(button(120)->isEnabled());
    EXPECT_TRUE(Shows(button(120), 123));
    EXPECT_TRUE(Shows(button(430), 431)); // it has no disabled image

    click(button(120));
    EXPECT_TRUE(window->commands().empty());

    SendMsg(toolBar->handle(), TBM_ENABLEBUTTON, ParamPair{120, 1});
    EXPECT_TRUE(button(120)->isEnabled());
    EXPECT_TRUE(Shows(button(120), 121));
}

// A swap exchanges the normal and pressed slots and leaves the disabled slot alone, so doing it
// twice restores 121/122/123.
TEST_F(ToolBarTest, SwappingTwiceGivesBackTheImages) {
    SendMsg(toolBar->handle(), TBM_SWAPIMAGES, ParamPair{120, 0});
    EXPECT_EQ(toolBar->queryImage(120, NormalImageSlot), 122);
    EXPECT_EQ(toolBar->queryImage(120, PressedImageSlot), 121);
    EXPECT_TRUE(Shows(button(120), 122)); // swapped at rest: it looks held down

    SendMsg(toolBar->handle(), TBM_SWAPIMAGES, ParamPair{120, 0});
    EXPECT_EQ(toolBar->queryImage(120, NormalImageSlot), 121);
    EXPECT_EQ(toolBar->queryImage(120, PressedImageSlot), 122);
    EXPECT_EQ(toolBar->queryImage(120, DisabledImageSlot), 123);
    EXPECT_TRUE(Shows(button(120), 121));
}

// Slot 0 reads the normal image, 1 the pressed and 7 the disabled. A missing disabled image reads
// 0, and an unknown button, including id 0, reads -1.
TEST_F(ToolBarTest, QueriesByMessage) {
    const struct {
        int button;
        int slot;
        MsgResult image;
    } cases[] = {
        {120, 0, 121}, {120, 1, 122}, {120, 7, 123}, {420, 7, 0},
        {900, 1, 902}, {555, 0, -1},  {0, 7, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " slot " << c.slot);
        EXPECT_EQ(SendMsg(toolBar->handle(), TBM_QUERYIMAGE, ParamPair{c.button, c.slot}), c.image);
    }
    EXPECT_EQ(SendMsg(toolBar->handle(), TBM_BUTTONWINDOW, ParamPair{430, 0}), button(430));
    EXPECT_NE(button(430), nullptr);
    EXPECT_EQ(SendMsg(toolBar->handle(), TBM_BUTTONWINDOW, ParamPair{555, 0}), nullptr);
    EXPECT_EQ(toolBar->findEntry(555), nullptr);
    // Unknown ids change nothing and reach no button.
    SendMsg(toolBar->handle(), TBM_SWAPIMAGES, ParamPair{555, 0});
    SendMsg(toolBar->handle(), TBM_ENABLEBUTTON, ParamPair{555, 0});
    SendMsg(toolBar->handle(), TBM_SETIMAGE, ParamPair{555, 0}, ParamPair{901, 0});
    // Four buttons were added in SetUp, and messages for the unknown id 555 added none.
    EXPECT_EQ(toolBar->record().count(), 4);
}

TEST_F(ToolBarTest, SetImageByMessageRedrawsTheButton) {
    SendMsg(toolBar->handle(), TBM_SETIMAGE, ParamPair{430, NormalImageSlot}, ParamPair{611, 0});
    EXPECT_EQ(toolBar->queryImage(430, NormalImageSlot), 611);
    EXPECT_TRUE(Shows(button(430), 611));

    // Slot 9 in a set lands in the disabled slot, as the query of DisabledImageSlot shows. The new
    // face appears only once the button is disabled.
    SendMsg(toolBar->handle(), TBM_SETIMAGE, ParamPair{430, 9}, ParamPair{123, 0});
    EXPECT_EQ(toolBar->queryImage(430, DisabledImageSlot), 123);
    button(430)->setEnabled(false);
    EXPECT_TRUE(Shows(button(430), 123));
}

// TBM_ADDBUTTON copies the record but creates its own button and writes that button back into the
// entry's window field. It returns the new button, or nullptr for a null record. A null bar makes
// AddToolBarButton return nullptr.
TEST_F(ToolBarTest, AddingFromARecordIgnoresItsWindowField) {
    QAbstractButton *stranger = button(120);
    ToolBarButton from;
    from.id = 610;
    from.normalImage = 611;
    from.pressedImage = 612;
    from.window = stranger;
    from.x = 200;
    from.y = 4;
    from.width = 32;
    from.height = 32;
    QAbstractButton *added = SendMsg(toolBar->handle(), TBM_ADDBUTTON, &from);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, stranger);
    ASSERT_EQ(toolBar->record().count(), 5);
    const ToolBarButton &entry = toolBar->record().buttons.back();
    EXPECT_EQ(entry.id, 610);
    EXPECT_EQ(entry.window, added);
    EXPECT_EQ(toolBar->buttonWindow(610), added);
    // The y of 4 is measured up from the bar's bottom: in the 40-high strip the top is 40 - 4 - 32
    // = 4.
    EXPECT_EQ(added->geometry(), QRect(200, 4, 32, 32));
    EXPECT_TRUE(added->isVisible());

    click(added);
    EXPECT_EQ(window->received.back().control, (ParamPair{ToolBarId, 610}));
    EXPECT_TRUE(window->commands().empty()); // not in this window's table

    EXPECT_EQ(SendMsg(toolBar->handle(), TBM_ADDBUTTON, nullptr), nullptr);
    EXPECT_EQ(toolBar->record().count(), 5);
    EXPECT_EQ(AddToolBarButton(nullptr, 1, 101, 102, 0, 0, 4, 32, 32), nullptr);
}

TEST_F(ToolBarTest, ButtonsKeepTheirPlaceAboveTheBottomEdge) {
    // Created 126 high, laid out 40 high: the buttons are 4 pixels above the bottom either way.
    for (int id : {120, 420, 430, 900})
        EXPECT_EQ(button(id)->geometry().bottom(), 40 - 4 - 1) << id;
    EXPECT_EQ(button(420)->geometry(), QRect(48, 4, 32, 32));
    toolBar->resize(toolBar->width(), 60);
    // Resizing to 60 high keeps the 4-pixel gap below, so the top becomes 60 - 4 - 32 = 24.
    EXPECT_EQ(button(420)->geometry(), QRect(48, 24, 32, 32));
}

TEST_F(ToolBarTest, TheBarSitsWhereTheLayoutPutsItMeasuredFromBelow) {
    // 300 high: a 40-pixel strip whose bottom is 260 up from the window's bottom is the top.
    ToolBar *other = CreateToolBar(window.get(), 201, 0, 260, 400, 40);
    EXPECT_EQ(other->geometry(), QRect(0, 0, 400, 40));
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(other->record().id, 201);
    EXPECT_EQ(other->record().count(), 0);
    // x is kept as given, but a bottom offset of 0 puts the 40-high bar at 300 - 0 - 40 = 260.
    ToolBar *low = CreateToolBar(window.get(), 202, 10, 0, 100, 40);
    EXPECT_EQ(low->geometry(), QRect(10, 260, 100, 40));
}

// The bar's parent is an ordinary widget. The notification still reaches the Window above it and
// becomes command 301 through its table.
TEST_F(ToolBarTest, ABarInsideAContainerStillReportsToItsWindow) {
    auto *box = new QWidget(window.get());
    box->setGeometry(0, 100, 400, 40);
    ToolBar *inner = CreateToolBar(box, ToolBarId, 0, 0, 400, 40);
    AddToolBarButton(inner, 420, 421, 422, 0, 8, 4, 32, 32);
    box->show();
    click(inner->buttonWindow(420));
    EXPECT_EQ(window->commands(), std::vector<int>{301});
}

TEST_F(ToolBarTest, TheFrameIsRaisedTwoPixelsDeep) {
    // Distinct colours, so every pixel tells which of the three painted it.
    QPalette palette = toolBar->palette();
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    palette.setColor(QPalette::Dark, QColor(90, 10, 10));
    palette.setColor(QPalette::Light, QColor(250, 250, 120));
    toolBar->setPalette(palette);
    toolBar->setGeometry(0, 0, 300, 40);
    // grab renders the bar with its buttons. The buttons span x 8 to 151, so column 250 and rows 0
    // to 39 show only the frame and the fill.
    const QImage image = toolBar->grab().toImage();
    ASSERT_EQ(image.size(), QSize(300, 40));
    const QRgb dark = qRgb(90, 10, 10), light = qRgb(250, 250, 120), fill = qRgb(200, 200, 200);

    const int x = 250; // clear of the buttons
    // Rows from the top: design y 39 and 38 are the light top, 1 and 0 the dark bottom.
    EXPECT_EQ(image.pixel(x, 0), light);
    EXPECT_EQ(image.pixel(x, 1), light); // design y 38
    EXPECT_EQ(image.pixel(x, 2), fill);
    EXPECT_EQ(image.pixel(x, 20), fill);
    EXPECT_EQ(image.pixel(x, 37), fill);
    EXPECT_EQ(image.pixel(x, 38), dark); // design y 1
    EXPECT_EQ(image.pixel(x, 39), dark);
    // Columns: light on the left, dark on the right.
    for (int col : {0, 1})
        EXPECT_EQ(image.pixel(col, 20), light) << col;
    EXPECT_EQ(image.pixel(2, 20), fill);
    for (int col : {298, 299})
        EXPECT_EQ(image.pixel(col, 20), dark) << col;
    EXPECT_EQ(image.pixel(297, 20), fill);
    // Corners follow the drawing order: the light edges are drawn last and cover the top right
    // and bottom left corners; the bottom right is dark.
    EXPECT_EQ(image.pixel(299, 0), light);
    EXPECT_EQ(image.pixel(0, 39), light);
    EXPECT_EQ(image.pixel(299, 39), dark);
    EXPECT_EQ(image.pixel(298, 38), dark);
}

// The table is passed in, so each Window here has an empty table of its own. The help panel is the
// argument 10400. Button 640 sits after the {0, 0} end row and gives nothing, and so does 555,
// which has no row.
TEST(DispatchToolBarClickTest, RowsWithTheButtonBecomeCommandsUpToTheEndRow) {
    std::vector<int> panels;
    const HelpPanelHandler previous =
        SetHelpPanelHandler([&](int panel) { panels.push_back(panel); });
    // The article window's table, with an extra row after the end row that must not count.
    const std::vector<ToolBarCommand> table = {{610, 101}, {620, 102}, {630, 103},
                                               {650, 202}, {660, 201}, {670, 203},
                                               {900, 998}, {0, 0},     {640, 104}};
    const struct {
        int button;
        std::vector<int> commands;
        std::vector<int> panels;
    } cases[] = {
        {610, {101}, {}},   {660, {201}, {}}, {650, {202}, {}},
        {900, {}, {10400}}, {640, {}, {}},    {555, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        Window window(10400, {});
        panels.clear();
        DispatchToolBarClick(window.handle(), ParamPair{ToolBarId, c.button}, 10400, table);
        EXPECT_EQ(window.commands(), c.commands);
        EXPECT_EQ(panels, c.panels);
    }

    // Every row naming the button counts, in table order.
    Window window(1, {});
    const ToolBarCommand twice[] = {{5, 7}, {6, 8}, {5, 9}};
    // This table has no end row. The scan still covers all three rows and stops at the array's
    // end.
    DispatchToolBarClick(window.handle(), ParamPair{ToolBarId, 5}, 1, twice);
    EXPECT_EQ(window.commands(), (std::vector<int>{7, 9}));
    SetHelpPanelHandler(previous);
}

// Each list holds one button's normal and pressed images, plus a disabled image for 121. Every
// image must exist at 32x32 and differ from the button's other looks. Each normal image must also
// differ from the normal images of the buttons before it.
TEST(ToolBarImagesTest, EveryButtonImageIsAPictureOfItsOwn) {
    const std::vector<std::vector<int>> buttons = {
        {101, 102}, {131, 132}, {901, 902}, {121, 122, 123}, {421, 422}, {431, 432},
        {611, 612}, {621, 622}, {631, 632}, {661, 662},      {651, 652}, {671, 672},
    };
    std::vector<QImage> normals;
    for (const auto &looks : buttons) {
        SCOPED_TRACE(looks[0]);
        for (int id : looks) {
            const QPixmap pixmap = ToolBarImage(id);
            ASSERT_FALSE(pixmap.isNull()) << id;
            EXPECT_EQ(pixmap.size(), QSize(32, 32)) << id;
        }
        // Held down is not at rest, and each look of a button differs from the others.
        for (size_t a = 0; a < looks.size(); ++a)
            for (size_t b = a + 1; b < looks.size(); ++b)
                EXPECT_NE(picture(looks[a]), picture(looks[b])) << looks[a] << " " << looks[b];
        for (const QImage &other : normals)
            EXPECT_NE(picture(looks[0]), other);
        normals.push_back(picture(looks[0]));
    }

    // The disabled look is grey through and through.
    const QImage disabled = ToolBarImage(123).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb px = disabled.pixel(x, y);
            if (qAlpha(px) == 255) {
                ASSERT_EQ(qRed(px), qGreen(px)) << x << "," << y;
                ASSERT_EQ(qGreen(px), qBlue(px)) << x << "," << y;
            }
        }

    // Ids outside the catalogue, including a button's own id and the gaps next to its images, have
    // no path and no pixmap.
    for (int id : {0, -1, 100, 103, 120, 124, 900, 903, 641}) {
        EXPECT_TRUE(ToolBarImagePath(id).isEmpty()) << id;
        EXPECT_TRUE(ToolBarImage(id).isNull()) << id;
    }
}

} // namespace
