#pragma once

// Where the main window goes. The stored placement counts in the desktop's device pixels
// from its lower left corner, as the profile has always kept it; Qt places windows in
// logical coordinates, which on a scaled screen (a device pixel ratio other than 1) are
// fewer than the device pixels, and counts from the upper left. The two meet only here, so
// a placement stored at one scale gives the same window at another.

#include "platform/ProfileValues.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Placement &, const Placement &) = default;
};

// "%04d,%04d,%04d,%04d": x, y, width and height, read back field by field, each within
// +-kPlacementLimit (platform/ProfileValues.h).
Placement ParsePlacement(const std::string &value);
std::string FormatPlacement(const Placement &p);

// The screen the main window is placed on.
struct Desktop {
    QSize size;              // in device pixels, the placement's units
    double pixelRatio = 1.0; // device pixels per logical one
    QPoint origin;           // its upper left corner in logical coordinates
    // The part panels and docks leave free, in device pixels counted as a placement is
    // (from the lower left); the whole screen when empty.
    QRect available = {};
};

// The primary screen; 1024 by 768 at scale 1 when there is none.
Desktop PrimaryDesktop();

// The stored placement if it has a width and fits the desktop, else the default: four
// fifths of the desktop's width and three quarters of its height (no more than the free
// area holds), centred on the free area. Both in device pixels.
bool PlacementFits(const Placement &p, QSize desktop);
Placement DefaultPlacement(const Desktop &desktop);

// Between the stored form and the screen's logical top-left coordinates, each number
// rounded to the nearest whole one.
QRect ToScreen(const Placement &p, const Desktop &desktop);
Placement FromScreen(const QRect &r, const Desktop &desktop);
