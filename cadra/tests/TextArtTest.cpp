// Text-art covers and the shared no-image attributes.

#include "cadra/TextArt.h"
#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

TEST(TextArt, InsetIsTheRoundedCubeOfPoint38TimesTheWidth)
{
    struct Case {
        double width;
        double inset;
    };
    // w × 0.054872: 100 → 5.4872, 128 → 7.0236, 200 → 10.9744, 256 → 14.047, 512 → 28.09,
    // 164 → 8.999 (just below the half: 9), 173 → 9.4929, 174 → 9.5477 (above it: 10).
    const Case cases[] = { { 0, 0 },    { 100, 5 }, { 128, 7 }, { 200, 11 }, { 256, 14 },
                           { 512, 28 }, { 164, 9 }, { 173, 9 }, { 174, 10 }, { 27.34, 2 } };
    for (const Case &c : cases)
        EXPECT_EQ(cadra::textArtInset(c.width), c.inset) << c.width;
}

TEST(TextArt, SharedAttributesAndTheRecordsViewCopy)
{
    const auto plain = LCAlbumNoImageTextAttributes().values();
    const QColor grey = QColor::fromRgbF(0.09f, 0.09f, 0.09f, 1.0f);
    EXPECT_EQ(plain.foregroundColor, grey);
    EXPECT_FALSE(plain.font.has_value());

    const auto records = LCAlbumNoImageTextAttributesForRecordsView().values();
    EXPECT_EQ(records.foregroundColor, grey);
    ASSERT_TRUE(records.font.has_value());
    // "HelveticaNeue-UltraLight" 24 through the font map: Inter at its extra-light weight.
    EXPECT_EQ(records.font->family(), QStringLiteral("Inter"));
    EXPECT_EQ(records.font->weight(), QFont::ExtraLight);
    EXPECT_EQ(records.font->pixelSize(), 24);
    EXPECT_EQ(QFontInfo(*records.font).family(), QStringLiteral("Inter"));

    // The records-view set is a copy: a paragraph style stored in the shared set later (as
    // the album art view does) does not reach it.
    const auto before = LCAlbumNoImageTextAttributesForRecordsView().paragraphLineBreakMode();
    LCAlbumNoImageTextAttributes().setParagraphLineBreakMode(LCLineBreakMode::WordWrapping);
    EXPECT_EQ(LCAlbumNoImageTextAttributes().paragraphLineBreakMode(),
              LCLineBreakMode::WordWrapping);
    EXPECT_EQ(LCAlbumNoImageTextAttributesForRecordsView().paragraphLineBreakMode(), before);
}

// Whether any pixel of `image` outside `inner` differs from black, and whether any inside does.
std::pair<bool, bool> inkOutsideAndInside(const QImage &image, const QRect &inner)
{
    bool outside = false, inside = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == 0)
                continue;
            (inner.contains(x, y) ? inside : outside) = true;
        }
    }
    return { outside, inside };
}

TEST(TextArt, TitleIsDrawnInsideTheInsetOnBlack)
{
    LCTextAttributes::Values attributes = LCAlbumNoImageTextAttributesForRecordsView().values();
    // Bright ink, so every touched pixel shows; the layout is the records view's.
    attributes.foregroundColor = Qt::white;
    const QString title = QStringLiteral("A Very Long Album Title That Must Wrap Onto Lines");

    const QImage wrapped = cadra::drawTextArt(title, QSizeF(200, 200), attributes);
    ASSERT_EQ(wrapped.size(), QSize(200, 200));
    EXPECT_EQ(wrapped.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(wrapped.pixel(199, 199) & 0xFFFFFF, 0u);
    const QRect inner(11, 11, 178, 178); // inset R(200 × 0.38³) = 11 on each side
    const auto [outside, inside] = inkOutsideAndInside(wrapped, inner);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
    // Wrapped: ink on more than one line, well below the first line's height.
    const auto [outsideTop, insideTop] = inkOutsideAndInside(wrapped, QRect(11, 60, 178, 129));
    EXPECT_TRUE(insideTop);
    (void)outsideTop;

    attributes.paragraphLineBreakMode = LCLineBreakMode::Clipping;
    const QImage oneLine = cadra::drawTextArt(title, QSizeF(200, 200), attributes);
    const auto [below, belowInside] = inkOutsideAndInside(oneLine, QRect(11, 60, 178, 129));
    EXPECT_FALSE(belowInside) << "a clipped title stays on one line";
    (void)below;

    EXPECT_TRUE(cadra::drawTextArt(title, QSizeF(0, 0), attributes).isNull());
}

TEST(TextArt, AlbumMakesItsCoverOnceAtTheLibrarysRecordSize)
{
    auto library = std::make_shared<LCiTunesPlaylist>(nullptr, cadra::mpd::ConnectionSettings {});
    library->setRecordImageSize(QSizeF(120, 120));
    auto artist = std::make_shared<LCiTunesArtist>();
    artist->setLibrary(library);
    auto album = std::make_shared<LCiTunesAlbum>();
    album->setArtist(artist);
    album->setTitle(QStringLiteral("Quiet Harbour"));

    EXPECT_FALSE(album->hasTextArtAsAlbumImage());
    album->createTextArtImage();
    ASSERT_TRUE(album->hasTextArtAsAlbumImage());
    EXPECT_EQ(album->textArtImage().size(), QSize(120, 120));
    // The very dark grey title on black: something is drawn, nothing brighter than it.
    const QImage image = album->textArtImage();
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    EXPECT_GT(brightest, 0);
    EXPECT_LE(brightest, 24); // 0.09 × 255 = 23

    // Made once: another call keeps the same image.
    const qint64 key = album->textArtImage().cacheKey();
    library->setRecordImageSize(QSizeF(60, 60));
    album->createTextArtImage();
    EXPECT_EQ(album->textArtImage().cacheKey(), key);

    // No size, no cover (and no crash).
    auto unsized = std::make_shared<LCiTunesAlbum>();
    unsized->createTextArtImage(QSizeF());
    EXPECT_FALSE(unsized->hasTextArtAsAlbumImage());
}

} // namespace
