// The Tracks view over a synthetic library of 100,000 tracks in a 1920 x 1080 window
// (offscreen). Prints the medians of: showing the Tracks mode (copy, shuffle, model reset and
// the first paint), a one-row scroll step in each form (the scroll and the strip that comes
// into view drawn), a switch between the forms (with the repaint), and the heap the list
// takes per track beyond the library's own records.
//   quiven-bench-tracks [tracks] [runs]

#include "controls/HVSegmentedControl.h"
#include "preferences/LCPreferencesController.h"
#include "tracks/LCTracksViewController.h"
#include "views/HVInterfaceTableView.h"

#include "cadra/LCiTunesPlaylist.h"

#include <platform/UserDefaults.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes a copy, so the caller's order is kept. For an even count it returns the upper of the two
// middle values: four values give index 2. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// mallinfo2 is glibc's: uordblks counts bytes in use in the arena, hblkhd bytes in mmap-ed blocks.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // Large blocks (the row lists of 100,000 entries) come from mmap, not the arena.
    return info.uordblks + info.hblkhd;
}

// Artists of 2 albums of 10 tracks; the albums share 64 decoded covers of 300 x 300, so
// the rows draw real covers without the library holding thousands of images.
std::shared_ptr<LCiTunesPlaylist> makeLibrary(int trackCount)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    std::vector<QImage> covers;
    for (int i = 0; i < 64; ++i) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
        QPainter painter(&image);
        painter.fillRect(0, 180, 300, 40, QColor::fromHsv((i * 37 + 180) % 360, 120, 90));
        covers.push_back(image);
    }
    ITLibMediaItemList items;
    items.reserve(trackCount);
    LCiTunesAlbumList albums;
    LCiTunesArtistList artists;
    std::uint64_t id = 1;
    std::shared_ptr<LCiTunesArtist> artist;
    std::shared_ptr<ITLibArtist> itArtist;
    // a counts albums, and every even a starts a new artist, so albums 0 and 1 belong to Artist
    // number 0 and albums 2 and 3 to Artist number 1. The last album can be short: 1,005 tracks
    // give 101 albums, the last with 5 tracks.
    for (int a = 0; int(items.size()) < trackCount; ++a) {
        if (a % 2 == 0) {
            itArtist = std::make_shared<ITLibArtist>(QStringLiteral("Artist number %1").arg(a / 2));
            artist = std::make_shared<LCiTunesArtist>();
            artist->setName(itArtist->name());
            artists.append(artist);
        }
        auto itAlbum = std::make_shared<ITLibAlbum>(
            QStringLiteral("A Long Album Title Number %1 (Remastered)").arg(a), 1);
        auto album = std::make_shared<LCiTunesAlbum>();
        album->setTitle(itAlbum->title());
        album->setItAlbum(itAlbum);
        album->setArtist(artist);
        LCiTunesTrackList tracks;
        for (int n = 1; n <= 10 && int(items.size()) < trackCount; ++n) {
            ITLibMediaItem::Fields f;
            f.title = QStringLiteral("Track %1 of the album with a title of some length %2")
                          .arg(n)
                          .arg(a)
                          .toUtf8();
            f.uri = QStringLiteral("artist%1/album%2/%3.flac").arg(a / 2).arg(a).arg(n).toUtf8();
            f.artist = itArtist;
            f.album = itAlbum;
            // Persistent identifiers start at 1 and rise by one per track across the whole
            // library, so no two tracks share one.
            f.persistentID = id++;
            f.trackNumber = std::uint32_t(n);
            auto item = std::make_shared<const ITLibMediaItem>(f);
            items.append(item);
            tracks.append(std::make_shared<LCiTunesTrack>(item, album));
        }
        album->setTracks(tracks);
        // Covers are reused in turn: albums 0, 64 and 128 share the first image.
        album->dataImage()->setImage(covers[std::size_t(a) % covers.size()]);
        // Registers after setTracks, so the album's tracks are in place when it does.
        album->registerTrackPersistentIDs(*library);
        albums.append(album);
    }
    library->setTracks(items);
    library->setArtists(artists);
    library->setAlbums(albums);
    return library;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // At least 1,000 tracks, the size of the warm-up library whose share the heap figure leaves
    // out.
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(3, atoi(argv[2])) : 31;

    QTemporaryDir settingsDir;
    platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
        settingsDir.filePath(QStringLiteral("defaults.conf"))));
    // Defaults are registered before the controller is built, so it reads them from the start.
    LCPreferencesController::registerDefaults();

    const auto small = makeLibrary(1000);
    const auto library = makeLibrary(count);

    QWidget window;
    window.resize(1920, 1080);
    HVSegmentedControl control;
    control.setSegmentCount(2);
    LCTracksViewController tvc;
    tvc.setTracksView_ViewType_SegmentedControl(&control);
    tvc.setPlayTrack([](const std::shared_ptr<LCiTunesTrack> &) {});
    tvc.view()->setParent(&window);
    tvc.view()->setGeometry(window.rect());
    window.show();
    QImage target(window.size(), QImage::Format_ARGB32_Premultiplied);
    // Selects the segment and emits segmentClicked as a click would, so the controller changes the
    // form through its click path. Form 0 is the plain list (36-pixel rows, tracksTableView) and
    // form 1 the large one (84-pixel rows, XPod_TableView).
    const auto chooseForm = [&](int form) {
        control.setSelectedSegment(form);
        Q_EMIT control.segmentClicked(form);
    };
    // Paints form 1 and then form 0, so the plain form is the one left showing.
    const auto paintBothForms = [&] {
        for (const int form : { 1, 0 }) {
            chooseForm(form);
            window.render(&target);
        }
    };

    // Warmed up on a small library (fonts, glyphs, the widgets' own first-use costs), so
    // that the heap figure is what the tracks add.
    tvc.setLibrary(small);
    tvc.reload();
    paintBothForms();
    QCoreApplication::processEvents();
    // Both figures are taken after a full reload and a paint of both forms, so the difference is
    // what the large library's display adds over the small one's. Both libraries are already built
    // at this point, so their records do not count.
    const std::size_t heapBefore = heapInUse();
    tvc.setLibrary(library);
    tvc.reload();
    paintBothForms();
    QCoreApplication::processEvents();
    const std::size_t heapAfter = heapInUse();
    // The difference is computed in signed integers, so a heap that shrank gives a negative figure
    // instead of wrapping. For example, 8,910,000 bytes more for 100,000 tracks gives 8,910,000 /
    // 99,000 = 90 bytes per track.
    const double bytesPerTrack
        = double(std::int64_t(heapAfter) - std::int64_t(heapBefore)) / double(count - 1000);

    QElapsedTimer timer;
    std::vector<double> show, showReload, showPaint;
    // Each run reloads and then renders the whole window; show holds the total, and the reload and
    // paint lists hold its two parts.
    for (int i = 0; i < runs; ++i) {
        timer.start();
        tvc.reload();
        const double reloaded = timer.nsecsElapsed() / 1e6;
        window.render(&target);
        show.push_back(timer.nsecsElapsed() / 1e6);
        showReload.push_back(reloaded);
        showPaint.push_back(show.back() - reloaded);
    }

    // Scrolls back to the top and paints the whole window once. It then takes runs × 3 one-row
    // steps, each rendering only the strip at the viewport's bottom where the new row appears. The
    // viewport is mapped into window coordinates because the table sits inside the controller's
    // view. For example, a viewport bottom of 1079 and 36-pixel rows give a strip from y 1044 to
    // 1079.
    const auto scrollSteps = [&](QTableView *table, int rowHeight) {
        std::vector<double> step;
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(0);
        window.render(&target);
        QCoreApplication::processEvents();
        const QRect viewport(table->viewport()->mapTo(&window, QPoint(0, 0)),
                             table->viewport()->size());
        for (int i = 0; i < runs * 3; ++i) {
            QCoreApplication::processEvents();
            timer.start();
            bar->setValue(bar->value() + rowHeight);
            const QRect strip(viewport.x(), viewport.bottom() + 1 - rowHeight, viewport.width(),
                              rowHeight);
            window.render(&target, strip.topLeft(), QRegion(strip));
            step.push_back(timer.nsecsElapsed() / 1e6);
        }
        return median(step);
    };
    chooseForm(0);
    const double plainStep = scrollSteps(tvc.tracksTableView(), 36);
    chooseForm(1);
    const double largeStep = scrollSteps(tvc.XPod_TableView(), 84);

    std::vector<double> switching, switchOnly, switchPaint;
    // Runs alternate forms 0 and 1. The large form is still showing after its scroll test, so the
    // first run already switches, and so does every run after it.
    for (int i = 0; i < runs; ++i) {
        QCoreApplication::processEvents();
        timer.start();
        chooseForm(i % 2);
        const double switched = timer.nsecsElapsed() / 1e6;
        window.render(&target);
        switching.push_back(timer.nsecsElapsed() / 1e6);
        switchOnly.push_back(switched);
        switchPaint.push_back(switching.back() - switched);
    }

    std::printf("tracks: %d, window 1920x1080 offscreen, %d runs (medians)\n", count, runs);
    std::printf("show_ms: %.3f\n", median(show));
    std::printf("  of which the reload (copy, shuffle, model reset) %.3f ms, the paint %.3f ms\n",
                median(showReload), median(showPaint));
    std::printf("scroll_step_plain_ms: %.3f\n", plainStep);
    std::printf("scroll_step_large_ms: %.3f\n", largeStep);
    std::printf("switch_form_ms: %.3f\n", median(switching));
    std::printf("  of which the switch (the other list shown, the form stored) %.3f ms, the paint "
                "%.3f ms\n",
                median(switchOnly), median(switchPaint));
    std::printf("bytes_per_track: %.1f\n", bytesPerTrack);
    // The controller's own display-order figure, spread over all count tracks, not just those
    // beyond the warm-up.
    std::printf("display order alone: %.1f bytes per track\n",
                double(tvc.listBytes()) / double(count));
    return 0;
}
