// The artist cells of the running program against a real MPD: an artist none of whose albums
// has a cover shows its text cover, one whose leading album has none shows another album's
// cover, and the others their own.

#include "AppTestSupport.h"

#include "art/TextCover.h"
#include "artists/LCColumnTableView.h"
#include "artists/LCTableItemView.h"
#include "preferences/LCPreferencesController.h"
#include "records/LCRecordsViewController.h"

#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"
#include "testsupport/MpdFixture.h"
#include "tools/FixtureLibrary.h"

#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using testsupport::MpdFixture;

constexpr quint32 kLateColour = 0xC83C3C; // the second album of "Late Cover"
constexpr quint32 kOwnColour = 0x3C64C8; // "Own Cover"'s one album

fixtures::FixtureAlbum album(const QString &artist, const QString &title, int tracks,
                             fixtures::Cover cover = fixtures::Cover::None, quint32 colour = 0)
{
    fixtures::FixtureAlbum a;
    a.folder = artist + u'/' + title;
    a.cover = cover;
    a.coverColour = colour;
    for (int n = 1; n <= tracks; ++n) {
        fixtures::FixtureTrack t;
        t.fileName = QStringLiteral("%1.flac").arg(n);
        t.title = (title + QStringLiteral(" %1").arg(n)).toUtf8();
        t.artist = artist.toUtf8();
        t.album = title.toUtf8();
        t.track = QByteArray::number(n);
        t.seconds = 0.3;
        a.tracks.append(t);
    }
    return a;
}

// Six items an artist, so that each is listed. An artist's leading album is the one with the
// most tracks (nothing has been played).
QList<fixtures::FixtureAlbum> plan()
{
    using fixtures::Cover;
    return {
        // Three albums, none with a cover.
        album(QStringLiteral("No Covers"), QStringLiteral("First"), 2),
        album(QStringLiteral("No Covers"), QStringLiteral("Second"), 2),
        album(QStringLiteral("No Covers"), QStringLiteral("Third"), 2),
        // The leading album without a cover, the other with one.
        album(QStringLiteral("Late Cover"), QStringLiteral("Bare"), 4),
        album(QStringLiteral("Late Cover"), QStringLiteral("Dressed"), 2, Cover::EmbeddedPng,
              kLateColour),
        album(QStringLiteral("Own Cover"), QStringLiteral("Only"), 6, Cover::EmbeddedPng,
              kOwnColour),
    };
}

// The colour a cover pixel shows at 0.9 over the window colour.
QColor overWindow(const QColor &colour, const QColor &window)
{
    return QColor::fromRgbF(0.9f * colour.redF() + 0.1f * window.redF(),
                            0.9f * colour.greenF() + 0.1f * window.greenF(),
                            0.9f * colour.blueF() + 0.1f * window.blueF());
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
        && std::abs(a.blue() - b.blue()) <= 4;
}

} // namespace

TEST(ArtistCoversMpdTest, EveryArtistShowsACoverOrItsTextCover)
{
    QTemporaryDir music;
    ASSERT_TRUE(music.isValid());
    QString error;
    ASSERT_TRUE(fixtures::writeFixtureLibrary(music.path(), plan(), &error)) << qPrintable(error);
    MpdFixture::Options options;
    options.musicDirectory = music.path();
    MpdFixture mpd(options);
    ASSERT_TRUE(mpd.start(&error)) << error.toStdString();
    const auto printLog = qScopeGuard([&] {
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "MPD's log:\n%s\n", qUtf8Printable(mpd.log()));
    });

    ScopedSettings settings;
    settings.defaults().setInteger(LCRecordsViewController::Artists, VIEWCHANGER_DEFAULT);
    LCAppDelegate::Options size;
    size.windowSize = QSize(1000, 600);
    TestDelegate app(size);
    const auto library = launchOnMpd(app, mpd.settings());
    ASSERT_TRUE(library);
    ASSERT_EQ(library->artists().size(), 3);
    LCColumnTableView *columns = app->recordsViewController()->artistsTableView();

    const auto cellOf = [&](const QString &name) -> LCTableItemView * {
        for (const auto &artist : library->artists()) {
            LCIndividualColumnTableView *table = nullptr;
            int row = -1;
            if (artist->name() == name && columns->getArtistPlacement(artist, &table, &row))
                return table->viewAtRow(row, false);
        }
        return nullptr;
    };
    // The artist's cell as the window draws it.
    const auto shot = [&](const QString &name) {
        LCTableItemView *cell = cellOf(name);
        if (!cell)
            return QImage();
        QImage out(cell->size(), QImage::Format_RGB32);
        cell->render(&out);
        return out;
    };
    const QImage first = shot(QStringLiteral("Own Cover"));
    ASSERT_FALSE(first.isNull()) << "the artist is not on screen";
    const int side = int(columns->rowHeight());
    // Below the label band, inside the square; and beside the square.
    const QPoint inSquare(side - 4, side - 4);
    const QColor window = first.pixelColor(side + 20, side - 4);

    struct Case {
        QString artist;
        QColor expected;
    };
    const Case cases[] = {
        { QStringLiteral("Own Cover"), overWindow(QColor::fromRgb(kOwnColour), window) },
        // Found past the leading album, which has none.
        { QStringLiteral("Late Cover"), overWindow(QColor::fromRgb(kLateColour), window) },
        { QStringLiteral("No Covers"), overWindow(quiven::textCoverBackground(), window) },
    };
    for (const Case &c : cases) {
        QColor seen;
        const bool shown = waitUntil(
            [&] {
                const QImage image = shot(c.artist);
                seen = image.isNull() ? QColor() : image.pixelColor(inSquare);
                return near(seen, c.expected);
            },
            20000);
        EXPECT_TRUE(shown) << qPrintable(c.artist) << ": " << qPrintable(seen.name()) << " where "
                           << qPrintable(c.expected.name()) << " was expected";
    }
    // The text cover carries the artist's name: pixels of the name's colour below the band.
    const QImage noCovers = shot(QStringLiteral("No Covers"));
    const QColor cover = noCovers.pixelColor(inSquare);
    int written = 0;
    for (int y = int(std::ceil(cellOf(QStringLiteral("No Covers"))->nameRect().bottom())) + 2;
         y < side; ++y)
        for (int x = 0; x < side; ++x)
            written += near(noCovers.pixelColor(x, y), cover) ? 0 : 1;
    EXPECT_GT(written, 20) << "the text cover has no name on it";
}
