/*
 * Measures text layout sizes against QFontMetricsF for one named font at small point sizes. One
 * line is fontHeight tall and as wide as its advance. Wrapping happens at spaces and, for a single
 * over-long word, within the word. A box height cuts off whole lines. A missing font or empty text
 * measures zero.
 */
#include "hollin/HVTextMeasure.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

using hollin::heightOfTextForWidth;
using hollin::sizeOfText;
using hollin::widthOfTextForHeight;

// Qt substitutes another family if this one is missing. Expected values come from metrics of the
// same QFont, so they still match.
QFont inter(double size)
{
    QFont f(QStringLiteral("Inter"));
    f.setPointSizeF(size);
    return f;
}

TEST(TextMeasureTest, NoFontOrNoTextMeasuresZero)
{
    EXPECT_EQ(sizeOfText("Abbey Road", std::nullopt, QSizeF(500, 500)), QSizeF(0, 0));
    EXPECT_EQ(sizeOfText(QString(), inter(12), QSizeF(500, 500)), QSizeF(0, 0));
    EXPECT_EQ(heightOfTextForWidth("x", std::nullopt, 100), 0);
}

TEST(TextMeasureTest, OneLineIsOneLineHeightAndItsAdvance)
{
    const QFont font = inter(13);
    const QFontMetricsF fm(font);
    const QSizeF size = sizeOfText("Abbey Road", font, QSizeF(1000, 1000));
    EXPECT_NEAR(size.width(), fm.horizontalAdvance("Abbey Road"), 1.0);
    EXPECT_DOUBLE_EQ(size.height(), fontHeight(font));
    EXPECT_GT(fontHeight(font), 13);
}

TEST(TextMeasureTest, WrapsAtWordsForAWidth)
{
    const QFont font = inter(12);
    const QFontMetricsF fm(font);
    const double line = fontHeight(font);
    const double twoWords = fm.horizontalAdvance("Sgt. Pepper");
    // Room for one word per line: three lines.
    EXPECT_DOUBLE_EQ(heightOfTextForWidth("Sgt. Pepper Lonely", font, twoWords - 1), 3 * line);
    // Room for two words: two lines, the first as wide as those two words.
    const QSizeF two = sizeOfText("Sgt. Pepper Lonely", font, QSizeF(twoWords + 1, 1000));
    EXPECT_DOUBLE_EQ(two.height(), 2 * line);
    EXPECT_NEAR(two.width(), twoWords, 1.0);
    // A word longer than the width is broken rather than overflowing.
    const QSizeF broken = sizeOfText("Supercalifragilistic", font, QSizeF(30, 1000));
    EXPECT_LE(broken.width(), 30);
    EXPECT_GT(broken.height(), line);
}

TEST(TextMeasureTest, LineFeedsBreakAndTheBoxHeightLimitsTheLines)
{
    const QFont font = inter(12);
    const double line = fontHeight(font);
    // The empty line between "two" and "four" still counts, giving four lines.
    EXPECT_DOUBLE_EQ(heightOfTextForWidth("one\ntwo\n\nfour", font, 500), 4 * line);
    // A height of two lines plus 1 fits only two lines, and less than one line height fits none,
    // giving 0.
    EXPECT_DOUBLE_EQ(sizeOfText("one\ntwo\nthree", font, QSizeF(500, 2 * line + 1)).height(),
                     2 * line);
    EXPECT_DOUBLE_EQ(sizeOfText("one", font, QSizeF(500, line - 1)).height(), 0);
}

TEST(TextMeasureTest, WidthForAHeightKeepsOneLine)
{
    const QFont font = inter(12);
    const QFontMetricsF fm(font);
    const QString text = QStringLiteral("a fairly long album title that would wrap");
    EXPECT_NEAR(widthOfTextForHeight(text, font, fontHeight(font)), fm.horizontalAdvance(text),
                1.0);
}

} // namespace
