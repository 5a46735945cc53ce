/*
 * Tests image placement by content mode, drawing into a rectangle with an opacity or rounded clip,
 * rounded-rectangle paths, tinting, inversion, average colour, resizing, loading by name from a
 * folder, and the colour helpers. Placement is checked as numbers through contentModePlacement.
 * Drawing is checked by painting two-coloured images onto cleared canvases and sampling single
 * pixels, so the red and blue halves show which part of an image landed where.
 */
#include "hollin/HVColorExtensions.h"
#include "hollin/HVImageExtensions.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using hollin::contentModePlacement;

// An image whose left half is red and right half blue: which part of it lands where shows
// how it was placed.
QImage halfRedHalfBlue(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    // w - w / 2 covers the extra column of an odd width, so no column is left unpainted.
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return image;
}

QImage transparentCanvas(int w, int h)
{
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the canvas is cleared to make untouched areas
    // read as alpha 0.
    canvas.fill(Qt::transparent);
    return canvas;
}

// One placement case: the target rectangle, the image size, the content mode number, the expected
// frame, and whether drawing is clipped to the target.
struct PlacementCase {
    const char *name;
    QRectF rect;
    QSizeF image;
    int mode;
    QRectF expected;
    bool clipped;
};

TEST(ContentModeTest, PlacesTheImageAsEachModeSays)
{
    const QRectF r(10, 20, 100, 50);
    const QSizeF img(41, 21);
    // Filling a square with a 2:1 image scales by 1 to 200 x 100, centred at x -50; fitting scales
    // by 0.5 to 100 x 50 at y 25. Fitting 30 x 90 scales by 100 / 90 to 33.3 x 100, floored to 33
    // and placed at x 33. Filling with it scales by 100 / 30 to 100 x 300 at y -100. In the odd
    // case, 3 x 2 scales to 10 x 6.67, floored to 6, so y is 5 + 2 = 7.
    const PlacementCase cases[] = {
        { "fill a square with a 2:1 image",
          { 0, 0, 100, 100 },
          { 200, 100 },
          2,
          { -50, 0, 200, 100 },
          false },
        { "fit a square with a 2:1 image",
          { 0, 0, 100, 100 },
          { 200, 100 },
          1,
          { 0, 25, 100, 50 },
          false },
        { "fit a tall image", { 0, 0, 100, 100 }, { 30, 90 }, 1, { 33, 0, 33, 100 }, false },
        { "fill with a tall image",
          { 0, 0, 100, 100 },
          { 30, 90 },
          2,
          { 0, -100, 100, 300 },
          false },
        { "fit floors an odd size", { 5, 5, 10, 10 }, { 3, 2 }, 1, { 5, 7, 10, 6 }, false },
        { "scale to fill", r, img, 0, r, false },
        { "redraw fills", r, img, 3, r, false },
        { "mode above 12 fills", r, img, 13, r, false },
        { "negative mode fills", r, img, -1, r, false },
        { "same size fills whatever the mode", r, r.size(), 9, r, false },
        { "centre", r, img, 4, { 39, 34, 41, 21 }, false },
        { "top", r, img, 5, { 39, 20, 41, 21 }, true },
        { "bottom", r, img, 6, { 39, 49, 41, 21 }, true },
        { "left", r, img, 7, { 10, 34, 41, 21 }, true },
        { "right", r, img, 8, { 69, 34, 41, 21 }, true },
        { "top-left", r, img, 9, { 10, 20, 41, 21 }, true },
        { "top-right", r, img, 10, { 69, 20, 41, 21 }, true },
        { "bottom-left", r, img, 11, { 10, 49, 41, 21 }, true },
        { "bottom-right", r, img, 12, { 69, 49, 41, 21 }, true },
        { "centre of a larger image goes negative",
          { 0, 0, 10, 10 },
          { 15, 15 },
          4,
          { -3, -3, 15, 15 },
          false },
    };
    // Centring 41 x 21 in (10, 20, 100, 50) gives 39.5 and 34.5, floored to 39 and 34. The far
    // edges are 10 + 100 - 41 = 69 and 20 + 50 - 21 = 49. A 15-pixel image centred in 10 gives
    // -2.5, floored to -3, not truncated to -2. Only the edge modes 5 to 12 clip.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto placement = contentModePlacement(c.rect, c.image, c.mode);
        EXPECT_EQ(placement.rect, c.expected);
        EXPECT_EQ(placement.clipToRect, c.clipped);
    }
}

TEST(ContentModeTest, AnEmptyImagePlacesNothing)
{
    // A zero width or height yields an empty frame, for fit and fill alike.
    EXPECT_TRUE(contentModePlacement({ 0, 0, 10, 10 }, { 0, 5 }, 1).rect.isEmpty());
    EXPECT_TRUE(contentModePlacement({ 0, 0, 10, 10 }, { 5, 0 }, 2).rect.isEmpty());
}

// Pictures in these tests stay under 96 rows: from there on Qt 6.4 spreads image fills over
// its thread pool, whose hand-over ThreadSanitizer cannot see (Qt's mutexes are futexes).
TEST(ContentModeTest, AspectFillDrawsTheMiddleOfAWideImage)
{
    QImage canvas = transparentCanvas(40, 40);
    QPainter p(&canvas);
    // Mode 2 with an 80 x 40 image in a 40 x 40 square keeps scale 1 and centres it horizontally.
    drawInRect(p, halfRedHalfBlue(80, 40), QRectF(0, 0, 40, 40), 2);
    p.end();
    // Drawn at (-20, 0, 80, 40): the image's x 20...60 shows, red then blue.
    EXPECT_EQ(canvas.pixelColor(4, 20), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(18, 4), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(22, 36), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(38, 20), QColor(Qt::blue));
}

TEST(ContentModeTest, EdgeModesClipToTheRectangleAndCentreDoesNot)
{
    const QImage big = halfRedHalfBlue(40, 40);
    const QRectF rect(20, 20, 20, 20);

    QImage clipped = transparentCanvas(80, 80);
    {
        QPainter p(&clipped);
        drawInRect(p, big, rect, 9); // top-left: drawn from (20, 20), cut at the rectangle
    }
    EXPECT_EQ(clipped.pixelColor(25, 25), QColor(Qt::red));
    // Both pixels lie inside the 40 x 40 image but outside the 20 x 20 rectangle, so only the clip
    // leaves them clear.
    EXPECT_EQ(clipped.pixelColor(45, 25).alpha(), 0);
    EXPECT_EQ(clipped.pixelColor(25, 45).alpha(), 0);

    QImage centred = transparentCanvas(80, 80);
    {
        QPainter p(&centred);
        drawInRect(p, big, rect, 4); // centre: (10, 10, 40, 40), not cut
    }
    // Canvas (12, 12) is image (2, 2), in the red half; (47, 47) is image (37, 37), in the blue
    // half; (5, 5) is outside the image altogether.
    EXPECT_EQ(centred.pixelColor(12, 12), QColor(Qt::red));
    EXPECT_EQ(centred.pixelColor(47, 47), QColor(Qt::blue));
    EXPECT_EQ(centred.pixelColor(5, 5).alpha(), 0);
}

TEST(ContentModeTest, DrawsAtTheGivenOpacityAndLeavesThePainterAsItWas)
{
    QImage canvas = transparentCanvas(10, 10);
    QPainter p(&canvas);
    p.setOpacity(0.9);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    QImage white(10, 10, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    drawInRect(p, white, QRectF(0, 0, 10, 10), 0, 0.5);
    EXPECT_DOUBLE_EQ(p.opacity(), 0.9);
    EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_Plus);
    p.end();
    // An alpha near 0.5, not 0.45, shows that the given opacity replaces the painter's 0.9 rather
    // than multiplying with it.
    EXPECT_NEAR(canvas.pixelColor(5, 5).alphaF(), 0.5, 0.01);
}

TEST(ContentModeTest, RadiusFormClipsTheCorners)
{
    QImage white(50, 50, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    QImage canvas = transparentCanvas(50, 50);
    QPainter p(&canvas);
    drawInRect_radius(p, white, QRectF(0, 0, 50, 50), 10.0);
    // The clip is given up again afterwards.
    EXPECT_FALSE(p.hasClipping());
    p.end();
    // A 10-pixel radius cuts away the extreme corners, while the middle of an edge is still drawn.
    EXPECT_EQ(canvas.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(49, 49).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(25, 25), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(25, 0), QColor(Qt::white));

    // With a content mode: a 2:1 image fitted into the square leaves its top band empty.
    QImage fitted = transparentCanvas(50, 50);
    QPainter q(&fitted);
    drawInRect_radius(q, halfRedHalfBlue(100, 50), QRectF(0, 0, 50, 50), 4.0,
                      hollin::ContentModeScaleAspectFit);
    q.end();
    // Fitting 100 x 50 into 50 x 50 gives 50 x 25 at y 12.5, so y 5 stays clear and x 10 falls in
    // the red half.
    EXPECT_EQ(fitted.pixelColor(25, 5).alpha(), 0);
    EXPECT_EQ(fitted.pixelColor(10, 25), QColor(Qt::red));
}

TEST(RoundedRectPathTest, StartsAfreshWithOneClosedRoundedSubpath)
{
    QPainterPath path;
    path.addEllipse(200, 200, 10, 10);
    addRoundedRectToPath(path, QRectF(0, 0, 40, 20), 5.0f);
    // The path already held an ellipse. The bounds and the single subpath show that afterwards it
    // holds only the rounded rectangle.
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 40, 20));
    EXPECT_EQ(path.toSubpathPolygons().size(), 1);
    // (0.5, 0.5) lies in the corner cut off by the radius of 5, while (5, 5) is the centre of that
    // corner's curve.
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(5, 5)));
    EXPECT_FALSE(path.contains(QPointF(205, 205)));

    addRoundedRectToPath(path, QRectF(0, 0, 40, 20), 0.0f);
    EXPECT_TRUE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 40, 20));
}

TEST(ImageOperationsTest, TintKeepsTheShapeAndColoursEveryVisiblePixel)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    // The pixels are clear, half transparent and opaque. Tinting keeps each alpha and replaces the
    // colour of every visible pixel.
    image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 255, 0, 128));
    image.setPixelColor(2, 0, QColor(10, 20, 30, 255));

    const QImage tinted = imageTintedWithColor(image, QColor(255, 0, 0));
    ASSERT_EQ(tinted.size(), image.size());
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    const QColor half = tinted.pixelColor(1, 0);
    EXPECT_NEAR(half.alpha(), 128, 1);
    EXPECT_EQ(half.red(), 255);
    EXPECT_EQ(half.green(), 0);
    EXPECT_EQ(tinted.pixelColor(2, 0), QColor(255, 0, 0));
    EXPECT_TRUE(imageTintedWithColor(QImage(), Qt::red).isNull());
}

TEST(ImageOperationsTest, InvertFlipsTheColoursAndKeepsAlpha)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    image.setPixelColor(1, 0, QColor(255, 200, 0, 128));
    const QImage inverted = invertedImage(image);
    ASSERT_EQ(inverted.size(), image.size());
    EXPECT_EQ(inverted.pixelColor(0, 0), QColor(0, 255, 255, 255));
    const QColor translucent = inverted.pixelColor(1, 0);
    // Each colour channel becomes 255 minus itself, so green 200 becomes 55, while alpha 128 is
    // kept as it was.
    EXPECT_EQ(translucent.alpha(), 128);
    EXPECT_EQ(translucent.red(), 0);
    EXPECT_EQ(translucent.green(), 55);
    EXPECT_EQ(translucent.blue(), 255);
}

TEST(ImageOperationsTest, AverageColourIsTheAreaAverage)
{
    QImage quarters(2, 2, QImage::Format_ARGB32);
    quarters.setPixelColor(0, 0, QColor(255, 0, 0));
    quarters.setPixelColor(1, 0, QColor(0, 0, 255));
    quarters.setPixelColor(0, 1, QColor(255, 0, 0));
    quarters.setPixelColor(1, 1, QColor(0, 0, 255));
    const QColor avg = averageColor(quarters);
    EXPECT_NEAR(avg.redF(), 0.5, 0.01);
    EXPECT_NEAR(avg.greenF(), 0.0, 0.01);
    EXPECT_NEAR(avg.blueF(), 0.5, 0.01);
    EXPECT_FLOAT_EQ(avg.alphaF(), 1.0f);

    // A large image averages every pixel, not a sample of a few.
    QImage stripes(64, 64, QImage::Format_ARGB32_Premultiplied);
    // One column in four is white, so a true average over all 4096 pixels has red 0.25.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.setPixelColor(x, y, x % 4 == 0 ? Qt::white : Qt::black);
    EXPECT_NEAR(averageColor(stripes).redF(), 0.25, 0.02);
}

TEST(ImageOperationsTest, AverageColourOfTranslucentAndClearImages)
{
    QImage halfWhite(4, 4, QImage::Format_ARGB32);
    halfWhite.fill(QColor(255, 255, 255, 128));
    const QColor avg = averageColor(halfWhite);
    // Red stays 1.0 at half alpha, so colour is averaged apart from transparency rather than
    // darkened by it.
    EXPECT_NEAR(avg.redF(), 1.0, 0.01);
    EXPECT_NEAR(avg.alphaF(), 128 / 255.0, 0.01);

    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(averageColor(clear).alpha(), 0);
}

TEST(ImageOperationsTest, ResizeDrawsTheWholeImageIntoTheNewSize)
{
    // A 40 x 20 image drawn into 10 x 30 is squeezed and stretched, not cropped: the left column
    // is red, x 8 is blue, and the top row is drawn too.
    const QImage resized = resizeImageToNewSize(halfRedHalfBlue(40, 20), QSizeF(10, 30));
    ASSERT_EQ(resized.size(), QSize(10, 30));
    EXPECT_EQ(resized.pixelColor(1, 15), QColor(Qt::red));
    EXPECT_EQ(resized.pixelColor(8, 15), QColor(Qt::blue));
    EXPECT_EQ(resized.pixelColor(1, 0), QColor(Qt::red));
}

// Kept in a global because qInstallMessageHandler takes a plain function pointer, which cannot
// capture a test's locals.
QStringList g_messages;
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

TEST(ImageOperationsTest, ResizingANullImageLogsAndGivesNone)
{
    g_messages.clear();
    const auto previous = qInstallMessageHandler(collectMessages);
    const QImage resized = resizeImageToNewSize(QImage(), QSizeF(10, 10));
    // The previous handler goes back before any check, so failures are reported the usual way.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(resized.isNull());
    EXPECT_TRUE(g_messages.contains(QStringLiteral("Invalid Image")));
}

TEST(ImageOperationsTest, ImageNamedFindsTheFileWithOrWithoutExtension)
{
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    ASSERT_TRUE(halfRedHalfBlue(6, 4).save(QDir(bundle.path()).filePath("backTri.png")));
    EXPECT_EQ(imageNamed("backTri", bundle.path()).size(), QSize(6, 4));
    EXPECT_EQ(imageNamed("backTri.png", bundle.path()).size(), QSize(6, 4));
    // A name with no matching file, or an empty name, gives a null image.
    EXPECT_TRUE(imageNamed("esc2", bundle.path()).isNull());
    EXPECT_TRUE(imageNamed("", bundle.path()).isNull());

    // Read afresh: a changed file is seen on the next call.
    ASSERT_TRUE(halfRedHalfBlue(8, 8).save(QDir(bundle.path()).filePath("backTri.png")));
    EXPECT_EQ(imageNamed("backTri", bundle.path()).size(), QSize(8, 8));
}

TEST(ColourTest, WhiteOrBlackFollowsTheBackgroundsBrightness)
{
    struct Case {
        const char *name;
        QColor background;
        QColor expected;
    };
    // A background brightness of exactly 0.5 already gets black text, and just below it gets
    // white. A translucent background is judged by its colour, not by its alpha.
    const Case cases[] = {
        { "mid grey of exactly 0.5", QColor::fromRgbF(0.5f, 0.5f, 0.5f), Qt::black },
        { "just under 0.5", QColor::fromRgbF(0.49f, 0.49f, 0.49f), Qt::white },
        { "black", Qt::black, Qt::white },
        { "white", Qt::white, Qt::black },
        { "saturated blue is bright", QColor(0, 0, 255), Qt::black },
        { "dark red", QColor::fromRgbF(0.4f, 0.0f, 0.1f), Qt::white },
        { "translucent white still reads as white", QColor(255, 255, 255, 20), Qt::black },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QColor text = whiteOrBlackOnBackgroundColor(c.background);
        // Compared as rgba values, so only the resulting colour and alpha count, not how each
        // QColor was specified.
        EXPECT_EQ(text.rgba(), c.expected.rgba());
    }
}

TEST(ColourTest, SourceListSelectionGrey)
{
    const QColor grey = graySourceListSelectColor();
    EXPECT_NEAR(grey.redF(), 0.86, 1e-3);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.red(), grey.blue());
    EXPECT_EQ(grey.alpha(), 255);
}

} // namespace
