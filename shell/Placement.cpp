/*
 * Converts the main window's placement between its stored device-pixel form and Qt's logical
 * screen rectangles. PrimaryDesktop describes the primary screen. A parsed value that fails
 * PlacementFits gives way to DefaultPlacement, and ToScreen turns the result into a frame.
 * FromScreen and FormatPlacement carry a moved or resized frame back.
 */
#include "shell/Placement.h"

#include "platform/Settings.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

int toLogical(int devicePixels, const Desktop &desktop) {
    // At ratio 1.5, 1500 device pixels become 1000 logical ones; halves round away from zero.
    return static_cast<int>(std::lround(devicePixels / desktop.pixelRatio));
}

int toDevice(int logicalPixels, const Desktop &desktop) {
    return static_cast<int>(std::lround(logicalPixels * desktop.pixelRatio));
}

} // namespace

Placement ParsePlacement(const std::string &value) {
    const auto n = ParsePlacementValue(value);
    return {n[0], n[1], n[2], n[3]};
}

std::string FormatPlacement(const Placement &p) {
    return FormatPlacementValue({p.x, p.y, p.width, p.height});
}

Desktop PrimaryDesktop() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {QSize(1024, 768), 1.0, QPoint()};
    const QRect logical = screen->geometry();
    // A ratio that is not positive counts as 1, so the later divisions never go by zero.
    const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    const QSize device(static_cast<int>(std::lround(logical.width() * ratio)),
                       static_cast<int>(std::lround(logical.height() * ratio)));
    // The free area in the placement's terms: device pixels, from the screen's lower left.
    const QRect free = screen->availableGeometry().translated(-logical.topLeft());
    const int top = static_cast<int>(std::lround(free.y() * ratio));
    const int width = static_cast<int>(std::lround(free.width() * ratio));
    const int height = static_cast<int>(std::lround(free.height() * ratio));
    // The free area's lower edge counts up from the screen's bottom. On a screen 1080 pixels high,
    // a free area that starts at top 0 and is 1040 high begins at y 40.
    const QRect available(static_cast<int>(std::lround(free.x() * ratio)),
                          device.height() - top - height, width, height);
    return {device, ratio, logical.topLeft(), available};
}

bool PlacementFits(const Placement &p, QSize desktop) {
    // A zero width counts as nothing stored; only the right and top edges are checked against the
    // desktop.
    return p.width != 0 && p.x + p.width <= desktop.width() && p.y + p.height <= desktop.height();
}

// A first window in the middle of the screen, where the eye is, rather than in a corner.
Placement DefaultPlacement(const Desktop &desktop) {
    const QRect whole(QPoint(), desktop.size);
    const QRect area = desktop.available.isEmpty() ? whole : desktop.available & whole;
    // On a 1920 by 1080 desktop whose free area is 1920 by 1040 from y 40, this gives 1536 by 810
    // at x 192, y 155.
    const int width = std::min(desktop.size.width() / 5 * 4, area.width());
    const int height = std::min(desktop.size.height() / 4 * 3, area.height());
    return {area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width,
            height};
}

// The top edge is worked out in device pixels, where the stored numbers live, and only the
// result is scaled.
QRect ToScreen(const Placement &p, const Desktop &desktop) {
    // Flipping back: y 155 and height 810 on a desktop 1080 high give a top edge of 115 device
    // pixels.
    const int top = desktop.size.height() - p.y - p.height;
    return {desktop.origin.x() + toLogical(p.x, desktop),
            desktop.origin.y() + toLogical(top, desktop), toLogical(p.width, desktop),
            toLogical(p.height, desktop)};
}

Placement FromScreen(const QRect &r, const Desktop &desktop) {
    const int x = toDevice(r.x() - desktop.origin.x(), desktop);
    const int top = toDevice(r.y() - desktop.origin.y(), desktop);
    const int width = toDevice(r.width(), desktop);
    const int height = toDevice(r.height(), desktop);
    return {x, desktop.size.height() - top - height, width, height};
}
