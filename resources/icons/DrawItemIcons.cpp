// Draws the 32 by 32 item-type icons of the menu lists and writes each as item-<id>.png into
// the directory given, for the build to embed. The pictures are kept as code so they can be
// reviewed and changed like any other source; the output depends only on this file and the
// installed fonts, never on the time or the environment.
//
//   DrawItemIcons <output directory> [--sheet <file.png>]
//
// --sheet also writes a contact sheet (every icon enlarged, then at true size on light and
// dark backgrounds) for looking the set over while changing it.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr int IconSize = 32;

const QColor Outline(48, 48, 48);

// The bold sans face every letter on the icons uses.
QFont boldSans() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    return font;
}

// The outline of `text` in the bold face, at the largest size whose ink fits `box`, centred
// on it. Outlines rather than drawText, so the letters land exactly where measured and do
// not depend on glyph hinting.
QPainterPath fittedText(const QString &text, const QRectF &box) {
    QFont font = boldSans();
    QPainterPath path;
    for (int px = 40; px >= 4; --px) {
        font.setPixelSize(px);
        path = QPainterPath();
        path.addText(0, 0, font, text);
        const QRectF ink = path.boundingRect();
        if (ink.width() <= box.width() && ink.height() <= box.height())
            break;
    }
    // Centred, then moved so the ink starts on whole pixels: straight stems stay sharp.
    const QRectF ink = path.boundingRect();
    const QPointF topLeft = box.center() - QPointF(ink.width(), ink.height()) / 2;
    return path.translated(std::round(topLeft.x()) - ink.left(),
                           std::round(topLeft.y()) - ink.top());
}

// Letters in a single colour, optionally with a thin halo so they stay readable where they
// cross other shapes.
void drawLetters(QPainter &p, const QString &text, const QRectF &box, const QColor &color,
                 const QColor &halo = Qt::transparent) {
    const QPainterPath path = fittedText(text, box);
    if (halo.alpha() != 0) {
        p.setPen(QPen(halo, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

QPen outlinePen(const QColor &color = Outline, qreal width = 1.0) {
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QLinearGradient verticalShade(qreal top, qreal bottom, const QColor &light, const QColor &dark) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    return g;
}

// A sheet of paper with its top right corner folded over, as text files and pages show.
void drawPage(QPainter &p) {
    const QPolygonF sheet{{6.5, 2.5}, {20.5, 2.5}, {25.5, 7.5}, {25.5, 29.5}, {6.5, 29.5}};
    p.setPen(outlinePen(QColor(70, 70, 70)));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    const QPolygonF fold{{20.5, 2.5}, {20.5, 7.5}, {25.5, 7.5}};
    p.setBrush(QColor(210, 210, 215));
    p.drawPolygon(fold);
}

void drawTextPage(QPainter &p) {
    drawPage(p);
    // Lines of writing: ragged right edges and a short last line read as text.
    const QColor ink(95, 105, 135);
    const int lengths[] = {9, 14, 12, 14, 13, 14, 8};
    int y = 6;
    for (int len : lengths) {
        p.fillRect(QRectF(9, y, len, 1.0), ink);
        y += 3;
    }
}

void drawWebPage(QPainter &p) {
    drawPage(p);
    const QColor ink(170, 175, 190);
    p.fillRect(QRectF(9, 6, 9, 1.0), ink);
    p.fillRect(QRectF(9, 24, 14, 1.0), ink);
    p.fillRect(QRectF(9, 27, 10, 1.0), ink);
    drawLetters(p, QStringLiteral("WWW"), QRectF(2, 11, 28, 10), QColor(20, 90, 190), Qt::white);
}

void drawFolder(QPainter &p) {
    const QColor edge(135, 95, 15);
    // The back of the folder with its tab.
    const QPolygonF back{{2.5, 6.5},  {11.5, 6.5},  {14.5, 9.5},
                         {29.5, 9.5}, {29.5, 27.5}, {2.5, 27.5}};
    p.setPen(outlinePen(edge));
    p.setBrush(QColor(222, 170, 55));
    p.drawPolygon(back);
    // The front flap, a little lower so the tab and the back's top edge show.
    p.setBrush(verticalShade(12, 28, QColor(255, 222, 120), QColor(240, 188, 70)));
    p.drawRect(QRectF(2.5, 12.5, 27, 15));
    // A highlight along the flap's top edge.
    p.setPen(QPen(QColor(255, 240, 185), 1.0));
    p.drawLine(QPointF(3.5, 13.5), QPointF(28.5, 13.5));
}

void drawTelephone(QPainter &p) {
    const QColor body(40, 40, 44);
    const QColor shine(95, 95, 105);
    // The body: a trapezoid with rounded corners, wider at the bottom.
    QPainterPath base;
    base.moveTo(10, 13.5);
    base.lineTo(22, 13.5);
    base.quadTo(24, 13.5, 24.6, 15.5);
    base.lineTo(28.5, 26);
    base.quadTo(29, 28.5, 26.5, 28.5);
    base.lineTo(5.5, 28.5);
    base.quadTo(3, 28.5, 3.5, 26);
    base.lineTo(7.4, 15.5);
    base.quadTo(8, 13.5, 10, 13.5);
    p.setPen(outlinePen(QColor(15, 15, 15)));
    p.setBrush(verticalShade(13, 29, shine, body));
    p.drawPath(base);

    // The handset resting across the top: a grip with an ear cup and a mouth cup.
    QPainterPath handset;
    handset.addRoundedRect(QRectF(6, 4.5, 20, 4.5), 2.2, 2.2);
    handset.addRoundedRect(QRectF(1.5, 6.5, 8.5, 6), 2.5, 2.5);
    handset.addRoundedRect(QRectF(22, 6.5, 8.5, 6), 2.5, 2.5);
    handset.setFillRule(Qt::WindingFill);
    p.setPen(outlinePen(QColor(15, 15, 15)));
    p.setBrush(verticalShade(4, 13, shine, body));
    p.drawPath(handset.simplified());

    // The rotary dial: a pale ring of finger holes around a dark centre.
    const QPointF c(16, 21.5);
    p.setPen(outlinePen(QColor(15, 15, 15)));
    p.setBrush(QColor(235, 228, 205));
    p.drawEllipse(c, 5.5, 5.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 115, 100));
    for (int i = 0; i < 8; ++i) {
        const double a = (i * 36 - 60) * std::numbers::pi / 180.0; // a gap at the finger stop
        p.drawEllipse(QPointF(c.x() + 3.6 * std::cos(a), c.y() + 3.6 * std::sin(a)), 0.85, 0.85);
    }
    p.setBrush(body);
    p.drawEllipse(c, 1.6, 1.6);
}

void drawGreySquare(QPainter &p) {
    // Pixel-aligned and without an outline, so every painted pixel is the same grey.
    p.fillRect(QRect(4, 4, 24, 24), QColor(160, 160, 160));
}

void drawLettersOnly(QPainter &p, const QString &text) {
    // The pale halo keeps the dark letters readable on a dark selection highlight.
    drawLetters(p, text, QRectF(2, 9, 28, 14), QColor(25, 35, 80), QColor(255, 255, 255, 200));
}

void drawBook(QPainter &p) {
    // The page block shows past the cover on the right and at the bottom.
    p.setPen(outlinePen(QColor(120, 105, 80)));
    p.setBrush(QColor(245, 238, 215));
    p.drawRect(QRectF(9.5, 4.5, 17, 25));
    p.setPen(QPen(QColor(200, 188, 160), 1.0));
    p.drawLine(QPointF(11, 28.5), QPointF(25.5, 28.5));
    p.drawLine(QPointF(25.5, 6), QPointF(25.5, 27.5));

    const QColor darkRed(110, 15, 15);
    p.setPen(outlinePen(darkRed));
    p.setBrush(verticalShade(2, 28, QColor(220, 50, 45), QColor(175, 25, 25)));
    p.drawRect(QRectF(5.5, 2.5, 19, 25));
    // The spine.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 20, 20));
    p.drawRect(QRectF(6, 3, 3, 24));

    // Gold rules above and below the letter, as on a bound volume's cover.
    const QColor gold(255, 210, 80);
    p.fillRect(QRectF(11, 6, 11, 1), gold);
    p.fillRect(QRectF(11, 23, 11, 1), gold);
    drawLetters(p, QStringLiteral("I"), QRectF(11, 9.5, 11, 11), gold);
}

void drawTerminal(QPainter &p, const QString &text) {
    // Stand first, so the case covers its top.
    p.setPen(outlinePen(QColor(80, 80, 80)));
    p.setBrush(QColor(175, 175, 175));
    p.drawRect(QRectF(13.5, 23.5, 5, 3));
    p.drawRoundedRect(QRectF(7.5, 26.5, 17, 3), 1, 1);

    p.setBrush(verticalShade(3, 25, QColor(232, 232, 226), QColor(190, 190, 184)));
    p.drawRoundedRect(QRectF(1.5, 2.5, 29, 22), 2.5, 2.5);

    const QRectF screen(3.5, 4.5, 25, 17);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 40, 18));
    p.drawRoundedRect(screen, 1.5, 1.5);
    drawLetters(p, text, screen.adjusted(1.5, 2.5, -1.5, -2.5), QColor(90, 255, 110));
}

// A pencil at 45 degrees with its point at the lower left, and the line it has drawn.
void drawPencil(QPainter &p) {
    const QPointF tip(8.5, 23.5);

    QPainterPath stroke;
    stroke.moveTo(1.5, 30);
    stroke.cubicTo(4, 24, 5, 31, tip.x() - 0.3, tip.y() + 0.3);
    p.setPen(QPen(QColor(30, 40, 120), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);

    p.save();
    p.translate(tip);
    p.rotate(-45); // the pencil now runs along +x from its point
    const qreal half = 3.4;
    const QColor edge(70, 50, 20);

    // Sharpened wood and its graphite point.
    const QPolygonF wood{{0, 0}, {7, -half}, {7, half}};
    p.setPen(outlinePen(edge, 0.9));
    p.setBrush(QColor(240, 200, 150));
    p.drawPolygon(wood);
    const QPolygonF lead{{0, 0}, {2.6, -1.26}, {2.6, 1.26}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 45));
    p.drawPolygon(lead);

    // Body: three yellow facets.
    QLinearGradient facets(0, -half, 0, half);
    facets.setColorAt(0.0, QColor(255, 220, 90));
    facets.setColorAt(0.33, QColor(255, 220, 90));
    facets.setColorAt(0.34, QColor(250, 190, 40));
    facets.setColorAt(0.66, QColor(250, 190, 40));
    facets.setColorAt(0.67, QColor(215, 150, 20));
    facets.setColorAt(1.0, QColor(215, 150, 20));
    p.setPen(outlinePen(edge, 0.9));
    p.setBrush(facets);
    p.drawRect(QRectF(7, -half, 15, 2 * half));

    // Metal ferrule and eraser.
    p.setBrush(verticalShade(-half, half, QColor(225, 225, 230), QColor(140, 140, 150)));
    p.drawRect(QRectF(22, -half, 3, 2 * half));
    p.setBrush(QColor(240, 120, 140));
    QPainterPath eraser;
    eraser.addRoundedRect(QRectF(25, -half, 3.6, 2 * half), 1.2, 1.2);
    p.drawPath(eraser);
    p.restore();
}

void drawFilmCamera(QPainter &p) {
    const QColor edge(20, 20, 24);
    // Two film reels on top.
    for (const QPointF c : {QPointF(9, 8.5), QPointF(20.5, 8.5)}) {
        p.setPen(outlinePen(edge));
        p.setBrush(QColor(70, 72, 80));
        p.drawEllipse(c, 5.5, 5.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(185, 188, 195));
        for (int i = 0; i < 3; ++i) {
            const double a = (i * 120 - 90) * std::numbers::pi / 180.0;
            p.drawEllipse(QPointF(c.x() + 2.8 * std::cos(a), c.y() + 2.8 * std::sin(a)), 1.3, 1.3);
        }
        p.setBrush(QColor(185, 188, 195));
        p.drawEllipse(c, 0.8, 0.8);
    }
    // The lens hood widening to the right.
    const QPolygonF hood{{22.5, 19}, {30.5, 15.5}, {30.5, 28.5}, {22.5, 25}};
    p.setPen(outlinePen(edge));
    p.setBrush(verticalShade(15, 29, QColor(120, 124, 135), QColor(55, 58, 66)));
    p.drawPolygon(hood);
    // The body.
    p.setBrush(verticalShade(14, 29, QColor(105, 110, 125), QColor(45, 48, 56)));
    p.drawRoundedRect(QRectF(2.5, 14.5, 21, 14), 2, 2);
    // A small red recording light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 40, 40));
    p.drawEllipse(QPointF(6.5, 18.5), 1.3, 1.3);
}

void drawLoudspeaker(QPainter &p) {
    const QColor edge(25, 25, 30);
    p.setPen(outlinePen(edge));
    p.setBrush(verticalShade(4, 28, QColor(120, 120, 130), QColor(55, 55, 62)));
    const QPolygonF cone{{9.5, 11.5}, {17.5, 4.5}, {17.5, 27.5}, {9.5, 20.5}};
    p.drawPolygon(cone);
    p.setBrush(QColor(70, 70, 78));
    p.drawRect(QRectF(3.5, 11.5, 6, 9));

    // Sound waves spreading from the cone.
    p.setPen(QPen(QColor(25, 100, 200), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF c(17, 16);
    for (qreal r : {4.5, 8.5, 12.5}) {
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        p.drawArc(box, -45 * 16, 90 * 16);
    }
}

struct Icon {
    int id;
    std::function<void(QPainter &)> draw;
};

std::vector<Icon> icons() {
    const auto letters = [](const char *text) {
        return [t = QString::fromLatin1(text)](QPainter &p) { drawLettersOnly(p, t); };
    };
    const auto terminal = [](const char *text) {
        return [t = QString::fromLatin1(text)](QPainter &p) { drawTerminal(p, t); };
    };
    return {
        {10, drawTextPage},    {11, drawFolder},     {12, drawTelephone},  {13, drawGreySquare},
        {14, letters("HEX")},  {15, letters("DOS")}, {16, letters("UUE")}, {17, drawBook},
        {18, terminal("TN")},  {19, letters("BIN")}, {20, drawGreySquare}, {21, terminal("3270")},
        {22, drawPencil},      {23, drawPencil},     {24, drawFilmCamera}, {25, drawWebPage},
        {26, drawLoudspeaker},
    };
}

QImage render(const Icon &icon) {
    QImage image(IconSize, IconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    icon.draw(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Every icon at 4x with hard pixel edges, each with its true size on a light and on a dark
// ground beneath; nine to a row.
QImage contactSheet(const std::vector<std::pair<int, QImage>> &images) {
    constexpr int scale = 4, perRow = 9, label = 16;
    constexpr int cellW = IconSize * scale + 16;
    constexpr int cellH = IconSize * scale + 16 + label + 2 * (IconSize + 8);
    const int n = static_cast<int>(images.size());
    const int rows = (n + perRow - 1) / perRow;
    QImage sheet(perRow * cellW, rows * cellH, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    QFont font = boldSans();
    font.setPixelSize(11);
    p.setFont(font);
    for (int i = 0; i < n; ++i) {
        const auto &[id, image] = images[i];
        const int x = (i % perRow) * cellW, y = (i / perRow) * cellH;
        const QRect big(x + 8, y + 8, IconSize * scale, IconSize * scale);
        p.fillRect(big, Qt::white);
        p.drawImage(big, image);
        p.setPen(Qt::black);
        p.drawText(QRect(x, big.bottom() + 2, cellW, label), Qt::AlignCenter, QString::number(id));
        const int cx = x + (cellW - IconSize) / 2, cy = big.bottom() + label + 6;
        p.drawImage(cx, cy, image);
        p.fillRect(QRect(x, cy + IconSize + 4, cellW, IconSize + 8), QColor(40, 60, 110));
        p.drawImage(cx, cy + IconSize + 8, image);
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
        std::fprintf(stderr, "usage: DrawItemIcons <output directory> [--sheet <file.png>]\n");
        return 2;
    }
    const QDir out(args[1]);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[1]));
        return 1;
    }

    std::vector<std::pair<int, QImage>> images;
    for (const Icon &icon : icons()) {
        const QImage image = render(icon);
        const QString path = out.filePath(QStringLiteral("item-%1.png").arg(icon.id));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        images.emplace_back(icon.id, image);
    }
    if (args.size() == 4 && !contactSheet(images).save(args[3], "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
