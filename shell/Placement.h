#pragma once

// Where the main window goes. The stored placement counts from the lower left corner of
// the desktop, as the profile has always kept it; Qt counts from the upper left. The two
// meet only here.

#include "shell/ProfileValues.h"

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
// +-kPlacementLimit (shell/ProfileValues.h).
Placement ParsePlacement(const std::string &value);
std::string FormatPlacement(const Placement &p);

// The stored placement if it has a width and fits the desktop, else the default: the lower
// left corner, four fifths of the desktop's width and three quarters of its height.
bool PlacementFits(const Placement &p, QSize desktop);
Placement DefaultPlacement(QSize desktop);

// Between the stored form and the screen's top-left coordinates.
QRect ToScreen(const Placement &p, QSize desktop);
Placement FromScreen(const QRect &r, QSize desktop);
