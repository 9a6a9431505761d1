#include "shell/Placement.h"

#include "shell/Settings.h"

Placement ParsePlacement(const std::string &value) {
    const auto n = ParsePlacementValue(value);
    return {n[0], n[1], n[2], n[3]};
}

std::string FormatPlacement(const Placement &p) {
    return FormatPlacementValue({p.x, p.y, p.width, p.height});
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
