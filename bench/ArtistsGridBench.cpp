// The artist grid's drawing cost: 1,000 artists with covers in a 1920 x 1080 window
// (offscreen). Prints the median time of a full repaint of the visible grid and of a one-row
// scroll step (the scroll, the rows that come into view made, and the exposed strip painted).
//   quiven-bench-artists [artists] [runs]

#include "artists/LCColumnTableView.h"
#include "artists/LCTableItemView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts the cells painted, so the figures are known to cover the whole visible grid.
class PaintCounter final : public QObject {
public:
    int cells = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<LCTableItemView *>(watched))
            ++cells;
        return false;
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QImage cover(int i)
{
    // Covers as the library hands them over: decoded images a few hundred pixels on a side.
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
    QPainter painter(&image);
    painter.fillRect(0, 180, 300, 40, QColor::fromHsv((i * 37 + 180) % 360, 120, 90));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(3, atoi(argv[2])) : 101;

    LCiTunesArtistList artists;
    for (int i = 0; i < count; ++i) {
        auto artist = std::make_shared<LCiTunesArtist>();
        artist->setName(QStringLiteral("Artist number %1").arg(i));
        artist->setImages({ cover(i) });
        artists.append(artist);
    }

    QWidget window;
    window.resize(1920, 1080);
    auto *area = new QScrollArea(&window);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setGeometry(window.rect());
    LCColumnTableView::Hooks hooks;
    hooks.artists = [&artists] { return artists; };
    LCColumnTableView columns(std::move(hooks));
    columns.setScrollView(area);
    window.show();
    columns.setupColumns();
    columns.reload();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    PaintCounter counter;
    for (auto *cell : window.findChildren<LCTableItemView *>())
        cell->installEventFilter(&counter);
    QElapsedTimer timer;
    std::vector<double> full;
    // The window rendered whole into an image kept from run to run: every visible cell and
    // row draws, as at an expose of the whole window.
    QImage target(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < runs; ++i) {
        timer.start();
        window.render(&target);
        full.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double cellsPerRepaint = double(counter.cells) / runs;

    QScrollBar *bar = area->verticalScrollBar();
    std::vector<double> step;
    const int rowHeight = int(columns.rowHeight());
    for (int i = 0; i < runs; ++i) {
        if (bar->value() + rowHeight > bar->maximum())
            bar->setValue(0);
        QCoreApplication::processEvents();
        timer.start();
        bar->setValue(bar->value() + rowHeight);
        // The scroll moves what is drawn; the strip that comes into view is drawn anew.
        const QRect strip(0, area->viewport()->height() - rowHeight, window.width(), rowHeight);
        window.render(&target, strip.topLeft(), QRegion(strip));
        step.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("artists: %d, window 1920x1080, %d runs, %d columns of %g points\n", count, runs,
                int(columns.numberOfColumns()), columns.columnWidth());
    std::printf("full repaint of the visible grid: median %.3f ms (%.0f cells painted each)\n",
                median(full), cellsPerRepaint);
    std::printf("one-row scroll step:              median %.3f ms\n", median(step));
    return 0;
}
