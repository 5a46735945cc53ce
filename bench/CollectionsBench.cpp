// Reading and writing the collections: 50 collections of 40 entries against a library of
// 100,000 tracks. Prints the time to resolve every stored entry (building the index from
// persistent identifier to artist and album once, then one look-up per entry) and the time
// of a save (making the stored form, then writing it to a settings file), each the median of
// several runs; and the parts of a save: the collections' line of the file alone (text_ms),
// the file's replacement alone (an empty store), the write where syncing is free (memory),
// and a whole round through the saver (change, worker, report on the main thread).
//
// Run build/bench/quiven-bench-collections [tracks] [collections] [entries] [runs].

#include "collections/QVCollection.h"
#include "collections/QVCollectionsSaver.h"

#include "cadra/LCiTunesPlaylist.h"
#include "cadra/tests/TestItems.h"

#include <platform/UserDefaults.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// This thread's processor time in milliseconds: on a machine busy with other work the wall
// time says more about the others than about this code.
double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int tracks = args.value(1, QStringLiteral("100000")).toInt();
    const int collections = args.value(2, QStringLiteral("50")).toInt();
    const int entries = args.value(3, QStringLiteral("40")).toInt();
    const int runs = std::max(1, args.value(4, QStringLiteral("9")).toInt());

    // Artists of ten albums of ten tracks, as the library load groups them.
    testitems::Factory items;
    ITLibMediaItemList list;
    list.reserve(tracks);
    for (int artist = 0; list.size() < tracks; ++artist)
        for (int album = 0; album < 10 && list.size() < tracks; ++album)
            list.append(
                items.album(QStringLiteral("Artist %1").arg(artist, 5, 10, QLatin1Char('0')),
                            QStringLiteral("Album %1-%2").arg(artist).arg(album),
                            std::min(10, tracks - int(list.size()))));
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    library->setTracks(list);
    library->sortTracksByArtist();
    library->sortTracksIntoArtistsAndAlbums();
    LCiTunesAlbumList albums;
    for (const auto &artist : library->artists())
        albums.append(artist->albums());
    const LCiTunesArtistList artists = library->artists();

    // The stored collections: albums and artists picked at random, half each.
    QRandomGenerator random(7);
    std::vector<std::shared_ptr<QVCollection>> made;
    QVariantList stored;
    for (int c = 0; c < collections; ++c) {
        auto collection = std::make_shared<QVCollection>();
        collection->setName(QStringLiteral("Collection %1").arg(c));
        for (int e = 0; e < entries; ++e) {
            if (e % 2)
                collection->addItem(artists.at(random.bounded(int(artists.size()))));
            else
                collection->addItem(albums.at(random.bounded(int(albums.size()))));
        }
        stored.append(collection->savedCollection());
        made.push_back(std::move(collection));
    }

    std::vector<double> index, lookup, resolve, snapshot, write, save, writeEmpty, writeMemory,
        round, resolveCpu, saveCpu, texts;
    qsizetype textBytes = 0;
    qsizetype resolved = 0;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("quiven.conf"));
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/quiven-bench-XXXXXX"));
    // The saver writes to the standard settings file: here the bench's own.
    platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(file));
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuMs();
        const QVCollectionIndex built(*library);
        const double indexMs = ms(timer);
        QElapsedTimer lookupTimer;
        lookupTimer.start();
        resolved = 0;
        for (const QVariant &saved : std::as_const(stored))
            resolved += QVCollection::collectionFromSaved(saved.toMap(), built)->itemCount();
        index.push_back(indexMs);
        lookup.push_back(ms(lookupTimer));
        resolve.push_back(ms(timer));
        resolveCpu.push_back(cpuMs() - cpu);

        timer.restart();
        cpu = cpuMs();
        QVariantList form;
        for (const auto &collection : made)
            form.append(collection->savedCollection());
        const double snapshotMs = ms(timer);
        QElapsedTimer writeTimer;
        writeTimer.start();
        if (!QVCollectionsSaver::writeCollections(file, form)) {
            std::fprintf(stderr, "the settings file could not be written\n");
            return 1;
        }
        const double writeMs = ms(writeTimer);
        // A save is the snapshot (main thread) and the write (a worker); nothing else.
        save.push_back(ms(timer));
        saveCpu.push_back(cpuMs() - cpu);
        snapshot.push_back(snapshotMs);
        write.push_back(writeMs);

        // The same write with nothing in it: what replacing the file costs by itself (the
        // lock file, the temporary file, syncing it to the disk and renaming it).
        QElapsedTimer emptyTimer;
        emptyTimer.start();
        QVCollectionsSaver::writeCollections(dir.filePath(QStringLiteral("empty.conf")), {});
        writeEmpty.push_back(ms(emptyTimer));
        // The collections' line of the file alone: the stored form's data stream and its
        // escaping, no file.
        QElapsedTimer textTimer;
        textTimer.start();
        const auto text = QVCollectionsSaver::storedText(form);
        texts.push_back(ms(textTimer));
        textBytes = text ? text->size() : 0;
        // The same write where syncing costs nothing (memory): turning the stored form into
        // the file's text and writing it.
        if (memoryDir.isValid()) {
            QElapsedTimer memoryTimer;
            memoryTimer.start();
            QVCollectionsSaver::writeCollections(memoryDir.filePath(QStringLiteral("quiven.conf")),
                                                 form);
            writeMemory.push_back(ms(memoryTimer));
        }

        // Through the saver as the program uses it: from the change to the report of the
        // write on the main thread, the hand-off to the worker and back included.
        QVCollectionsSaver saver([&made] {
            QVariantList stored;
            for (const auto &collection : made)
                stored.append(collection->savedCollection());
            return stored;
        });
        saver.setDelay(0);
        bool done = false;
        QObject::connect(&saver, &QVCollectionsSaver::saved, [&done](bool) { done = true; });
        QElapsedTimer roundTimer;
        roundTimer.start();
        saver.changed();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        round.push_back(ms(roundTimer));
    }

    std::printf("collections: %d x %d entries against %lld tracks, %lld artists, %lld albums; "
                "%lld entries resolved; median of %d runs\n",
                collections, entries, qlonglong(list.size()), qlonglong(artists.size()),
                qlonglong(albums.size()), qlonglong(resolved), runs);
    std::printf("index_ms: %.2f\n", median(index));
    std::printf("lookup_ms: %.2f\n", median(lookup));
    std::printf("resolve_ms: %.2f\n", median(resolve));
    std::printf("resolve_cpu_ms: %.2f\n", median(resolveCpu));
    std::printf("snapshot_ms: %.2f\n", median(snapshot));
    std::printf("text_ms: %.2f (%lld bytes)\n", median(texts), qlonglong(textBytes));
    std::printf("write_ms: %.2f\n", median(write));
    std::printf("write_empty_ms: %.2f\n", median(writeEmpty));
    if (!writeMemory.empty())
        std::printf("write_memory_ms: %.2f\n", median(writeMemory));
    std::printf("save_ms: %.2f\n", median(save));
    std::printf("save_cpu_ms: %.2f\n", median(saveCpu));
    std::printf("saver_round_ms: %.2f\n", median(round));
    platform::UserDefaults::setStandardUserDefaults(nullptr);
    return resolved == qsizetype(collections) * entries ? 0 : 1;
}
