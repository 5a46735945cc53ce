/*
 * Builds a made-up music collection for fixtures. A fixed table of artists, albums and track
 * titles is turned by planDemoLibrary into FixtureAlbum records with folder names, track file
 * names and tags. Each album with a style gets a cover drawn by demoCover and stored as JPEG
 * bytes. demoCover paints one of six designs with QPainter from a single base colour, using shade
 * for lighter and darker tones. Each design ends with setType, which lays out the title and
 * artist.
 */
#include "tools/DemoLibrary.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace fixtures {

namespace {

// One album of the table. colour is a 0xRRGGBB value that is both the cover's base colour and the
// album's coverColour.
struct DemoAlbumPlan {
    const char *title;
    int year;
    int style; // cover design; -1: no cover
    quint32 colour;
    // Track titles in play order; they are numbered from 1 when planned.
    QList<const char *> tracks;
};

// The table order of artists and their albums sets albumIndex, which in turn chooses the cover
// kind and the track lengths.
struct DemoArtistPlan {
    const char *name;
    QList<DemoAlbumPlan> albums;
};

// Invented artists, so that nobody's real shelf is copied; enough tracks each (six and
// more) for every artist to be shown among the artists.
const QList<DemoArtistPlan> &demoArtists()
{
    // A function-local static, so the table is built once on first use and returned by reference
    // afterwards.
    static const QList<DemoArtistPlan> artists {
        { "Marlowe Fields",
          { { "Paper Lanterns",
              1998,
              0,
              0xD98E3B,
              { "Paper Lanterns", "Kite Season", "Slow Parade", "The Long Way Round",
                "Sparrow Street", "Evening Bells", "Lanterns (Reprise)" } },
            { "Northbound",
              2003,
              2,
              0x3B7DD9,
              { "Northbound", "Snowline", "Cold Harbour", "Ferry to Nowhere", "Pine & Iron",
                "Aurora Motel" } } } },
        { "The Velvet Orchard",
          { { "Summer Static",
              1971,
              1,
              0xC8425A,
              { "Summer Static", "Honey in the Wires", "Marigold", "Radio Garden", "Sunday Driver",
                "Peach Light", "Wax & Feathers", "Goodnight, Orchard" } } } },
        { "Ines Cardoso",
          { { "Saudade em Azul",
              2012,
              4,
              0x2E6F8E,
              { "Saudade em Azul", "Maré Baixa", "Lisboa às Três", "Café Sem Nome", "Vento Norte",
                "Canção do Cais" } },
            { "Casa de Vidro",
              2016,
              -1,
              0x9DA7B0,
              { "Casa de Vidro", "Janela Aberta", "Sal", "Fim de Tarde" } } } },
        { "Kestrel & the Tides",
          { { "Low Water",
              2016,
              3,
              0x1F8A70,
              { "Low Water", "Shingle", "Tidewrack", "Gull Song", "Breakwater",
                "Lighthouse Keeper" } },
            { "Harbour Songs",
              2019,
              5,
              0xE0B040,
              { "Harbour Songs", "Rope & Anchor", "The Mooring", "Salt on the Glass",
                "Homeward" } } } },
        { "Nightjar Collective",
          { { "Sodium Glow",
              2008,
              0,
              0x8A3BD9,
              { "Sodium Glow", "Night Bus", "Concrete Bloom", "Overpass", "After Hours", "Glowworm",
                "4 AM Static" } } } },
        { "Ada Lindqvist Trio",
          { { "Winter Standards",
              1995,
              5,
              0x4A5A7A,
              { "Winter Standards", "Frost on Brass", "Ballad for Ingrid", "Skating Blues",
                "Blue Hours", "Candle Waltz" } },
            { "Blue Hours",
              1999,
              -1,
              0x596E8C,
              { "Midnight Reel", "The Quiet Room", "Snowfall Samba", "Late Train Home" } } } },
        { "Cobalt Radio",
          { { "Signal / Noise",
              1984,
              1,
              0x1D3FBF,
              { "Signal", "Noise", "Transmitter", "Dial Tone", "Static Heart", "Channel Eleven" } },
            { "Transmitter",
              1986,
              3,
              0xE04A2E,
              { "Broadcast", "Frequency", "Dead Air", "Night Shift Radio" } } } },
        { "Orla Byrne",
          { { "The Quiet Year",
              2021,
              2,
              0x6FA86B,
              { "The Quiet Year", "Kitchen Light", "Letters Unsent", "Green Coat", "Small Hours",
                "Turf & Rain", "Holding Pattern" } } } },
        { "Saltwater Choir",
          { { "Tidal Hymns",
              2010,
              4,
              0x3A8FB7,
              { "Tidal Hymns", "Vespers", "Undertow", "Psalm for a Drowned Bell", "Moonpull",
                "Benediction" } } } },
        { "Jun Takeda",
          { { "Neon Rain",
              1989,
              0,
              0xE0407A,
              { "Neon Rain", "Umbrella Street", "Midnight Arcade", "Glass Elevator",
                "Last Express" } },
            { "Afterglow Avenue",
              1991,
              1,
              0xF08A24,
              { "Afterglow Avenue", "Vending Machine Moon", "Rooftop", "Long Distance" } } } },
        { "The Amber Pilots",
          { { "Flight Paths",
              2005,
              3,
              0xC27C2E,
              { "Flight Paths", "Crosswind", "Altimeter", "Landing Lights", "Holding at 9000",
                "Contrails" } } } },
        { "Sol Mariposa",
          { { "Fuego Lento",
              2017,
              2,
              0xD9482B,
              { "Fuego Lento", "Azúcar Negra", "Mariposa", "Calle Ocho", "Noche de Cobre",
                "Despedida" } },
            { "Agua Clara", 2020, -1, 0x7FB8C9, { "Agua Clara", "Río Abajo", "Luna Chica" } } } },
    };
    return artists;
}

// Writes into a QBuffer over bytes, so the JPEG is made in memory without touching any file.
// Quality 88 is on Qt's 0 to 100 scale.
QByteArray encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(88);
    writer.write(image);
    return bytes;
}

// Values of 100 and above lighten. Values below 100 darken by the inverse factor: 40 becomes
// darker(250) and 34 becomes darker(294). qMax keeps 0 or negative values from dividing by zero;
// they become darker(10000).
QColor shade(quint32 rgb, int lighter)
{
    const QColor c = QColor::fromRgb(rgb);
    return lighter >= 100 ? c.lighter(lighter) : c.darker(100 * 100 / qMax(1, lighter));
}

// The title (and artist) set in Inter: large and bold at the bottom left, or centred.
void setType(QPainter &painter, const QString &title, const QString &artist, int size,
             const QColor &ink, bool centred)
{
    QFont titleFont(QStringLiteral("Inter"));
    titleFont.setWeight(QFont::Bold);
    // The sizes scale with the cover: a 600 px cover gets a 54 px title and a 27 px artist line.
    // The floors of 8 and 6 keep tiny covers legible.
    titleFont.setPixelSize(qMax(8, size / 11));
    QFont artistFont(QStringLiteral("Inter"));
    artistFont.setWeight(QFont::Light);
    artistFont.setPixelSize(qMax(6, size / 22));
    artistFont.setCapitalization(QFont::AllUppercase);
    artistFont.setLetterSpacing(QFont::PercentageSpacing, 115);

    // The margin is 7% of the cover: on 600 px it is 42, leaving a 516 px text box.
    const qreal margin = size * 0.07;
    const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
    painter.setPen(ink);
    const int align = Qt::TextWordWrap | (centred ? Qt::AlignHCenter : Qt::AlignLeft);
    painter.setFont(titleFont);
    // Both blocks are measured with their own fonts and the same wrapping, so the combined height
    // is known before anything is drawn.
    const QRectF titleRect = painter.boundingRect(box, align, title);
    painter.setFont(artistFont);
    const QRectF artistRect = painter.boundingRect(box, align, artist);
    const qreal gap = size * 0.015;
    const qreal height = titleRect.height() + gap + artistRect.height();
    // Bottom-left type ends at the box's bottom edge; centred type is placed in the middle of the
    // whole cover.
    const qreal top = centred ? (size - height) / 2 : box.bottom() - height;
    // The font is set again because the painter still holds the artist font from measuring.
    painter.setFont(titleFont);
    painter.drawText(QRectF(box.left(), top, box.width(), titleRect.height()), align, title);
    painter.setFont(artistFont);
    painter.drawText(
        QRectF(box.left(), top + titleRect.height() + gap, box.width(), artistRect.height()), align,
        artist);
}

} // namespace

QImage demoCover(int style, quint32 rgb, const QString &title, const QString &artist, int size)
{
    // Format_RGB32 has no alpha, so every style paints the whole background before drawing
    // anything on top.
    QImage image(size, size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = QColor::fromRgb(rgb);
    const qreal s = size;
    QColor ink = Qt::white;

    // Styles 5, 11 and so on reach the default monogram. A negative style would also land there,
    // because % keeps the sign in C++.
    switch (style % 6) {
    case 0: { // grooves: a record's rings over a dark gradient
        QLinearGradient g(0, 0, 0, s);
        g.setColorAt(0, shade(rgb, 40));
        g.setColorAt(1, QColor(12, 12, 16));
        painter.fillRect(image.rect(), g);
        const QPointF centre(s * 0.62, s * 0.38);
        // Rings run from the outermost (i = 14, radius 0.448 of the size) inward. Their alpha
        // cycles through 0.10, 0.16 and 0.22 with i % 3.
        for (int i = 14; i >= 1; --i) {
            QColor ring = base;
            ring.setAlphaF(0.10 + 0.06 * (i % 3));
            painter.setPen(QPen(ring, s * 0.008));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, s * 0.032 * i, s * 0.032 * i);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(base);
        // The solid label disc, radius 0.09, covers the two innermost rings at radii 0.032 and
        // 0.064.
        painter.drawEllipse(centre, s * 0.09, s * 0.09);
        setType(painter, title, artist, size, ink, false);
        break;
    }
    case 1: { // diagonal bands
        painter.fillRect(image.rect(), shade(rgb, 130));
        // save/restore limits the translate and rotate to the bands, so the strip and the type are
        // drawn upright.
        painter.save();
        painter.translate(s / 2, s / 2);
        painter.rotate(-30);
        const QColor bands[] = { base, shade(rgb, 60), QColor(245, 238, 225), shade(rgb, 35) };
        // Twelve bands, i = -6 to 5, spaced 0.14 of the size and 0.07 thick. Their 2s width lets
        // the rotated bands reach every corner. (i + 6) % 4 picks from the four colours.
        for (int i = -6; i < 6; ++i)
            painter.fillRect(QRectF(-s, i * s * 0.14, 2 * s, s * 0.07), bands[(i + 6) % 4]);
        painter.restore();
        // A dark, nearly opaque strip over the lower third (0.66 to 1.0) keeps the white type
        // readable on the bands.
        painter.fillRect(QRectF(0, s * 0.66, s, s * 0.34), QColor(18, 18, 22, 220));
        setType(painter, title, artist, size, ink, false);
        break;
    }
    case 2: { // a sun over a horizon
        QLinearGradient sky(0, 0, 0, s * 0.62);
        sky.setColorAt(0, shade(rgb, 45));
        sky.setColorAt(1, shade(rgb, 150));
        painter.fillRect(QRectF(0, 0, s, s * 0.62), sky);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 236, 190));
        // The sun sits just above the horizon at 0.62. The stripes drawn next start there, so they
        // hide its lower part.
        painter.drawEllipse(QPointF(s * 0.5, s * 0.6), s * 0.2, s * 0.2);
        for (int i = 0; i < 7; ++i) {
            // Seven stripes of 0.055 reach 0.62 + 0.385 = 1.005 of the size, covering the bottom.
            // Their shades darken from 70 down to 34.
            const qreal y = s * (0.62 + 0.055 * i);
            painter.fillRect(QRectF(0, y, s, s * 0.055), shade(rgb, 70 - i * 6));
        }
        setType(painter, title, artist, size, ink, false);
        break;
    }
    case 3: { // blocks and circles on paper
        painter.fillRect(image.rect(), QColor(240, 234, 220));
        painter.setPen(Qt::NoPen);
        painter.setBrush(base);
        painter.drawRect(QRectF(s * 0.08, s * 0.08, s * 0.42, s * 0.42));
        painter.setBrush(QColor(25, 25, 30));
        painter.drawEllipse(QRectF(s * 0.42, s * 0.2, s * 0.36, s * 0.36));
        painter.setBrush(shade(rgb, 55));
        painter.drawRect(QRectF(s * 0.6, s * 0.08, s * 0.3, s * 0.08));
        QPainterPath tri;
        tri.moveTo(s * 0.08, s * 0.62);
        tri.lineTo(s * 0.34, s * 0.62);
        tri.lineTo(s * 0.08, s * 0.5);
        painter.drawPath(tri);
        // The paper background is light, so this is the only style that uses dark ink.
        ink = QColor(25, 25, 30);
        setType(painter, title, artist, size, ink, false);
        break;
    }
    case 4: { // waves
        QLinearGradient g(0, 0, s, s);
        g.setColorAt(0, shade(rgb, 140));
        g.setColorAt(1, shade(rgb, 40));
        painter.fillRect(image.rect(), g);
        for (int line = 0; line < 9; ++line) {
            QPainterPath wave;
            const qreal y0 = s * (0.12 + 0.06 * line);
            wave.moveTo(0, y0);
            // There are 61 points per line. x / 60 * 2π * 2 gives two full waves across the width,
            // with amplitude 0.025 of the size and a phase shift of 0.6 per line.
            for (int x = 0; x <= 60; ++x) {
                const qreal px = s * x / 60.0;
                wave.lineTo(px, y0 + s * 0.025 * std::sin(x / 60.0 * 2 * M_PI * 2 + line * 0.6));
            }
            QColor c = QColor(255, 255, 255);
            c.setAlphaF(0.25 + 0.07 * (line % 3));
            painter.setPen(QPen(c, s * 0.006));
            painter.drawPath(wave);
        }
        setType(painter, title, artist, size, ink, true);
        break;
    }
    default: { // a monogram: the title's first letter, very large
        QRadialGradient g(QPointF(s * 0.3, s * 0.3), s * 0.9);
        g.setColorAt(0, shade(rgb, 120));
        g.setColorAt(1, shade(rgb, 35));
        painter.fillRect(image.rect(), g);
        QFont big(QStringLiteral("Inter"));
        big.setWeight(QFont::ExtraLight);
        // The letter is 0.8 of the cover tall and drawn in a rect raised by 0.12, so it sits above
        // the type. An empty title draws nothing.
        big.setPixelSize(int(s * 0.8));
        painter.setFont(big);
        QColor letter = Qt::white;
        letter.setAlphaF(0.22);
        painter.setPen(letter);
        painter.drawText(QRectF(0, -s * 0.12, s, s), Qt::AlignCenter, title.left(1));
        setType(painter, title, artist, size, ink, false);
        break;
    }
    }
    // end() releases the image from the painter before it is returned.
    painter.end();
    return image;
}

QList<FixtureAlbum> planDemoLibrary(int coverSize)
{
    QList<FixtureAlbum> albums;
    int albumIndex = 0;
    for (const DemoArtistPlan &artist : demoArtists()) {
        for (const DemoAlbumPlan &plan : artist.albums) {
            FixtureAlbum album;
            // Folder names are "Artist/Year Title". Slashes in the title become hyphens, so
            // "Signal / Noise" becomes "Cobalt Radio/1984 Signal - Noise". Artist names are used
            // as they are.
            album.folder = QString::fromUtf8(artist.name) + u'/' + QString::number(plan.year) + u' '
                + QString::fromUtf8(plan.title).replace(u'/', u'-');
            album.coverColour = plan.colour;
            // A negative style leaves picture empty and marks the album as having no cover.
            if (plan.style < 0) {
                album.cover = Cover::None;
            } else {
                // Embedded and folder covers alternate, as in real collections.
                album.cover = albumIndex % 3 == 1 ? Cover::FolderJpeg : Cover::EmbeddedJpeg;
                album.picture
                    = encodeJpeg(demoCover(plan.style, plan.colour, QString::fromUtf8(plan.title),
                                           QString::fromUtf8(artist.name), coverSize));
            }
            int number = 1;
            for (const char *title : plan.tracks) {
                FixtureTrack track;
                // The number is padded to two digits, giving names like "01 Paper Lanterns.flac".
                // Slashes in titles become hyphens here as well.
                track.fileName = QStringLiteral("%1 %2.flac")
                                     .arg(number, 2, 10, QChar(u'0'))
                                     .arg(QString::fromUtf8(title).replace(u'/', u'-'));
                // The tags keep the table's UTF-8 bytes as they are, unlike the file names.
                track.title = QByteArray(title);
                track.artist = QByteArray(artist.name);
                track.album = QByteArray(plan.title);
                track.track = QByteArray::number(number);
                track.date = QByteArray::number(plan.year);
                // 16 to 40 seconds: long enough to hear a tune and see time pass, short
                // enough that the whole collection is written in seconds.
                track.seconds = 16 + (albumIndex * 7 + number * 5) % 25;
                track.melody = true;
                album.tracks.append(track);
                ++number;
            }
            albums.append(album);
            ++albumIndex;
        }
    }
    return albums;
}

} // namespace fixtures
