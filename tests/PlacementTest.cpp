#include "shell/Placement.h"

#include <gtest/gtest.h>

namespace {

TEST(PlacementTest, StoredPlacementIsUsedOnlyIfItFitsTheDesktop) {
    const QSize desktop(1024, 768);
    struct Case {
        const char *stored;
        bool fits;
    };
    const Case cases[] = {
        {"0100,0050,0600,0400", true},  {"0000,0000,0000,0000", false}, // no width: never placed
        {"0500,0000,0600,0400", false},                                 // beyond the right edge
        {"0000,0400,0600,0400", false},                                 // beyond the top edge
        {"-010,-020,0600,0400", true}, // partly off to the left and below, yet it passes
        {"0424,0368,0600,0400", true}, // exactly up to the corner
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlacementFits(ParsePlacement(c.stored), desktop), c.fits) << c.stored;
}

// A first window sits in the middle of the free area, clear of the panels, and fits it.
TEST(PlacementTest, DefaultIsCentredOnTheFreeAreaAndFormatsAsStored) {
    const Placement p = DefaultPlacement({QSize(1024, 768), 1.0, QPoint()});
    EXPECT_EQ(p, (Placement{104, 96, 816, 576}));
    EXPECT_EQ(FormatPlacement(p), "0104,0096,0816,0576");
    EXPECT_EQ(ParsePlacement(FormatPlacement(p)), p);
    struct Case {
        Desktop desktop;
        Placement expected;
    } const cases[] = {
        {{QSize(1023, 767), 1.0, {}}, {103, 97, 816, 573}},
        {{QSize(1024, 768), 1.0, {}, QRect(0, 40, 1024, 728)}, {104, 116, 816, 576}}, // panel below
        {{QSize(1024, 768), 1.0, {}, QRect(100, 0, 924, 740)}, {154, 82, 816, 576}},  // left, top
        {{QSize(1024, 768), 1.0, {}, QRect(0, 0, 800, 500)}, {0, 0, 800, 500}},       // too small
        {{QSize(1024, 768), 1.0, {}, QRect(-50, -50, 2000, 2000)}, {104, 96, 816, 576}},
        {{QSize(2560, 1600), 2.0, {1920, 0}}, {256, 200, 2048, 1200}},
    };
    for (const Case &c : cases) {
        const Placement d = DefaultPlacement(c.desktop);
        EXPECT_EQ(d, c.expected) << FormatPlacement(d);
        EXPECT_TRUE(PlacementFits(d, c.desktop.size)) << FormatPlacement(d);
    }
}

TEST(PlacementTest, LowerLeftOriginMeetsTheScreenInOnePlace) {
    const Desktop desktop{QSize(1024, 768), 1.0, QPoint()};
    const Placement p{10, 20, 300, 200};
    const QRect r = ToScreen(p, desktop);
    EXPECT_EQ(r, QRect(10, 768 - 20 - 200, 300, 200));
    EXPECT_EQ(FromScreen(r, desktop), p);
    EXPECT_EQ(FormatPlacement({-10, -20, 600, 400}), "-010,-020,0600,0400");
}

// The stored numbers are device pixels; the screen is placed on in logical ones, fewer by
// the pixel ratio, and counted from the screen's own corner.
TEST(PlacementTest, ScaledScreensGetTheSameDevicePixels) {
    struct Case {
        Desktop desktop;
        Placement stored;
        QRect logical;
    } const cases[] = {
        {{QSize(2560, 1600), 1.0, {}}, {100, 50, 1280, 750}, QRect(100, 800, 1280, 750)},
        {{QSize(2560, 1600), 2.0, {}}, {100, 50, 1280, 750}, QRect(50, 400, 640, 375)},
        {{QSize(2560, 1600), 2.0, {1920, 0}}, {100, 50, 1280, 750}, QRect(1970, 400, 640, 375)},
        {{QSize(2400, 1500), 1.5, {}}, {0, 0, 1920, 1200}, QRect(0, 200, 1280, 800)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToScreen(c.stored, c.desktop), c.logical) << FormatPlacement(c.stored);
        EXPECT_EQ(FromScreen(c.logical, c.desktop), c.stored) << FormatPlacement(c.stored);
    }
}

// Numbers wider than four digits are written wider, and read back as written; an absurd
// hand-edited one is held to a range where the placement's sums cannot overflow.
TEST(PlacementTest, WideNumbersReadBackAndAbsurdOnesStayInRange) {
    const Placement wide{12345, -1000, 20000, 15000};
    EXPECT_EQ(ParsePlacement(FormatPlacement(wide)), wide);
    const Placement absurd = ParsePlacement("99999999999,-99999999999,2147483647,0400");
    EXPECT_EQ(absurd, (Placement{kPlacementLimit, -kPlacementLimit, kPlacementLimit, 400}));
    EXPECT_FALSE(PlacementFits(absurd, QSize(1024, 768)));
    EXPECT_EQ(ParsePlacement("0100,0050"), (Placement{100, 50, 0, 0}));
}

} // namespace
