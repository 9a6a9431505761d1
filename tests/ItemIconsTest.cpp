/*
 * Checks the item type pictures for every id from FirstItemIconId to LastItemIconId. Each must
 * load as a 32 by 32 image with both solid and transparent pixels. ItemTypeIcon must hand back the
 * same shared icon on each call. Only the listed pairs may look alike, and ids outside the range
 * must give an empty path and a null icon.
 */
#include "resources/ItemIcons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Converting to ARGB32 lets qAlpha read each pixel's transparency whatever format the file was
// stored in; an empty path gives a null image.
QImage iconImage(int id) {
    return QImage(ItemTypeIconPath(id)).convertToFormat(QImage::Format_ARGB32);
}

TEST(ItemIconsTest, EveryIdHasA32By32PictureWithShapeAndBackground) {
    for (int id = FirstItemIconId; id <= LastItemIconId; ++id) {
        SCOPED_TRACE(id);
        const QImage image = iconImage(id);
        ASSERT_EQ(image.size(), QSize(32, 32));
        int opaque = 0, clear = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                opaque += alpha == 255;
                clear += alpha == 0;
            }
        // More than 20 of the 1024 pixels must be fully solid and more than 20 fully clear, so a
        // picture that is all background or all shape fails.
        EXPECT_GT(opaque, 20);
        EXPECT_GT(clear, 20);

        const QIcon icon = ItemTypeIcon(id);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
        EXPECT_EQ(ItemTypeIcon(id).cacheKey(), icon.cacheKey()); // loaded once, then shared
    }
}

TEST(ItemIconsTest, ErrorAndRedundantServerAreAPlainGreySquare) {
    for (int id : {13, 20}) {
        SCOPED_TRACE(id);
        const QImage image = iconImage(id);
        std::set<QRgb> colours;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    colours.insert(image.pixel(x, y));
        // Only non-transparent pixels are counted, so one colour means a single flat fill; equal
        // red, green and blue then make it grey.
        ASSERT_EQ(colours.size(), 1u);
        const QRgb grey = *colours.begin();
        EXPECT_EQ(qAlpha(grey), 255);
        EXPECT_EQ(qRed(grey), qGreen(grey));
        EXPECT_EQ(qGreen(grey), qBlue(grey));
    }
}

TEST(ItemIconsTest, DifferentPicturesDiffer) {
    // These pairs share a picture on purpose; every other pair must be told apart.
    const std::set<std::pair<int, int>> alike = {{13, 20}, {22, 23}};
    for (int a = FirstItemIconId; a <= LastItemIconId; ++a)
        for (int b = a + 1; b <= LastItemIconId; ++b)
            if (!alike.count({a, b})) {
                // QImage equality compares contents, so two pictures that differ in even one pixel
                // pass.
                EXPECT_NE(iconImage(a), iconImage(b)) << a << " and " << b;
            }
}

TEST(ItemIconsTest, IdsWithoutAPictureGiveNothing) {
    for (int id : {0, -1, 9, 27, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(ItemTypeIconPath(id).isEmpty());
        EXPECT_TRUE(ItemTypeIcon(id).isNull());
    }
}

} // namespace
