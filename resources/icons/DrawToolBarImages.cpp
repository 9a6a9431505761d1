// Draws the 32 by 32 tool-bar button images and writes each as <id>.png into the directory
// given, for the build to embed. Every picture comes in a normal look (a raised button) and a
// pressed look (the same picture one pixel down and to the right in a sunken button); the
// menu window's Refresh button also has a greyed disabled look. As with the item icons, the
// pictures are code, and the output depends only on this file and the installed fonts.
//
//   DrawToolBarImages <output directory> [--sheet <file.png>]
//
// --sheet also writes a contact sheet (every image enlarged, then at true size on the tool
// bar's usual greys) for looking the set over while changing it.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr int ImageSize = 32;

// Pictures are drawn in a 24 by 24 box; the button's two-pixel frame and a pixel of air
// surround it.
constexpr int PictureOffset = 4;

// The button frame, in the same greys the tool bar's own frame uses on a grey desktop.
const QColor FrameLight(255, 255, 255);
const QColor FrameSoft(223, 223, 223);
const QColor FrameMid(128, 128, 128);
const QColor FrameDark(64, 64, 64);

QPen outlinePen(const QColor &color, qreal width = 1.0) {
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QLinearGradient verticalShade(qreal top, qreal bottom, const QColor &light, const QColor &dark) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    return g;
}

// The outline of `text` in bold sans, at the largest size whose ink fits `box`, centred on
// it. Outlines rather than drawText, so the glyph lands exactly where measured.
QPainterPath fittedText(const QString &text, const QRectF &box) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    QPainterPath path;
    for (int px = 40; px >= 4; --px) {
        font.setPixelSize(px);
        path = QPainterPath();
        path.addText(0, 0, font, text);
        const QRectF ink = path.boundingRect();
        if (ink.width() <= box.width() && ink.height() <= box.height())
            break;
    }
    const QRectF ink = path.boundingRect();
    const QPointF topLeft = box.center() - QPointF(ink.width(), ink.height()) / 2;
    return path.translated(std::round(topLeft.x()) - ink.left(),
                           std::round(topLeft.y()) - ink.top());
}

// A sheet of paper with its top right corner folded, and lines of writing on it.
void drawPage(QPainter &p, const QRectF &r, int lines) {
    const qreal fold = 4;
    const QPolygonF sheet{{r.left(), r.top()},
                          {r.right() - fold, r.top()},
                          {r.right(), r.top() + fold},
                          {r.right(), r.bottom()},
                          {r.left(), r.bottom()}};
    p.setPen(outlinePen(QColor(70, 70, 70)));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    const QPolygonF corner{{r.right() - fold, r.top()},
                           {r.right() - fold, r.top() + fold},
                           {r.right(), r.top() + fold}};
    p.setBrush(QColor(205, 205, 212));
    p.drawPolygon(corner);
    const QColor ink(95, 105, 140);
    for (int i = 0; i < lines; ++i) {
        const qreal y = std::floor(r.top()) + 4 + 2 * i;
        if (y > r.bottom() - 2)
            break;
        const qreal ragged = (i % 3 == 2) ? 3 : (i % 2) * 1.5;
        const qreal right = (i == 0 ? r.right() - fold - 1 : r.right() - 2) - ragged;
        p.fillRect(QRectF(std::floor(r.left()) + 2, y, right - std::floor(r.left()) - 2, 1), ink);
    }
}

// Configure: a steel gear.
void drawGear(QPainter &p) {
    const QPointF c(12, 12);
    const int teeth = 8;
    const qreal outer = 11.2, inner = 8.2;
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: rise, top, fall, root; a quarter of a tooth's angle each.
        const int phase = i % 4;
        const qreal r = (phase == 1 || phase == 2) ? outer : inner;
        const qreal a = (i - 0.5) * (2 * std::numbers::pi / (teeth * 4));
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    gear.addEllipse(c, 3.4, 3.4);
    gear.setFillRule(Qt::OddEvenFill);
    QRadialGradient shade(QPointF(9, 8), 14);
    shade.setColorAt(0, QColor(215, 222, 235));
    shade.setColorAt(1, QColor(95, 108, 135));
    p.setPen(outlinePen(QColor(40, 45, 60)));
    p.setBrush(shade);
    p.drawPath(gear);
    // A ring round the hub, as turned on a lathe.
    p.setPen(QPen(QColor(70, 80, 105), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 5.8, 5.8);
}

// Open connection: a plug about to go into a wall socket.
void drawPlug(QPainter &p) {
    const QColor edge(35, 35, 40);
    // The socket plate on the right with its two holes.
    p.setPen(outlinePen(edge));
    p.setBrush(verticalShade(2, 22, QColor(250, 250, 245), QColor(200, 200, 190)));
    p.drawRoundedRect(QRectF(16.5, 2.5, 7, 19), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    p.drawRect(QRectF(18, 7, 3, 2));
    p.drawRect(QRectF(18, 15, 3, 2));

    // The cable, leaving to the left through a tapered sleeve.
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    p.drawRect(QRectF(0, 11, 3, 2));
    const QPolygonF sleeve{{2, 9.5}, {5, 8.5}, {5, 15.5}, {2, 14.5}};
    p.setPen(outlinePen(edge, 0.8));
    p.setBrush(QColor(70, 72, 80));
    p.drawPolygon(sleeve);

    // The prongs, then the plug body over their ends.
    p.setPen(outlinePen(QColor(120, 90, 20)));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(10.5, 7.5, 4, 1));
    p.drawRect(QRectF(10.5, 15.5, 4, 1));
    p.setPen(outlinePen(edge));
    p.setBrush(verticalShade(5, 19, QColor(120, 125, 140), QColor(40, 42, 52)));
    p.drawRoundedRect(QRectF(4.5, 5.5, 7, 13), 2, 2);
    // Grip ridges across the body.
    p.setPen(QPen(QColor(160, 165, 180), 1.0));
    for (qreal x : {6.5, 8.5})
        p.drawLine(QPointF(x, 8), QPointF(x, 16));

    // The spark that jumps the last gap.
    const QPolygonF spark{{14, 10}, {17, 11}, {15, 12}, {17.5, 14.5}, {13.5, 12.5}, {15.5, 11.5}};
    p.setPen(outlinePen(QColor(170, 90, 0), 0.6));
    p.setBrush(QColor(255, 205, 0));
    p.drawPolygon(spark);
}

// Help: a white question mark on a blue disc.
void drawHelp(QPainter &p) {
    const QPointF c(12, 12);
    QRadialGradient shade(QPointF(9, 8), 14);
    shade.setColorAt(0, QColor(110, 170, 255));
    shade.setColorAt(1, QColor(20, 70, 170));
    p.setPen(outlinePen(QColor(15, 40, 110)));
    p.setBrush(shade);
    p.drawEllipse(c, 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(fittedText(QStringLiteral("?"), QRectF(6, 4, 12, 16)));
}

// One bent arrow of the refresh circle: an arc from `from` degrees through `span` degrees
// (counter-clockwise, Qt's sense) with a head at its end.
void drawArcArrow(QPainter &p, const QPointF &c, qreal r, qreal from, qreal span,
                  const QColor &fill, const QColor &edge) {
    const qreal width = 3.4;
    const auto at = [&](qreal deg, qreal radius) {
        const qreal a = deg * std::numbers::pi / 180.0;
        return QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    };
    QPainterPath band;
    const QRectF outerBox(c.x() - r - width / 2, c.y() - r - width / 2, 2 * r + width,
                          2 * r + width);
    const QRectF innerBox(c.x() - r + width / 2, c.y() - r + width / 2, 2 * r - width,
                          2 * r - width);
    band.arcMoveTo(outerBox, from);
    band.arcTo(outerBox, from, span);
    band.arcTo(innerBox, from + span, -span);
    band.closeSubpath();
    // The head: a triangle across the band's end, pointing on along the circle.
    const qreal end = from + span;
    const qreal dir = span > 0 ? 1 : -1;
    QPainterPath head;
    head.moveTo(at(end, r + width * 1.25));
    head.lineTo(at(end + dir * 38, r));
    head.lineTo(at(end, r - width * 1.25));
    head.closeSubpath();
    QPainterPath arrow = band.united(head);
    p.setPen(outlinePen(edge, 0.9));
    p.setBrush(fill);
    p.drawPath(arrow);
}

// Refresh: two green arrows chasing each other round a circle.
void drawRefresh(QPainter &p) {
    const QPointF c(12, 12);
    const QColor fill(60, 175, 70), edge(20, 85, 25);
    drawArcArrow(p, c, 8, 200, 115, fill, edge);
    drawArcArrow(p, c, 8, 20, 115, fill, edge);
}

// A magnifying glass with its lens centred on `c`.
void drawMagnifier(QPainter &p, const QPointF &c, qreal r) {
    const QPointF dir(std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2);
    const QPointF handleStart = c + dir * (r + 1.0);
    const QPointF handleEnd = c + dir * (r * 2.3);
    p.setPen(QPen(QColor(40, 30, 20), 4.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleStart, handleEnd);
    p.setPen(QPen(QColor(150, 95, 40), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleStart + dir * 0.6, handleEnd);

    QRadialGradient glass(c - QPointF(r / 3, r / 3), r * 1.4);
    glass.setColorAt(0, QColor(245, 252, 255));
    glass.setColorAt(1, QColor(150, 200, 235));
    p.setPen(QPen(QColor(60, 65, 75), 2.0));
    p.setBrush(glass);
    p.drawEllipse(c, r, r);
    // A glint on the glass.
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - r * 0.6, c.y() - r * 0.6, r * 1.2, r * 1.2);
    p.drawArc(box, 100 * 16, 70 * 16);
}

// Set search.
void drawSearch(QPainter &p) {
    drawMagnifier(p, QPointF(9.5, 9.5), 7);
}

// Find next: the glass, and an arrow pointing on to the next match.
void drawFindNext(QPainter &p) {
    drawMagnifier(p, QPointF(7.5, 7.5), 5.5);
    const QPolygonF arrow{{10.5, 16.5}, {16.5, 16.5}, {16.5, 12.5}, {23.5, 19},
                          {16.5, 25.5}, {16.5, 21.5}, {10.5, 21.5}};
    p.setPen(outlinePen(QColor(20, 60, 140)));
    p.setBrush(verticalShade(12, 24, QColor(110, 170, 255), QColor(30, 90, 200)));
    p.drawPolygon(arrow);
}

// Save: a diskette.
void drawDiskette(QPainter &p) {
    const QPolygonF body{{1.5, 1.5}, {20.5, 1.5}, {22.5, 3.5}, {22.5, 22.5}, {1.5, 22.5}};
    p.setPen(outlinePen(QColor(10, 20, 50)));
    p.setBrush(verticalShade(1, 23, QColor(60, 90, 170), QColor(25, 45, 110)));
    p.drawPolygon(body);
    // The metal shutter with its window.
    p.setPen(outlinePen(QColor(80, 85, 95)));
    p.setBrush(verticalShade(1, 9, QColor(225, 228, 235), QColor(160, 165, 175)));
    p.drawRect(QRectF(6.5, 1.5, 11, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(25, 45, 110));
    p.drawRect(QRectF(13, 3, 3, 4));
    // The label, with a line or two written on it.
    p.setPen(outlinePen(QColor(140, 140, 130)));
    p.setBrush(QColor(250, 250, 240));
    p.drawRect(QRectF(4.5, 12.5, 15, 10));
    p.fillRect(QRectF(6, 15, 12, 1), QColor(200, 60, 60));
    p.fillRect(QRectF(6, 18, 9, 1), QColor(120, 120, 140));
}

// Append: a written page with a plus on it, for text added at its end.
void drawAppend(QPainter &p) {
    drawPage(p, QRectF(2.5, 0.5, 15, 21), 8);
    const QPointF c(17.5, 17.5);
    p.setPen(outlinePen(QColor(15, 80, 20)));
    p.setBrush(QColor(60, 175, 70));
    p.drawEllipse(c, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(c.x() - 3.5, c.y() - 1, 7, 2));
    p.drawRect(QRectF(c.x() - 1, c.y() - 3.5, 2, 7));
}

// Print: a printer with a sheet going in at the back and one coming out at the front.
void drawPrinter(QPainter &p) {
    const QColor edge(40, 40, 45);
    drawPage(p, QRectF(5.5, 0.5, 13, 10), 3);
    p.setPen(outlinePen(edge));
    p.setBrush(verticalShade(8, 19, QColor(215, 215, 220), QColor(140, 140, 150)));
    p.drawRoundedRect(QRectF(0.5, 8.5, 23, 11), 1.5, 1.5);
    // The slot the paper comes out of, and a green ready light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 55));
    p.drawRect(QRectF(4, 15, 16, 2));
    p.setBrush(QColor(40, 220, 60));
    p.drawRect(QRectF(19, 11, 2, 2));
    // The printed sheet.
    p.setPen(outlinePen(QColor(70, 70, 70)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 16.5, 13, 7));
    p.fillRect(QRectF(7, 19, 10, 1), QColor(95, 105, 140));
    p.fillRect(QRectF(7, 21, 7, 1), QColor(95, 105, 140));
}

// Cut: open scissors, blades up.
void drawScissors(QPainter &p) {
    const QColor steel(200, 205, 215), edge(50, 55, 65);
    // The blades: two long narrow triangles crossing at the pivot.
    const QPointF pivot(12, 12.5);
    for (const qreal side : {-1.0, 1.0}) {
        QPainterPath blade;
        blade.moveTo(12 + side * 9.5, 0.5);         // tip
        blade.lineTo(pivot.x() - side * 2.0, 15.5); // heel, past the pivot
        blade.lineTo(pivot.x() - side * 4.6, 14.0);
        blade.closeSubpath();
        p.setPen(outlinePen(edge, 0.9));
        p.setBrush(verticalShade(0, 16, QColor(245, 247, 250), steel));
        p.drawPath(blade);
    }
    // The finger rings, below and to either side.
    p.setPen(QPen(QColor(190, 30, 30), 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(6.5, 19.5), 3.4, 3.4);
    p.drawEllipse(QPointF(17.5, 19.5), 3.4, 3.4);
    p.setPen(QPen(QColor(190, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.8, 17), QPointF(11, 14.5));
    p.drawLine(QPointF(15.2, 17), QPointF(13, 14.5));
    p.setPen(outlinePen(edge, 0.8));
    p.setBrush(QColor(90, 95, 105));
    p.drawEllipse(pivot, 1.3, 1.3);
}

// Copy: two written pages, one over the other.
void drawCopy(QPainter &p) {
    drawPage(p, QRectF(1.5, 0.5, 13, 17), 6);
    drawPage(p, QRectF(9.5, 6.5, 13, 17), 6);
}

// Paste: a clipboard with a page being laid on it.
void drawPaste(QPainter &p) {
    p.setPen(outlinePen(QColor(90, 55, 15)));
    p.setBrush(verticalShade(2, 23, QColor(215, 160, 90), QColor(160, 105, 45)));
    p.drawRoundedRect(QRectF(1.5, 2.5, 16, 21), 1.5, 1.5);
    // The clip.
    p.setPen(outlinePen(QColor(60, 60, 70)));
    p.setBrush(verticalShade(0, 6, QColor(235, 235, 240), QColor(150, 150, 160)));
    p.drawRoundedRect(QRectF(5.5, 0.5, 8, 5), 1.5, 1.5);
    drawPage(p, QRectF(9.5, 8.5, 13, 15), 5);
}

// The button frames around the picture. Raised: light top and left, dark bottom and right.
// Sunken: the other way round.
void drawFrame(QPainter &p, bool sunken) {
    const QColor outerTopLeft = sunken ? FrameMid : FrameLight;
    const QColor innerTopLeft = sunken ? FrameDark : FrameSoft;
    const QColor outerBottomRight = sunken ? FrameLight : FrameDark;
    const QColor innerBottomRight = sunken ? FrameSoft : FrameMid;
    const int last = ImageSize - 1;
    p.fillRect(0, 0, ImageSize, 1, outerTopLeft);
    p.fillRect(0, 0, 1, ImageSize, outerTopLeft);
    p.fillRect(1, 1, ImageSize - 2, 1, innerTopLeft);
    p.fillRect(1, 1, 1, ImageSize - 2, innerTopLeft);
    p.fillRect(0, last, ImageSize, 1, outerBottomRight);
    p.fillRect(last, 0, 1, ImageSize, outerBottomRight);
    p.fillRect(1, last - 1, ImageSize - 2, 1, innerBottomRight);
    p.fillRect(last - 1, 1, 1, ImageSize - 2, innerBottomRight);
}

using Picture = std::function<void(QPainter &)>;

QImage blankImage() {
    QImage image(ImageSize, ImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage pictureLayer(const Picture &picture, int shift) {
    QImage layer = blankImage();
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(PictureOffset + shift, PictureOffset + shift);
    picture(p);
    return layer;
}

// The shape of `layer` in one colour, keeping its coverage.
QImage silhouette(const QImage &layer, const QColor &color) {
    QImage out = layer;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

enum class Look { Normal, Pressed, Disabled };

QImage render(const Picture &picture, Look look) {
    QImage image = blankImage();
    QPainter p(&image);
    drawFrame(p, look == Look::Pressed);
    if (look == Look::Disabled) {
        // Etched: a white shadow down and to the right under a flat grey shape, the way the
        // desktop greys out controls that cannot be used.
        const QImage layer = pictureLayer(picture, 0);
        p.drawImage(1, 1, silhouette(layer, QColor(255, 255, 255)));
        p.drawImage(0, 0, silhouette(layer, QColor(128, 128, 128)));
    } else {
        p.drawImage(0, 0, pictureLayer(picture, look == Look::Pressed ? 1 : 0));
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

struct ButtonImages {
    int normalId; // the pressed look is normalId + 1, the disabled look normalId + 2
    bool hasDisabled;
    Picture picture;
};

std::vector<ButtonImages> buttonImages() {
    return {
        {101, false, drawGear},     {131, false, drawPlug},   {901, false, drawHelp},
        {121, true, drawRefresh},   {421, false, drawSearch}, {431, false, drawFindNext},
        {611, false, drawDiskette}, {621, false, drawAppend}, {631, false, drawPrinter},
        {661, false, drawScissors}, {651, false, drawCopy},   {671, false, drawPaste},
    };
}

// Every image at 4x with hard pixel edges, each at true size on two greys beneath; one
// button's looks to a row.
QImage contactSheet(const std::vector<std::vector<std::pair<int, QImage>>> &rows) {
    constexpr int scale = 4, perRow = 3, label = 16;
    constexpr int cellW = ImageSize * scale + 16;
    constexpr int cellH = ImageSize * scale + 16 + label + 2 * (ImageSize + 8);
    const int n = static_cast<int>(rows.size());
    QImage sheet(2 * perRow * cellW, ((n + 1) / 2) * cellH, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    for (int r = 0; r < n; ++r) {
        for (int i = 0; i < static_cast<int>(rows[r].size()); ++i) {
            const auto &[id, image] = rows[r][i];
            const int x = ((r % 2) * perRow + i) * cellW, y = (r / 2) * cellH;
            const QRect big(x + 8, y + 8, ImageSize * scale, ImageSize * scale);
            p.fillRect(big, QColor(212, 208, 200));
            p.drawImage(big, image);
            p.setPen(Qt::black);
            p.drawText(QRect(x, big.bottom() + 2, cellW, label), Qt::AlignCenter,
                       QString::number(id));
            const int cx = x + (cellW - ImageSize) / 2, cy = big.bottom() + label + 6;
            p.fillRect(QRect(x, cy - 4, cellW, ImageSize + 8), QColor(239, 239, 239));
            p.drawImage(cx, cy, image);
            p.fillRect(QRect(x, cy + ImageSize + 4, cellW, ImageSize + 8), QColor(192, 192, 192));
            p.drawImage(cx, cy + ImageSize + 8, image);
        }
    }
    p.end();
    return sheet;
}

} // namespace

int main(int argc, char **argv) {
    // Always drawn off screen: the build machine need not have a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QLatin1String("--sheet"))) {
        std::fprintf(stderr, "usage: DrawToolBarImages <output directory> [--sheet <file.png>]\n");
        return 2;
    }
    const QDir out(args[1]);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[1]));
        return 1;
    }

    std::vector<std::vector<std::pair<int, QImage>>> rows;
    for (const ButtonImages &button : buttonImages()) {
        std::vector<std::pair<int, QImage>> row;
        row.emplace_back(button.normalId, render(button.picture, Look::Normal));
        row.emplace_back(button.normalId + 1, render(button.picture, Look::Pressed));
        if (button.hasDisabled)
            row.emplace_back(button.normalId + 2, render(button.picture, Look::Disabled));
        for (const auto &[id, image] : row) {
            const QString path = out.filePath(QStringLiteral("%1.png").arg(id));
            if (!image.save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        rows.push_back(std::move(row));
    }
    if (args.size() == 4 && !contactSheet(rows).save(args[3], "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
