#include "dorren/TextWrapping.h"

#include "varnel/HVFont.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<HVFont> font()
{
    return HVFont::fontWithName(QStringLiteral("HelveticaNeue"), 18.6);
}

QStringList texts(const std::vector<HVTextLine> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.txt;
    return out;
}

// A width that fits exactly the given words on one line (and not one more letter).
double widthFitting(const QString &words)
{
    return 20 + dorren::widthOfText(words, *font()->fontObj()) + 0.5;
}

} // namespace

TEST(TextWrapping, SubtractingTheLastWord)
{
    struct Case {
        const char *in;
        std::optional<QString> out;
    };
    const Case cases[] = {
        { "one", std::nullopt },
        { "one two", QStringLiteral("one ") },
        { "  one two \n", QStringLiteral("one ") },
        { "a b c", QStringLiteral("a b ") },
        { "", std::nullopt },
        { "   ", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(textBySubtractingLastWord(QString::fromUtf8(c.in)), c.out);
    }
}

TEST(TextWrapping, BreaksBetweenWordsAtTheLineWidth)
{
    const double w = widthFitting(QStringLiteral("The Long And Winding"));
    EXPECT_EQ(
        texts(textIntoMultipleLinesWithFont(QStringLiteral("The Long And Winding Road Home"),
                                            *font(), w)),
        (QStringList { QStringLiteral("The Long And Winding"), QStringLiteral("Road Home") }));
    // Spaces at the ends and around the break never show.
    EXPECT_EQ(
        texts(textIntoMultipleLinesWithFont(
            QStringLiteral("   The Long And Winding    Road Home  "), *font(), w)),
        (QStringList { QStringLiteral("The Long And Winding"), QStringLiteral("Road Home") }));
}

TEST(TextWrapping, FirstLineMeasuresOneLineOfText)
{
    const auto f = font();
    const auto line = firstFullLineWithFont(QStringLiteral("Help"), *f, 500);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->txt, QStringLiteral("Help"));
    EXPECT_LE(line->lineHeight, f->fullLineHeight());
    EXPECT_GT(line->lineHeight, f->fullLineHeight() - 6);
    EXPECT_NEAR(line->width, dorren::widthOfText(QStringLiteral("Help"), *f->fontObj()), 1);
    EXPECT_FALSE(firstFullLineWithFont(QString(), *f, 500).has_value());
    EXPECT_FALSE(firstFullLineWithFont(QStringLiteral("  \n "), *f, 500).has_value());
    EXPECT_TRUE(textIntoMultipleLinesWithFont(QString(), *f, 500).empty());
    // Without a font nothing can be measured.
    HVFont none;
    EXPECT_FALSE(firstFullLineWithFont(QStringLiteral("Help"), none, 500).has_value());
}

TEST(TextWrapping, AWordWiderThanTheLineIsBrokenNotLost)
{
    const auto f = font();
    struct Case {
        const char *title;
        double width;
    };
    const Case cases[] = {
        { "Supercalifragilisticexpialidocious and more", 150 },
        { "Ένα πολύ μεγάλο τραγούδι", 60 },
        { "東京の夜の長い長い物語の歌", 90 },
        { "𝄞𝄞𝄞𝄞𝄞𝄞𝄞𝄞 clef", 50 },
        { "Tiny", 5 }, // narrower than any letter: still one letter per line
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        const auto lines = textIntoMultipleLinesWithFont(title, *f, c.width);
        ASSERT_GT(lines.size(), 1u);
        QString joined;
        for (const auto &l : lines) {
            EXPECT_FALSE(l.txt.isEmpty());
            EXPECT_FALSE(l.txt.front().isLowSurrogate()); // never split inside a character
            joined += l.txt;
        }
        QString expected = title;
        expected.remove(QLatin1Char(' '));
        joined.remove(QLatin1Char(' '));
        EXPECT_EQ(joined, expected);
    }
}

// A title of 10,000 characters is wrapped in one pass: every word is kept, in order, and no line
// is wider than the line. Taking words off one at a time took minutes here.
TEST(TextWrapping, AVeryLongTitleKeepsEveryWordWithinTheWidth)
{
    const auto f = font();
    QString title;
    for (int i = 0; title.size() < 10000; ++i)
        title += QStringLiteral("word%1 ").arg(i % 97);
    title.truncate(10000);
    const double width = 600;
    // Laid out once: finding each line by taking words off and laying the rest out again
    // costs words x length per line, minutes at this length.
    const std::uint64_t before = dorren::textLayoutPasses();
    const auto lines = textIntoMultipleLinesWithFont(title, *f, width);
    EXPECT_EQ(dorren::textLayoutPasses() - before, 1u);
    ASSERT_GT(lines.size(), 50u);
    QStringList words;
    for (const auto &l : lines) {
        EXPECT_LE(l.width, width - 20 + 0.5) << l.txt.toStdString();
        EXPECT_LE(l.lineHeight, f->fullLineHeight());
        words += l.txt.split(QLatin1Char(' '));
    }
    EXPECT_EQ(words, title.trimmed().split(QLatin1Char(' ')));
}
