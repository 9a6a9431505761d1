/*
 * Tests the cascade arithmetic on plain numbers: MenuFrameSize scales the work area to a frame
 * size, and NextCascadePosition moves a position kept by the caller and returns the same point.
 * Each table gives its sizes, a starting position and the expected result.
 */
#include "menuwin/Cascade.h"

#include <gtest/gtest.h>

#include <ostream>

// How a failed expectation shows a point.
void PrintTo(const CascadePoint &p, std::ostream *out) {
    *out << "(" << p.x << ", " << p.y << ")";
}

namespace {

TEST(CascadeTest, FramesTakeSixtyFivePercentCutToWholePixels) {
    struct Case {
        CascadeSize work;
        int width, height;
    };
    // Sizes are 65 percent cut to whole pixels, e.g. 3 by 2 gives 1.95 and 1.3, so 1 by 1.
    const Case cases[] = {
        {{1000, 600}, 650, 390},
        {{1001, 599}, 650, 389}, // 650.65 and 389.35
        {{3, 2}, 1, 1},
        {{0, 0}, 0, 0},
    };
    for (const auto &c : cases) {
        const CascadeSize size = MenuFrameSize(c.work);
        EXPECT_EQ(size.width, c.width) << c.work.width;
        EXPECT_EQ(size.height, c.height) << c.work.height;
    }
}

// Work area 1000 by 600, frames 650 by 390 (its top row starts at y 210), system-menu
// button 18 by 18: every step moves 20 right and 20 down.
TEST(CascadeTest, EachWindowStepsRightAndDownAndStartsOverWhereItWouldLeaveTheArea) {
    // With these sizes, 600 - 390 = 210 is the highest y a frame can take, and 1000 - 650 = 350
    // the rightmost x, so a step from 330 to 350 still fits.
    const CascadeSize work{1000, 600}, frame{650, 390}, button{18, 18};
    struct Case {
        const char *what;
        CascadePoint before;
        CascadePoint after;
    };
    const Case cases[] = {
        {"the first window goes to the top left corner", {0, 0}, {0, 210}},
        {"the second one step right and down", {0, 210}, {20, 190}},
        {"a step that stays just inside the bottom", {40, 20}, {60, 0}},
        {"one that would reach below the bottom starts a column at a quarter",
         {60, 19},
         {250, 210}},
        {"one that would stick out on the right goes to the lower left corner", {340, 100}, {0, 0}},
        {"a step that ends exactly at the right edge stays", {330, 100}, {350, 80}},
        {"a position above the origin counts as placed even left of it", {-5, 30}, {15, 10}},
        {"nothing above and left of the origin is placed yet", {-5, -3}, {0, 210}},
        {"after the area shrank a window keeps its title bar below the top", {0, 300}, {20, 210}},
    };
    // `position` is passed in and out, and must end at the point that is returned.
    for (const auto &c : cases) {
        CascadePoint position = c.before;
        const CascadePoint placed = NextCascadePosition(position, work, frame, button);
        EXPECT_EQ(placed, c.after) << c.what;
        EXPECT_EQ(position, c.after) << c.what;
    }
}

TEST(CascadeTest, AfterTheLowerLeftCornerTheNextWindowOpensTopLeft) {
    const CascadeSize work{1000, 600}, frame{650, 390}, button{18, 18};
    // The calls share one position, so each starts from the previous result: the lower left
    // corner, then the first window's place, then one step on from it.
    CascadePoint position{340, 100};
    EXPECT_EQ(NextCascadePosition(position, work, frame, button), (CascadePoint{0, 0}));
    EXPECT_EQ(NextCascadePosition(position, work, frame, button), (CascadePoint{0, 210}));
    EXPECT_EQ(NextCascadePosition(position, work, frame, button), (CascadePoint{20, 190}));
}

} // namespace
