#pragma once

// Keys that the menu and article windows answer alike, so that every command has a key.

class QAbstractScrollArea;
class QWidget;

// Backspace in `window` (the widget inside a work-area frame) closes it the way back up a
// descent: the window it was opened from becomes the active one. A text field that has the
// focus keeps the key for its editing.
void AddBackKey(QWidget *window);

// Shift+F10 in `view` makes its context request, as the Menu key and the right mouse button
// do: at its current row or text cursor, or at its middle when it has neither.
void AddContextKey(QAbstractScrollArea *view);
