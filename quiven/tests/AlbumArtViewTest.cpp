/*
 * Tests the album art view and its parts. The view switches between an artwork image layer and a
 * blank text cover, and the tests check the cover's layout, colours and font-size rule. They also
 * check the small label and the large drawn year badge, the badge's drawing geometry, click
 * delivery to the action and the shared no-image text attributes. Most tests set a theme, show the
 * view inside a 758-pixel-high window and check pixels of a grabbed image converted to RGB32.
 */
#include "art/LCAlbumArtView.h"
#include "art/LCAlbumYearText.h"
#include "art/LCBlankAlbumLayer.h"

#include "ScopedTheme.h"

#include <cadra/LCiTunesAlbum.h>
#include <cadra/LCiTunesArtist.h>
#include <cadra/TextArt.h>
#include <hollin/HVFonts.h>
#include <hollin/HVTextMeasure.h>
#include <hollin/PFLabel.h>
#include <platform/Geometry.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Owns both objects for the length of a test, the artist as well as the album that refers to it.
struct Fixture {
    std::shared_ptr<LCiTunesArtist> artist;
    std::shared_ptr<LCiTunesAlbum> album;
};

// An album of "Nina Vale"; with a colour, its artwork is a square of that colour.
Fixture makeAlbum(const QString &title, std::int64_t year, QColor artwork = QColor())
{
    Fixture f;
    f.artist = std::make_shared<LCiTunesArtist>();
    f.artist->setName(QStringLiteral("Nina Vale"));
    f.album = std::make_shared<LCiTunesAlbum>();
    f.album->setTitle(title);
    f.album->setArtist(f.artist);
    f.album->setReleaseYear(year);
    if (artwork.isValid()) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(artwork);
        auto data = std::make_shared<PFDataImage>();
        data->setImage(image);
        f.album->setDataImage(data);
    }
    return f;
}

QImage grab(QWidget &widget)
{
    // Converted to RGB32 so that pixels compare as opaque colours, whatever format the grab
    // returns.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(LCAlbumArtView, SwitchesBetweenArtworkAndTextCoverAndBack)
{
    // true selects the dark theme: the contrast test below expects a dark cover colour for true.
    ScopedTheme theme(true);
    QWidget window;
    // The 758 height is the window height the blank cover's font size is computed from, matching
    // the fontSizeForHeight(…, 758) expectations.
    window.resize(900, 758);
    LCAlbumArtView view(&window);
    view.setGeometry(10, 10, 300, 300);
    LCImageView slot(&window);
    // The view shows this slot with artwork and hides it while the text cover is shown.
    view.setImageView(&slot);
    window.show();

    const Fixture red = makeAlbum(QStringLiteral("Red Sky"), 1969, QColor(220, 20, 20));
    const Fixture plain = makeAlbum(QStringLiteral("No Picture Here"), 1971);

    view.setAlbum(red.album);
    ASSERT_NE(view.imageLayer(), nullptr);
    EXPECT_EQ(view.blankAlbum(), nullptr);
    EXPECT_EQ(view.imageLayer()->frame(), QRectF(0, 0, 300, 300));
    EXPECT_FALSE(slot.isHidden());
    // The artwork fills the square: the centre and a corner away from the badge are red.
    QImage shot = grab(view);
    EXPECT_EQ(QColor(shot.pixel(150, 150)), QColor(220, 20, 20));
    // (3, 3) is the top-left corner, away from the year badge in the bottom-right corner.
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(220, 20, 20));

    view.setAlbum(plain.album);
    EXPECT_EQ(view.imageLayer(), nullptr);
    ASSERT_NE(view.blankAlbum(), nullptr);
    EXPECT_EQ(view.blankAlbum()->album(), plain.album);
    EXPECT_TRUE(view.blankAlbum()->showArtist());
    EXPECT_EQ(view.blankAlbum()->titleText()->string(), QStringLiteral("No Picture Here"));
    EXPECT_TRUE(slot.isHidden());
    shot = grab(view);
    const QColor cover = TBThemeFile::colorNamed(QStringLiteral("BLANKALBUM_COLOR"));
    // (150, 290) lies near the bottom, below the title that hangs from the top, so it shows bare
    // cover colour; rgb() drops alpha to match the grab.
    EXPECT_EQ(QColor(shot.pixel(150, 290)), QColor(cover.rgb()));
    EXPECT_NE(QColor(shot.pixel(150, 150)), QColor(220, 20, 20));

    view.setAlbum(red.album);
    ASSERT_NE(view.imageLayer(), nullptr);
    EXPECT_EQ(view.blankAlbum(), nullptr);
    EXPECT_EQ(QColor(grab(view).pixel(150, 150)), QColor(220, 20, 20));

    // An album with neither artwork nor title leaves the layers as they were.
    const Fixture nothing = makeAlbum(QString(), 0);
    // An empty title and no artwork give nothing to show, so the red album's image layer stays in
    // place.
    view.setAlbum(nothing.album);
    EXPECT_NE(view.imageLayer(), nullptr);
    EXPECT_EQ(view.blankAlbum(), nullptr);
}

TEST(LCAlbumArtView, TextCoverHangsTitleFromTopWithArtistUnlessInCollectionView)
{
    ScopedTheme theme(false);
    QWidget window;
    window.resize(900, 758);
    const Fixture plain = makeAlbum(QStringLiteral("Songs for a Long Winter Evening"), 1980);

    for (const bool inCollection : { false, true }) {
        SCOPED_TRACE(inCollection ? "artist album grid" : "opened record");
        // A fresh view for each pass, so the blank layer of the first pass cannot affect the
        // second.
        LCAlbumArtView view(&window);
        view.setGeometry(0, 0, 400, 400);
        view.setInCollectionView(inCollection);
        view.setAlbum(plain.album);
        const LCBlankAlbumLayer *cover = view.blankAlbum();
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->showArtist(), !inCollection);

        const HVSmoothTextLayer *title = cover->titleText();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->frame().top(), 0.0);
        EXPECT_EQ(title->frame().width(), 400.0);
        // The size comes from the cover side and the window height: 400 and 758 give 49.956.
        EXPECT_DOUBLE_EQ(title->fontSize(), LCBlankAlbumLayer::fontSizeForHeight(400, 758));
        // The long title wraps: more than one line high, and exactly the measured height.
        const double oneLine = fontHeight(*title->resolvedFont());
        // Half a line more than one line shows that the title really wrapped.
        EXPECT_GT(title->frame().height(), oneLine * 1.5);
        EXPECT_EQ(title->frame().height(),
                  hollin::heightOfTextForWidth(title->string(), title->resolvedFont(), 400));

        const HVSmoothTextLayer *artist = cover->artistText();
        ASSERT_NE(artist, nullptr);
        if (inCollection) {
            EXPECT_TRUE(artist->string().isEmpty());
        } else {
            EXPECT_EQ(artist->string(), QStringLiteral("Nina Vale"));
            EXPECT_EQ(artist->frame().top(), title->frame().bottom());
            EXPECT_GT(artist->frame().height(), 0.0);
            // The artist uses the title's colour at 40% opacity.
            EXPECT_NEAR(artist->foregroundColor().alphaF(), 0.4, 0.01);
            EXPECT_EQ(artist->foregroundColor().rgb(), title->foregroundColor().rgb());
        }

        // What is drawn: below the title and artist lines the cover is plain colour, and in
        // the artist's band there is text only when the artist is shown.
        const QImage shot = grab(view);
        const QColor background = cover->backgroundColor();
        int inkInArtistBand = 0;
        // The band starts 2 px below the title and stops 4 px short of a full line, so it samples
        // the artist line's area. x stops at 300 of the 400 px.
        const int bandTop = int(title->frame().bottom()) + 2;
        for (int y = bandTop; y < bandTop + int(oneLine) - 4; ++y)
            for (int x = 0; x < 300; ++x)
                inkInArtistBand += QColor(shot.pixel(x, y)) != QColor(background.rgb());
        if (inCollection)
            EXPECT_EQ(inkInArtistBand, 0);
        else
            EXPECT_GT(inkInArtistBand, 20);
    }
}

TEST(LCBlankAlbumLayer, TextContrastsWithTheThemesCoverColour)
{
    for (const bool dark : kBothThemes) {
        SCOPED_TRACE(themeLabel(dark));
        ScopedTheme theme(dark);
        ASSERT_TRUE(theme.loaded());
        const QColor cover = TBThemeFile::colorNamed(QStringLiteral("BLANKALBUM_COLOR"));
        ASSERT_TRUE(cover.isValid());
        // The test means something only if the two themes' cover colours are dark and light.
        EXPECT_EQ(cover.valueF() < 0.5, dark);

        const Fixture plain = makeAlbum(QStringLiteral("Quiet Hours"), 1999);
        LCBlankAlbumLayer layer;
        layer.setAlbum(plain.album);
        layer.update(QRectF(0, 0, 200, 200), 758);
        EXPECT_EQ(layer.backgroundColor(), cover);
        // White text on the dark cover, black on the light one.
        const QColor expected = dark ? QColor(Qt::white) : QColor(Qt::black);
        EXPECT_EQ(layer.titleText()->foregroundColor().rgb(), expected.rgb());
        EXPECT_EQ(layer.artistText()->foregroundColor().rgb(), expected.rgb());
        EXPECT_EQ(layer.titleText()->backgroundColor(), cover);
    }
}

TEST(LCBlankAlbumLayer, FontSizeFollowsTheCoversShareOfTheWindow)
{
    // 400 / (758 - 58) = 0.5714..., 0.5714 x 42 + 25.956 = 49.956.
    EXPECT_NEAR(LCBlankAlbumLayer::fontSizeForHeight(400, 758), 49.956, 1e-4);
    // 700 / (758 - 58) = 1, the full share: 1 × 42 + 25.956.
    EXPECT_NEAR(LCBlankAlbumLayer::fontSizeForHeight(700, 758), 42 + 25.956, 1e-4);
    EXPECT_NEAR(LCBlankAlbumLayer::fontSizeForHeight(0, 758), 25.956, 1e-6);
    // No content height to share: counted as filling it, never a division by zero.
    EXPECT_NEAR(LCBlankAlbumLayer::fontSizeForHeight(300, 58), 42 + 25.956, 1e-4);
    EXPECT_NEAR(LCBlankAlbumLayer::fontSizeForHeight(300, 0), 42 + 25.956, 1e-4);

    // Later updates set the type at the size the title is measured for, so the measured
    // frame holds it whichever way the cover or the window changed: never cut off.
    ScopedTheme theme(true);
    const Fixture plain = makeAlbum(QStringLiteral("Quiet Hours"), 1999);
    LCBlankAlbumLayer layer;
    layer.setAlbum(plain.album);
    layer.update(QRectF(0, 0, 400, 400), 758);
    EXPECT_NEAR(layer.titleText()->fontSize(), 49.956, 1e-4);
    // The cases are 200 / 700 (37.956), 400 / 1142 (about 40.67) and 400 / 400 (full share,
    // 67.956), covering a smaller cover, a taller window and a shorter one.
    for (const auto &[side, window] : { std::pair { 200.0, 758.0 }, std::pair { 400.0, 1200.0 },
                                        std::pair { 400.0, 458.0 } }) {
        layer.update(QRectF(0, 0, side, side), window);
        const HVSmoothTextLayer *title = layer.titleText();
        EXPECT_DOUBLE_EQ(title->fontSize(), LCBlankAlbumLayer::fontSizeForHeight(side, window));
        EXPECT_EQ(layer.frame(), QRectF(0, 0, side, side));
        EXPECT_EQ(title->frame().width(), side);
        EXPECT_EQ(title->frame().height(),
                  hollin::heightOfTextForWidth(title->string(), title->resolvedFont(), side));
        // The artist line is set at the title's size.
        EXPECT_EQ(layer.artistText()->fontSize(), title->fontSize());
    }
}

TEST(LCAlbumArtView, SmallYearBadgeSitsPaddedInTheBottomRightCorner)
{
    ScopedTheme theme(true);
    // A scale of 0 ends up as 1, as the next expectations show, and takes the small label path
    // with no drawn year text.
    for (const float scale : { 0.0f, 1.0f }) {
        SCOPED_TRACE(scale);
        QWidget window;
        window.resize(900, 758);
        LCAlbumArtView view(&window);
        view.setGeometry(0, 0, 300, 300);
        view.setYearScale(scale);
        window.show();
        const Fixture album = makeAlbum(QStringLiteral("Red Sky"), 1969, Qt::red);
        view.setAlbum(album.album);
        EXPECT_EQ(view.yearScale(), 1.0f);
        EXPECT_EQ(view.yearText(), nullptr);

        PFLabel *label = view.albumYearLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("1969"));
        EXPECT_TRUE(label->isVisible());
        const QFont expectedFont = *hollin::fontNamed(QStringLiteral("HelveticaNeue"), 16);
        EXPECT_EQ(label->font().family(), expectedFont.family());
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), expectedFont.pointSizeF());
        const QSizeF text = hollin::sizeOfText(
            QStringLiteral("1969"), label->font(),
            QSizeF(hollin::kUnboundedExtent, hollin::kUnboundedExtent));
        // Padding of 11 px across and 5 px down around the measured text, with the label's
        // bottom-right corner at the view's (300, 300).
        const QRect expected = QRectF(300 - (text.width() + 11), 300 - (text.height() + 5),
                                      text.width() + 11, text.height() + 5)
                                   .toAlignedRect();
        EXPECT_EQ(label->geometry(), expected);

        // Pinned to the right and bottom edges.
        view.resize(500, 420);
        // 499 and 419 are QRect's inclusive right and bottom edges of the 500 × 420 view.
        EXPECT_EQ(label->geometry().right(), 499);
        EXPECT_EQ(label->geometry().bottom(), 419);

        // White on black.
        const QImage shot = grab(view);
        // One pixel in from the corner, clear of the text, the badge is black.
        EXPECT_EQ(QColor(shot.pixel(label->geometry().right() - 1, label->geometry().bottom() - 1)),
                  QColor(Qt::black));

        // Year 0 hides the badge; a negative year leaves it as it was.
        const Fixture unknown = makeAlbum(QStringLiteral("Undated"), 0, Qt::red);
        view.setAlbum(unknown.album);
        EXPECT_FALSE(label->isVisible());
        view.setAlbum(album.album);
        EXPECT_TRUE(label->isVisible());
        const Fixture negative = makeAlbum(QStringLiteral("Odd"), -5, Qt::red);
        view.setAlbum(negative.album);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), QStringLiteral("1969"));
        // Made once, then only updated.
        EXPECT_EQ(view.albumYearLabel(), label);
    }
}

TEST(LCAlbumArtView, LargeYearBadgeIsMadeAnewAgainstTheRightEdge)
{
    ScopedTheme theme(true);
    QWidget window;
    window.resize(900, 758);
    LCAlbumArtView view(&window);
    view.setGeometry(0, 0, 400, 400);
    // A scale of 1.618 selects the drawn year badge instead of the label.
    view.setYearScale(1.618f);
    window.show();
    const Fixture first = makeAlbum(QStringLiteral("Red Sky"), 1969, Qt::red);
    const Fixture second = makeAlbum(QStringLiteral("Blue Sea"), 1972, Qt::blue);

    view.setAlbum(first.album);
    EXPECT_EQ(view.albumYearLabel(), nullptr);
    // A QPointer notices when the view deletes this badge for the next album.
    QPointer<LCAlbumYearText> badge = view.yearText();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->year(), QStringLiteral("1969"));
    const QFont expectedFont
        = *hollin::fontNamed(QStringLiteral("HelveticaNeue"), 16.0 * double(1.618f));
    EXPECT_DOUBLE_EQ(badge->yearFont().pointSizeF(), expectedFont.pointSizeF());
    EXPECT_NEAR(16.0 * double(1.618f), 25.888, 1e-4);

    const QSizeF text = badge->yearSize();
    // The badge width is the text width plus 0.35 of its height, each passed through platform::R.
    // The badge sits flush against the right and bottom edges.
    const double width = platform::R(text.width()) + platform::R(0.35 * text.height());
    EXPECT_EQ(badge->geometry(),
              QRectF(400 - width, 400 - text.height(), width, text.height()).toAlignedRect());

    view.setAlbum(second.album);
    EXPECT_TRUE(badge.isNull());
    ASSERT_NE(view.yearText(), nullptr);
    EXPECT_EQ(view.yearText()->year(), QStringLiteral("1972"));
    // Only the new badge remains a child; the old one was deleted, not hidden.
    EXPECT_EQ(view.findChildren<LCAlbumYearText *>().size(), 1);

    // An undated album shows no year rather than the previous album's.
    const Fixture undated = makeAlbum(QStringLiteral("Undated"), 0, Qt::red);
    view.setAlbum(undated.album);
    // An undated album removes the badge altogether.
    EXPECT_EQ(view.yearText(), nullptr);
    EXPECT_TRUE(view.findChildren<LCAlbumYearText *>().isEmpty());
}

TEST(LCAlbumYearText, DrawsABlackBoxSetInFromTheTopLeftWithCentredText)
{
    // H = 30: d = R(2.7) = 3. Box, upward: (6, 0, W - 6, 24) -> y-down (6, 6, W - 6, 24).
    const auto drawing = LCAlbumYearText::drawingForSize(QSizeF(70, 30), QSizeF(50, 30));
    EXPECT_EQ(drawing.box, QRectF(6, 6, 64, 24));
    // Text x = R(35 - 25) + 3 = 13; upward y = -3 -> y-down 30 - (-3) - 30 = 3.
    EXPECT_EQ(drawing.text, QRectF(13, 3, 50, 30));

    LCAlbumYearText badge;
    badge.setYear(QStringLiteral("1969"));
    badge.setYearFont(*hollin::fontNamed(QStringLiteral("HelveticaNeue"), 25.888));
    badge.sizeToFit();
    const QImage shot = badge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // d is the inset for this badge's height, by the same 0.09 rule as the H = 30 example.
    const int d = int(platform::R(0.09 * badge.height()));
    // The bottom-right pixel lies inside the black box, which reaches the right and bottom edges.
    EXPECT_EQ(QColor(shot.pixel(badge.width() - 1, badge.height() - 1)), QColor(Qt::black));
    int white = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            white += QColor(shot.pixel(x, y)).lightness() > 200;
    // Pixels with lightness above 200 count as the white year text.
    EXPECT_GT(white, 20) << "the year is drawn in white";
    EXPECT_GT(d, 0);
}

TEST(LCAlbumArtView, ClicksInsideReachTheAction)
{
    ScopedTheme theme(true);
    QWidget window;
    window.resize(600, 600);
    LCAlbumArtView view(&window);
    view.setGeometry(50, 50, 200, 200);
    window.show();

    // Sent before any action is set; nothing is recorded for it, and the test carries on.
    QMouseEvent noAction(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(60, 60),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &noAction);

    QList<LCAlbumArtView *> clicked;
    view.setAction([&clicked](LCAlbumArtView *sender) { clicked << sender; });
    // Local (10, 10) lies inside the 200 × 200 view; the global (60, 60) adds the view's offset of
    // 50.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(60, 60),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(clicked, QList<LCAlbumArtView *>{ &view });
}

TEST(LCAlbumArtView, FirstUseMakesTheSharedNoImageTextWrapAtWords)
{
    // Only constructing a view is needed for the shared attributes to switch to word wrapping.
    LCAlbumArtView view;
    EXPECT_EQ(LCAlbumNoImageTextAttributes().paragraphLineBreakMode(),
              LCLineBreakMode::WordWrapping);
}
