#include "menuwin/Cascade.h"

CascadePoint menuCascade;

namespace {

// Whole-number arithmetic, so that the cut is exact for every size.
int percentOf(int length, int percent) {
    return static_cast<int>(static_cast<long long>(length) * percent / 100);
}

} // namespace

CascadeSize MenuFrameSize(CascadeSize workArea) {
    return {percentOf(workArea.width, 65), percentOf(workArea.height, 65)};
}

CascadePoint NextCascadePosition(CascadePoint &position, CascadeSize workArea, CascadeSize frame,
                                 CascadeSize systemMenu) {
    if (position.x > 0 || position.y > 0) {
        position.x += systemMenu.width + 2;
        position.y -= systemMenu.height + 2;
        if (position.y < 0) {
            position.x = percentOf(workArea.width, 25);
            position.y = workArea.height - frame.height;
        }
        // The work area may have shrunk since the last window: a title bar above its top
        // could not be reached to move the window back.
        if (position.y + frame.height > workArea.height)
            position.y = workArea.height - frame.height;
        if (frame.width + position.x > workArea.width)
            position = {0, 0};
    } else {
        // Nothing placed yet, or the last window went to the lower left corner.
        position = {0, workArea.height - frame.height};
    }
    return position;
}
