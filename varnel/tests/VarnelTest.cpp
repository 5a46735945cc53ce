/*
 * Checks the line-height formula and design-name font lookup, image creation and format
 * conversion, the colour and path holders, and the version constants.
 */
#include "varnel/HVBezierPath.h"
#include "varnel/HVColor.h"
#include "varnel/HVFont.h"
#include "varnel/HVImage.h"
#include "varnel/VarnelVersion.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

TEST(HVFont, FullLineHeight)
{
    // 12.5 plus the absolute value of -3.5 plus 5 gives 21.
    EXPECT_DOUBLE_EQ(HVFont::fullLineHeightFor(12.5, -3.5), 21.0);

    const auto unknown = HVFont::fontWithName(QStringLiteral("NoSuchFont-Regular"), 18.6);
    EXPECT_FALSE(unknown->fontObj().has_value());
    // An unknown name leaves no font, so the height falls back to the bare 5.
    EXPECT_DOUBLE_EQ(unknown->fullLineHeight(), 5.0);

    const auto font = HVFont::fontWithName(QStringLiteral("HelveticaNeue"), 18.6);
    ASSERT_TRUE(font->fontObj().has_value());
    const QFontMetricsF m(*font->fontObj());
    // Qt's descent is positive, so adding it matches adding the absolute value of the negated
    // descender that fullLineHeight passes.
    EXPECT_DOUBLE_EQ(font->fullLineHeight(), m.ascent() + m.descent() + 5.0);
}

TEST(HVFont, DesignNamesResolveToInstalledInterFaces)
{
    struct Case
    {
        const char *name;
        int weight;
    };
    // Each design name must resolve to this QFont weight, from ultra-light at 200 to bold at 700.
    for (const Case c : {Case{"HelveticaNeue", 400}, Case{"HelveticaNeue-Light", 300},
                         Case{"HelveticaNeue-UltraLight", 200}, Case{"HelveticaNeue-Bold", 700}}) {
        SCOPED_TRACE(c.name);
        const auto font = HVFont::makeFont(QString::fromLatin1(c.name), 18.6);
        ASSERT_TRUE(font.has_value());
        const QFontInfo info(*font);
        // The real face, not a substitute: fonts-inter must be installed.
        EXPECT_EQ(info.family(), QStringLiteral("Inter"));
        EXPECT_EQ(info.weight(), c.weight);
        // 18.6 points are 18.6 device-independent pixels.
        EXPECT_NEAR(QFontInfo(*font).pixelSize(), 19, 1);
    }
}

TEST(HVImage, ImageWithSizeIsTransparentAndBitmapReady)
{
    const auto image = HVImage::imageWithSize(10, 4);
    const QImage bitmap = image->CGImage();
    EXPECT_EQ(bitmap.size(), QSize(10, 4));
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    // One sample pixel with alpha 0 shows the fill ran.
    EXPECT_EQ(qAlpha(bitmap.pixel(3, 2)), 0);

    HVImage rgb;
    QImage plain(2, 2, QImage::Format_RGB888);
    plain.fill(QColor(10, 20, 30));
    rgb.setObjRef(plain);
    EXPECT_EQ(rgb.CGImage().format(), QImage::Format_ARGB32_Premultiplied);
    // The opaque RGB colour must survive conversion to premultiplied ARGB unchanged.
    EXPECT_EQ(QColor(rgb.CGImage().pixel(1, 1)), QColor(10, 20, 30));
    EXPECT_TRUE(HVImage().CGImage().isNull()); // a new handle holds nothing
}

TEST(Varnel, HoldersAndVersion)
{
    HVColor color;
    // A default QColor is invalid, so a new holder reports no colour.
    EXPECT_FALSE(color.objRef().isValid());
    color.setObjRef(QColor(1, 2, 3));
    EXPECT_EQ(color.objRef(), QColor(1, 2, 3));
    HVBezierPath path;
    QPainterPath p;
    p.addRect(0, 0, 4, 4);
    path.setObjRef(p);
    // The bounding rectangle shows the path came back intact through the holder.
    EXPECT_EQ(path.objRef().boundingRect(), QRectF(0, 0, 4, 4));
    EXPECT_EQ(VarnelVersionNumber, 1.0);
    EXPECT_STREQ(reinterpret_cast<const char *>(VarnelVersionString),
                 "@(#)PROGRAM:Varnel  PROJECT:Varnel-1\n");
}
