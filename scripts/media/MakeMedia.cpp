// Draws the 3D view's images into a media folder: sky box, grid, warning hatch, label
// background and the bitmap label font. Run by scripts/make-media.sh.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

bool save(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    if (image.save(path, format, quality))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

QImage skyBox()
{
    QImage image(512, 512, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 512);
    g.setColorAt(0, QColor(38, 44, 60));
    g.setColorAt(1, QColor(8, 10, 18));
    p.fillRect(image.rect(), g);
    return image;
}

// 2 px per mm of the 704 x 490 mm plane; a line every 10 mm, darker every 50 mm.
QImage grid()
{
    QImage image(1408, 980, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (int mm = 0; mm <= 704; mm += 10) {
        const bool major = (mm - 352) % 50 == 0;
        p.fillRect(QRect(std::min(mm * 2, 1406), 0, 2, 980), major ? QColor(170, 180, 200, 200) : QColor(130, 140, 160, 120));
    }
    for (int mm = 0; mm <= 490; mm += 10) {
        const bool major = (mm - 245) % 50 == 0;
        p.fillRect(QRect(0, std::min(mm * 2, 978), 1408, 2), major ? QColor(170, 180, 200, 200) : QColor(130, 140, 160, 120));
    }
    return image;
}

QImage warningHatch()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(QColor(220, 40, 30, 60));
    QPainter p(&image);
    p.setPen(QPen(QColor(255, 200, 0, 170), 12));
    for (int x = -256; x < 512; x += 48)
        p.drawLine(x, 256, x + 256, 0);
    return image;
}

QImage labelBackground()
{
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, 59, 29), 7, 7);
    p.fillPath(path, QColor(20, 24, 34, 190));
    p.setPen(QPen(QColor(120, 130, 150, 200), 1));
    p.drawPath(path);
    return image;
}

// Irrlicht's bitmap font: (0,0) holds the top-left marker colour, (1,0) the lower-right
// one, (2,0) the background, which turns transparent. Glyph i is character 32 + i and
// spans from its top-left marker to its lower-right marker; markers pair in row order.
QImage labelFont(const QString& family)
{
    constexpr int kCellW = 10, kCellH = 18, kColumns = 16, kGlyphs = 224;
    constexpr int kRows = (kGlyphs + kColumns - 1) / kColumns;
    const QColor topLeft(255, 0, 0), lowerRight(0, 0, 255), background(0, 0, 0);
    QImage image(kColumns * kCellW, kRows * kCellH, QImage::Format_RGB888);
    image.fill(background);
    QFont font(family);
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::NoAntialias);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int i = 0; i < kGlyphs; ++i) {
        const int x = (i % kColumns) * kCellW;
        const int y = (i / kColumns) * kCellH;
        const QChar c(ushort(32 + i));
        if (c.isPrint())
            p.drawText(QRect(x, y, kCellW - 1, kCellH - 1), Qt::AlignCenter, QString(c));
    }
    p.end();
    for (int i = 0; i < kGlyphs; ++i) {
        const int x = (i % kColumns) * kCellW;
        const int y = (i / kColumns) * kCellH;
        image.setPixelColor(x, y, topLeft);
        image.setPixelColor(x + kCellW - 1, y + kCellH - 1, lowerRight);
    }
    // The first glyph (blank) gives up two pixels to the key colours.
    image.setPixelColor(1, 0, lowerRight);
    image.setPixelColor(2, 0, background);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeMedia <output folder> <DejaVuSansMono.ttf>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + '/';
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    if (id < 0) {
        std::fprintf(stderr, "cannot load the font %s\n", argv[2]);
        return 1;
    }
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    bool ok = save(skyBox(), out + "back.jpg", "JPG", 90);
    ok = save(grid(), out + "Grid2.png", "PNG") && ok;
    ok = save(warningHatch(), out + "warningPNG.png", "PNG") && ok;
    ok = save(labelBackground(), out + "textBackground.png", "PNG") && ok;
    ok = save(labelFont(family), out + "fontcourier.bmp", "BMP") && ok;
    return ok ? 0 : 1;
}
