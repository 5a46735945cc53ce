// The records grid's drawing cost: a 1920 x 1080 window of 120-point records with covers,
// drawn offscreen. Prints the median time of a full repaint and of a one-row scroll step
// (first time the row comes into view, and again once its covers are scaled), for a small and
// a large collection, so that a cost that grows with the collection shows.
//
//   quiven-bench-grid [albums...]      (default: 500 5000)

#include "records/LCRecordsImageBrowserView.h"
#include "records/LCRecordsViewController.h"
#include "theme/TBThemeFile.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"

#include <platform/UserDefaults.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class Source final : public LCRecordsImageBrowserDataSource {
public:
    LCiTunesAlbumList albums;
    int numberOfItemsInImageBrowser(LCRecordsImageBrowserView *) override
    {
        return int(albums.size());
    }
    std::shared_ptr<LCiTunesAlbum> imageBrowser_itemAtIndex(LCRecordsImageBrowserView *,
                                                            int index) override
    {
        return albums.at(index);
    }
    void imageBrowser_removeItemsAtIndexes(LCRecordsImageBrowserView *, const QList<int> &) override
    {
    }
};

// Covers of the size the artwork loader keeps (512 on the long edge), shaded so that
// scaling them is real work. A few dozen distinct images are shared (as Qt images share
// their pixels) so that 5,000 covers fit in memory; every album is still scaled on its own.
QList<QImage> makeCovers()
{
    QList<QImage> covers;
    for (int i = 0; i < 48; ++i) {
        QImage image(512, 512, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 512, 512);
        g.setColorAt(0, QColor::fromHsv(i * 7 % 360, 200, 230));
        g.setColorAt(1, QColor::fromHsv((i * 7 + 120) % 360, 160, 60));
        p.fillRect(image.rect(), g);
        p.setPen(Qt::white);
        p.drawEllipse(QRect(100 + i, 100, 300, 300 - i));
        covers.append(image);
    }
    return covers;
}

LCiTunesAlbumList makeAlbums(int count, const QList<QImage> &covers)
{
    LCiTunesAlbumList albums;
    LCiTunesArtistList artists;
    for (int i = 0; i < count / 6 + 1; ++i) {
        auto artist = std::make_shared<LCiTunesArtist>();
        artist->setName(QStringLiteral("Artist number %1 and the Band").arg(i));
        artists.append(artist);
    }
    for (int i = 0; i < count; ++i) {
        auto album = std::make_shared<LCiTunesAlbum>();
        album->setTitle(QStringLiteral("A Rather Long Album Title %1").arg(i));
        album->setArtist(artists.at(i / 6));
        auto image = std::make_shared<PFDataImage>();
        image->setImage(covers.at(i % covers.size()));
        album->setDataImage(image);
        album->markImageVersionChanged();
        albums.append(album);
    }
    return albums;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void run(int count, const QList<QImage> &covers)
{
    Source source;
    source.albums = makeAlbums(count, covers);

    QWidget window;
    window.resize(1920, 1080);
    LCRecordsImageBrowserView grid(&window);
    grid.setGeometry(window.rect());
    auto *scroller = new LCQuivenScroller;
    grid.setQuivenScroller(scroller);
    grid.awakeFromNib();
    grid.setDataSource(&source);
    const auto sizing
        = LCRecordsViewController::recordSizingFor(1920 - LCQuivenScroller::kWidth, 120, false);
    grid.setIntercellSpacing(QSizeF(sizing.horizontalSpacing, sizing.verticalSpacing));
    grid.setCellSize(QSizeF(sizing.side, sizing.side));
    window.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    grid.reloadData();
    const double reload = msSince(t);

    t.restart();
    grid.viewport()->repaint();
    const double first = msSince(t);
    const auto firstScaled = grid.scaledCoverCount();
    // Let the covers around the screen be scaled in the background before the repaints.
    const auto settle = [](int ms) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    settle(300);

    std::vector<double> full;
    for (int i = 0; i < 60; ++i) {
        t.restart();
        grid.viewport()->repaint();
        full.push_back(msSince(t));
    }

    // One row at a time through fresh rows, then back up through the same rows.
    QScrollBar *bar = grid.verticalScrollBar();
    const int row = int(grid.cellHeight() + grid.intercellSpacing().height());
    const auto step = [&](int value) {
        QElapsedTimer s;
        s.start();
        bar->setValue(value);
        // The moved part is copied; the row that comes into view is painted.
        QApplication::processEvents();
        return msSince(s);
    };
    // Back to back, as fast as the steps go; then paced as a scroll at 60 frames a second
    // (the 16 ms between steps are not counted); then back over rows seen before.
    std::vector<double> burstRows, pacedRows, cachedRows;
    const int steps = std::min(40, bar->maximum() / std::max(1, row) / 2);
    for (int i = 1; i <= steps; ++i)
        burstRows.push_back(step(i * row));
    settle(300);
    for (int i = steps + 1; i <= 2 * steps; ++i) {
        pacedRows.push_back(step(i * row));
        settle(16);
    }
    for (int i = 2 * steps - 1; i >= 0; --i)
        cachedRows.push_back(step(i * row));

    std::printf("%6d albums: %d columns, cell %.0f x %.0f, reload %.2f ms, first paint %.2f ms "
                "(%llu covers scaled)\n",
                count, grid.numberOfColumns(), grid.cellSize().width(), grid.cellHeight(), reload,
                first, static_cast<unsigned long long>(firstScaled));
    std::printf("        full repaint: median %.2f ms over %zu\n", median(full), full.size());
    std::printf("        one-row scroll step, median: %.2f ms into new rows back to back, "
                "%.2f ms into new rows at 60 steps a second, %.2f ms into rows seen before "
                "(%zu, %zu and %zu steps)\n",
                median(burstRows), median(pacedRows), median(cachedRows), burstRows.size(),
                pacedRows.size(), cachedRows.size());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
        settings.filePath(QStringLiteral("defaults.conf"))));
    TBThemeFile::setAppearanceIsDarkProvider([] { return true; });

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.empty())
        counts = { 500, 5000 };
    const QList<QImage> covers = makeCovers();
    std::printf("records grid, 1920 x 1080 offscreen, 120-point records with 512-pixel covers\n");
    for (int count : counts)
        if (count > 0)
            run(count, covers);
    platform::UserDefaults::setStandardUserDefaults(nullptr);
    return 0;
}
