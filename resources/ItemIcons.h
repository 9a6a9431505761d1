#pragma once

// The item-type icons of the menu lists, by pointer id (see gopher/ItemIconTable.h). The
// pictures are drawn at build time and embedded in tarvel_resources; linking that library is
// all it takes to have them, no initialisation call is needed.

#include <QIcon>
#include <QString>

inline constexpr int FirstItemIconId = 10;
inline constexpr int LastItemIconId = 26;

// The resource path of the icon, such as ":/icons/item-10.png"; empty for an id without one
// (0 included, which means "no icon").
QString ItemTypeIconPath(int pointerId);

// The 32 by 32 icon for the id, loaded once and then shared; a null icon for an id without
// one. Window thread only, as all pixmaps are.
QIcon ItemTypeIcon(int pointerId);
