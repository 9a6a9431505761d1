#include "shell/Placement.h"

#include "shell/Settings.h"

#include <cstdio>

Placement ParsePlacement(const std::string &value) {
    return {NumberAt(value, 0), NumberAt(value, 5), NumberAt(value, 10), NumberAt(value, 15)};
}

std::string FormatPlacement(const Placement &p) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d,%04d,%04d,%04d", p.x, p.y, p.width, p.height);
    return text;
}

bool PlacementFits(const Placement &p, QSize desktop) {
    return p.width != 0 && p.x + p.width <= desktop.width() && p.y + p.height <= desktop.height();
}

Placement DefaultPlacement(QSize desktop) {
    return {0, 0, desktop.width() / 5 * 4, desktop.height() / 4 * 3};
}

QRect ToScreen(const Placement &p, QSize desktop) {
    return {p.x, desktop.height() - p.y - p.height, p.width, p.height};
}

Placement FromScreen(const QRect &r, QSize desktop) {
    return {r.x(), desktop.height() - r.y() - r.height(), r.width(), r.height()};
}
