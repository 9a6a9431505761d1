#include "resources/ToolBarImages.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array ImageIds = {101, 102, 121, 122, 123, 131, 132, 421, 422, 431, 432, 611, 612,
                                 621, 622, 631, 632, 651, 652, 661, 662, 671, 672, 901, 902};

} // namespace

QString ToolBarImagePath(int pointerId) {
    if (std::find(ImageIds.begin(), ImageIds.end(), pointerId) == ImageIds.end())
        return {};
    return QStringLiteral(":/toolbar/%1.png").arg(pointerId);
}

QPixmap ToolBarImage(int pointerId) {
    const QString path = ToolBarImagePath(pointerId);
    if (path.isEmpty())
        return {};
    // Buttons load their picture at every paint; QPixmap keeps recently loaded files in the
    // process-wide pixmap cache, so that costs a lookup, not a PNG decode.
    return QPixmap(path);
}
