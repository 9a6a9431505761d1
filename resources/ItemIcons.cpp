#include "resources/ItemIcons.h"

#include <QCoreApplication>
#include <QHash>
#include <QPixmap>

QString ItemTypeIconPath(int pointerId) {
    if (pointerId < FirstItemIconId || pointerId > LastItemIconId)
        return {};
    return QStringLiteral(":/icons/item-%1.png").arg(pointerId);
}

QIcon ItemTypeIcon(int pointerId) {
    // A menu shows the same few icons on many rows; decode each picture once.
    static QHash<int, QIcon> cache;
    const auto found = cache.constFind(pointerId);
    if (found != cache.cend())
        return *found;
    const QString path = ItemTypeIconPath(pointerId);
    if (path.isEmpty())
        return {};
    // Loaded as a pixmap first, so a missing picture gives a null icon rather than an icon
    // that only fails when painted.
    const QPixmap pixmap(path);
    QIcon icon;
    if (!pixmap.isNull())
        icon = QIcon(pixmap);
    if (cache.isEmpty()) {
        // Pixmaps must go while the application object still exists, not with the statics.
        qAddPostRoutine([] { cache.clear(); });
    }
    cache.insert(pointerId, icon);
    return icon;
}
