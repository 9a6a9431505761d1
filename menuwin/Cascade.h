#pragma once

// Where a new menu window goes in the work area. Each window opens a step right of and
// below the one before, so that the title bars of all of them stay in sight; the step is
// the size of a window's system-menu button plus two pixels. A window that would reach
// below the bottom starts a new column at a quarter of the width, at the top; one whose top
// would be above the area (it shrank since) moves down to the top; one that
// would stick out on the right is put in the lower left corner, and the next one starts
// again at the top left.
//
// All of it is plain arithmetic in work-area coordinates with the origin at the lower left
// corner, as the cascade was drawn up; the menu window turns the result into its frame's
// place.

struct CascadeSize {
    int width = 0;
    int height = 0;
};

struct CascadePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CascadePoint &, const CascadePoint &) = default;
};

// The size of every new menu window: 65 per cent of the work area each way, cut to whole
// pixels.
CascadeSize MenuFrameSize(CascadeSize workArea);

// Moves `position` on for a new frame of the given size and returns it: the lower left
// corner of the new frame. `systemMenu` is the size of the frame's system-menu button.
CascadePoint NextCascadePosition(CascadePoint &position, CascadeSize workArea, CascadeSize frame,
                                 CascadeSize systemMenu);

// The cascade position of the menu windows, shared by all of them: (0, 0) at start, and
// then the lower left corner of the menu window placed last. Window thread only.
extern CascadePoint menuCascade;
