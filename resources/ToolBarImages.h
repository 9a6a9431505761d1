#pragma once

// The pictures of the tool-bar buttons, by pointer resource id: 101 and 102 (Configure), 131
// and 132 (Open connection), 901 and 902 (Help), 121, 122 and 123 (Refresh, with a disabled
// look), 421 and 422 (Set search), 431 and 432 (Find next), 611 and 612 (Save), 621 and 622
// (Append), 631 and 632 (Print), 661 and 662 (Cut), 651 and 652 (Copy), 671 and 672 (Paste).
// In each pair the first is the button at rest and the second the button held down. They
// are drawn at build time and embedded in tarvel_resources like the item icons.

#include <QPixmap>
#include <QString>

// The resource path of the image, such as ":/toolbar/101.png"; empty for an id without one
// (0 included, which means "no image").
QString ToolBarImagePath(int pointerId);

// The 32 by 32 image for the id; a null pixmap for an id without one. Window thread only.
QPixmap ToolBarImage(int pointerId);
