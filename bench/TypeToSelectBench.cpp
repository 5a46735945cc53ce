// Type-to-select over a large library: the time each typed key takes to find its match.
// Prints the median and the slower keys, for the search alone and for the whole records
// controller path (buffer, capsule, search, selection), over 10,000 albums by default.
//
//   quiven-bench-type-to-select [albums] [queries]

#include "records/LCRecordsViewController.h"
#include "records/LCTypeToSelectFauxSearchInterfaceView.h"
#include "records/TypeToSelect.h"

#include "cadra/LCiTunesPlaylist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Thirty-two lowercase words that titles are built from.
const char *const kWords[]
    = { "long",     "road",    "blue",   "night",  "river",  "song",   "winter", "light",
        "house",    "morning", "garden", "silver", "stone",  "dream",  "fire",   "ocean",
        "quiet",    "hours",   "city",   "heart",  "wild",   "golden", "shadow", "spring",
        "northern", "echo",    "velvet", "paper",  "summer", "glass",  "moon",   "harbour" };

// One roll in ten adds a leading "The" and one in ten an "A"; then one to four words follow, each
// with its first letter raised. Example: roll 0 and n = 2 give something like "The Night Ocean".
QString randomTitle(QRandomGenerator &random)
{
    QStringList words;
    const int roll = int(random.bounded(10));
    if (roll == 0)
        words << QStringLiteral("The");
    else if (roll == 1)
        words << QStringLiteral("A");
    const int n = 1 + int(random.bounded(4));
    for (int i = 0; i < n; ++i) {
        QString w = QString::fromLatin1(kWords[random.bounded(int(std::size(kWords)))]);
        w[0] = w[0].toUpper();
        words << w;
    }
    return words.join(QLatin1Char(' '));
}

struct Figures {
    double median = 0;
    double p90 = 0;
    double max = 0;
};

// Works on a sorted copy. The median is the upper middle value, and p90 is taken at index size × 9
// / 10, so 300 values give index 270. An empty list gives all zeros.
Figures figures(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    Figures f;
    if (micros.empty())
        return f;
    f.median = micros[micros.size() / 2];
    f.p90 = micros[micros.size() * 9 / 10];
    f.max = micros.back();
    return f;
}

void print(const char *what, const Figures &f, std::size_t keys)
{
    std::printf("%-44s keys %6zu  median %8.1f us  p90 %8.1f us  max %8.1f us\n", what, keys,
                f.median, f.p90, f.max);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int albumCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int queryCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;

    // A fixed seed, so the titles, the queries and the shuffle are the same on every run.
    QRandomGenerator random(20261213);
    QStringList titles;
    for (int i = 0; i < albumCount; ++i)
        titles << randomTitle(random);

    // Queries: the start of an existing title (up to 12 characters), typed one key at a time.
    QStringList queries;
    for (int i = 0; i < queryCount; ++i) {
        const QString &t = titles.at(random.bounded(albumCount));
        // Each query is 3 to 12 characters, cut to the title's length, then lowercased. A
        // nine-character title with a roll of 12 gives the whole title.
        queries << t.left(std::min<qsizetype>(t.size(), 3 + random.bounded(10))).toLower();
    }

    // The search alone.
    std::vector<const void *> ids;
    // The identifiers are the titles' addresses in the list, which is not changed afterwards. The
    // reshuffle below reads each title back through its identifier.
    for (int i = 0; i < albumCount; ++i)
        ids.push_back(&titles.at(i));
    QElapsedTimer clock;
    clock.start();
    quiven::TypeToSelectKeyStore store;
    const quiven::TypeToSelectKeys keys(ids, titles, store);
    const double prepareMs = double(clock.nsecsElapsed()) / 1e6;
    // Another display order of the same items: the prepared keys are only looked up.
    std::vector<const void *> reshuffled = ids;
    std::shuffle(reshuffled.begin(), reshuffled.end(), random);
    QStringList reshuffledTitles;
    for (const void *id : reshuffled)
        reshuffledTitles << *static_cast<const QString *>(id);
    clock.restart();
    const quiven::TypeToSelectKeys reordered(reshuffled, reshuffledTitles, store);
    const double reorderMs = double(clock.nsecsElapsed()) / 1e6;

    std::vector<double> firstKeys;
    std::vector<double> laterKeys;
    for (const QString &q : queries) {
        // Each query gets a fresh search, fed one key at a time, so its first key searches the
        // whole order while later keys narrow it. Their timings are kept apart.
        quiven::TypeToSelectSearch search;
        for (qsizetype i = 0; i < q.size(); ++i) {
            clock.restart();
            search.appendCharacters(q.mid(i, 1));
            const qsizetype match = search.search(keys);
            const double us = double(clock.nsecsElapsed()) / 1e3;
            (i == 0 ? firstKeys : laterKeys).push_back(us);
            // Every query is the start of an existing title, so a miss ends the bench with 1.
            if (match < 0) {
                std::fprintf(stderr, "no match for a title's own start: %s\n", qPrintable(q));
                return 1;
            }
        }
    }
    std::printf("type-to-select over %d albums, %d queries\n", albumCount, queryCount);
    std::printf("%-44s %8.2f ms (once per library, when it loads)\n", "preparing the keys",
                prepareMs);
    std::printf("%-44s %8.2f ms (first key after a reshuffle)\n", "keys for another display order",
                reorderMs);
    // If the reordered keys don't match the original keys in number, the bench exits with 1 before
    // printing any search figures.
    if (reordered.size() != keys.size())
        return 1;
    print("search, first key (whole order)", figures(firstKeys), firstKeys.size());
    print("search, keys typed on (narrowing)", figures(laterKeys), laterKeys.size());
    std::vector<double> all = firstKeys;
    all.insert(all.end(), laterKeys.begin(), laterKeys.end());
    print("search, every key", figures(all), all.size());

    // The records controller's whole path for a key: buffer, capsule, search, and the grid
    // centring and selecting the match.
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    LCiTunesAlbumList albums;
    for (const QString &t : titles) {
        auto album = std::make_shared<LCiTunesAlbum>();
        album->setTitle(t);
        albums.append(album);
    }
    library->setAlbums(albums);
    LCRecordsViewController rvc;
    rvc.load(QRect(0, 0, 1200, 800));
    LCTypeToSelectFauxSearchInterfaceView capsule;
    rvc.setTypeToSelect(&capsule);
    rvc.setupFromMusicLibrary(library);
    // No one types within the pass of the event loop that showed the library.
    QCoreApplication::processEvents();

    clock.restart();
    // Measures the first key after the library load, in milliseconds. The timeout then ends the
    // typing, so the next key begins a new search.
    rvc.moreCharactersForTypeToSelect(QStringLiteral("a"));
    const double firstEverMs = double(clock.nsecsElapsed()) / 1e6;
    rvc.typeToSelectTimeout();
    // The reshuffle and a turn of the event loop come first, so this key measures the first search
    // over the new order.
    rvc.shuffle();
    QCoreApplication::processEvents();
    clock.restart();
    rvc.moreCharactersForTypeToSelect(QStringLiteral("a"));
    const double afterShuffleMs = double(clock.nsecsElapsed()) / 1e6;
    rvc.typeToSelectTimeout();

    std::vector<double> controllerKeys;
    for (const QString &q : queries) {
        for (qsizetype i = 0; i < q.size(); ++i) {
            clock.restart();
            rvc.moreCharactersForTypeToSelect(q.mid(i, 1));
            controllerKeys.push_back(double(clock.nsecsElapsed()) / 1e3);
        }
        // Each query must leave a grid with a selected match, or the bench exits with 1. The
        // timeout then clears the typing before the next query.
        if (!rvc.recordsImageBrowserView() || rvc.recordsImageBrowserView()->selectionIndex() < 0)
            return 1;
        rvc.typeToSelectTimeout();
    }
    std::printf("%-44s %8.2f ms\n", "controller, first key after the library load", firstEverMs);
    std::printf("%-44s %8.2f ms\n", "controller, first key after a reshuffle", afterShuffleMs);
    print("controller, every key", figures(controllerKeys), controllerKeys.size());
    return 0;
}
