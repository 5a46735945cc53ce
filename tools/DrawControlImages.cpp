// Draws the small white images of the menubar's back button ("backTri.png", "esc2.png") at
// 1x and 2x into a folder. Run once by hand when the drawing changes; the PNGs are committed
// in resources/images:
//   QT_QPA_PLATFORM=offscreen build/tools/quiven-draw-control-images resources/images
#include <varnel/HVFont.h>

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

bool save(const QDir &dir, const QString &name, const QSizeF &points,
          const std::function<void(QPainter &)> &draw)
{
    for (int scale : { 1, 2 }) {
        QImage image((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale, scale);
            draw(p);
        }
        const QString file = dir.filePath(name + (scale == 2 ? QStringLiteral("@2x") : QString())
                                          + QStringLiteral(".png"));
        if (!image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));

    // A left-pointing triangle, as tall as the capitals of the 19-point title.
    const bool tri = save(dir, QStringLiteral("backTri"), QSizeF(10, 14), [](QPainter &p) {
        QPainterPath path;
        path.moveTo(9.5, 0.5);
        path.lineTo(9.5, 13.5);
        path.lineTo(0.5, 7);
        path.closeSubpath();
        p.fillPath(path, Qt::white);
    });

    // An "esc" key cap: a rounded outline with the word in it.
    const bool esc = save(dir, QStringLiteral("esc2"), QSizeF(30, 18), [](QPainter &p) {
        p.setPen(QPen(Qt::white, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.6, 0.6, 28.8, 16.8), 4, 4);
        const QFont font = HVFont::makeFont(QStringLiteral("HelveticaNeue-Medium"), 10).value();
        p.setFont(font);
        p.setPen(Qt::white);
        const QFontMetricsF m(font);
        const QString word = QStringLiteral("esc");
        const double x = (30 - m.horizontalAdvance(word)) / 2;
        const double baseline = (18 - (m.ascent() + m.descent())) / 2 + m.ascent() - 0.5;
        p.drawText(QPointF(x, baseline), word);
    });
    return tri && esc ? 0 : 1;
}
