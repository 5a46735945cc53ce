// Opening a record of 30 tracks with long titles: from the click to the pane fully drawn,
// repeated, with the median printed. What a click on a record does is timed: a record pane
// is made for the album and shown over a window of 1000 x 800, and the window with the pane
// is then painted into an image, the way the window would draw it.

#include "record/LCRecordAlbumViewController.h"
#include "record/LCTrackTableView.h"
#include "theme/TBThemeFile.h"

#include <cadra/LCiTunesAlbum.h>
#include <cadra/MediaLibrary.h>
#include <platform/UserDefaults.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

std::shared_ptr<LCiTunesAlbum> makeAlbum(int trackCount, const QString &longTitle = {})
{
    auto album = std::make_shared<LCiTunesAlbum>();
    album->setTitle(QStringLiteral("Benchmark Record"));
    auto itAlbum = std::make_shared<const ITLibAlbum>(album->title(), 1);
    auto artist = std::make_shared<const ITLibArtist>(QStringLiteral("Bench Artist"));
    LCiTunesTrackList tracks;
    for (int i = 0; i < trackCount; ++i) {
        ITLibMediaItem::Fields fields;
        fields.title = (longTitle.isEmpty()
                            ? QStringLiteral("A Rather Long Track Title Number %1 That Wraps "
                                             "Across Several Lines Of The Sleeve (Live At The "
                                             "Hall, Encore)")
                                  .arg(i + 1)
                            : longTitle)
                           .toUtf8();
        fields.uri = "bench/" + QByteArray::number(i) + ".flac";
        fields.artist = artist;
        fields.album = itAlbum;
        fields.persistentID = 500 + static_cast<std::uint64_t>(i);
        fields.trackNumber = static_cast<std::uint32_t>(i + 1);
        tracks.append(std::make_shared<LCiTunesTrack>(
            std::make_shared<const ITLibMediaItem>(std::move(fields)), album));
    }
    album->setTracks(tracks);
    // A cover the size the grid decodes covers at.
    QImage cover(600, 600, QImage::Format_RGB32);
    for (int y = 0; y < cover.height(); ++y)
        for (int x = 0; x < cover.width(); ++x)
            cover.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x + y) * 5) & 255));
    auto data = std::make_shared<PFDataImage>();
    data->setImage(cover);
    // As the artwork loader stores it beside the cover.
    data->setAveragePixel(cover.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .pixel(0, 0));
    album->setDataImage(data);
    return album;
}

// The main thread's processor time in milliseconds: on a machine shared with other work, the
// wall-clock figure includes the time spent waiting for a core; this one does not.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Opens the album's pane over the window runs + 1 times and records the time of each but the
// first (which loads fonts and the theme); returns the pane's row count.
int openRepeatedly(const std::shared_ptr<LCiTunesAlbum> &album, QWidget &window, QImage &canvas,
                   int runs, std::vector<double> &ms, std::vector<double> &cpu)
{
    int rows = 0;
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        auto *controller = new LCRecordAlbumViewController();
        controller->setRecordAlbum(album);
        controller->setParentMainWindow(&window);
        controller->show();
        {
            QPainter painter(&canvas);
            window.render(&painter);
        }
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double cpuElapsed = threadCpuMs() - cpuStart;
        rows = controller->recordTrackList()->numberOfRows();
        delete controller;
        QCoreApplication::processEvents();
        if (run > 0) {
            ms.push_back(elapsed);
            cpu.push_back(cpuElapsed);
        }
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::UserDefaults::setStandardUserDefaults(
        std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("bench.conf"))));

    constexpr int kTracks = 30;
    constexpr int kRuns = 40;
    const auto album = makeAlbum(kTracks);
    QWidget window;
    window.resize(1000, 800);
    window.show();
    QImage canvas(window.size() * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(window.devicePixelRatio());

    std::vector<double> ms;
    std::vector<double> cpu;
    const int rows = openRepeatedly(album, window, canvas, kRuns, ms, cpu);
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("open record: %d tracks with long titles, %d rows, pane 1000 x 747 over a 1000 x "
                "800 window, %d runs\n",
                kTracks, rows, kRuns);
    std::printf("  median %.2f ms   min %.2f ms   max %.2f ms   (aim: under 50 ms)\n",
                ms[ms.size() / 2], ms.front(), ms.back());
    std::printf("  processor time of the main thread: median %.2f ms   min %.2f ms\n",
                cpu[cpu.size() / 2], cpu.front());

    // One track whose title is 10,000 characters of words: its wrapping must cost what its
    // length costs, not words times length.
    QString longTitle;
    for (int i = 0; longTitle.size() < 10000; ++i)
        longTitle += QStringLiteral("word%1 ").arg(i % 97);
    longTitle.truncate(10000);
    const auto longAlbum = makeAlbum(1, longTitle);
    std::vector<double> longMs;
    std::vector<double> longCpu;
    openRepeatedly(longAlbum, window, canvas, 5, longMs, longCpu);
    std::sort(longMs.begin(), longMs.end());
    std::printf("long_title_open_ms: %.2f   (one track titled with 10,000 characters, median of "
                "%zu runs; aim: under 50 ms)\n",
                longMs[longMs.size() / 2], longMs.size());
    return 0;
}
