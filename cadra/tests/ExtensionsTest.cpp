/*
 * Pins the behaviour of small helpers with table-driven cases: article stripping, LIKE-style
 * wildcard matching, MD5 digests of bytes and images, in-place shuffling, the parsing of MPD tag
 * values and the persistent identifiers derived from file paths. Most table checks stream the
 * row's input into the failure message, so a failing row names itself.
 */
#include "cadra/Extensions.h"
#include "cadra/MpdLibraryReader.h"
#include "cadra/PFDataImage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

// Each row is checked three ways: the lowercase form, the case-keeping form, and the case-keeping
// function with its flag set, which must equal the lowercase form.
TEST(ArticleStripping, LowerCaseAndCaseKeepingForms)
{
    struct Case {
        const char *input, *lowercase, *caseKeeping;
    };
    const Case cases[] = {
        { "The Lanterns", "lanterns", "Lanterns" },
        { "  The Lanterns  ", "lanterns", "Lanterns" },
        { "THE END", "end", "END" },
        { "A Band", "band", "Band" },
        { "Them", "them", "Them" }, // shorter than 5: never stripped
        { "The", "the", "The" },
        { "Theatre", "theatre", "Theatre" }, // no space after the article
        { "An Island", "an island", "An Island" }, // "an" is not an article here
        { "a b", "a b", "a b" }, // 3 characters
        { "A  Two", " two", " Two" }, // only the article and its one space go
        { "\tthe x", "x", "x" },
        { "", "", "" },
    };
    for (const Case &c : cases) {
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(lowercaseStringWithoutArticlePrefixes(input), QString::fromUtf8(c.lowercase))
            << c.input;
        EXPECT_EQ(stringWithoutArticlePrefixes(input), QString::fromUtf8(c.caseKeeping)) << c.input;
        EXPECT_EQ(stringWithoutArticlePrefixes(input, true), QString::fromUtf8(c.lowercase));
    }
}

// Matching covers the whole text, ignores case beyond ASCII, treats * as any run of characters
// including none and ? as exactly one character.
TEST(LikeMatch, WholeTextCaseInsensitiveWithWildcards)
{
    struct Case {
        const char *text, *pattern;
        bool match;
    };
    const Case cases[] = {
        { "Harbour Lights", "harbour lights", true },
        { "Harbour Lights", "Harbour", false }, // the whole title must match
        { "Harbour Lights", "Harbour*", true },
        { "Harbour Lights", "*Lights", true },
        { "Harbour Lights", "H*r L*s", true },
        { "Harbour Lights", "Harbour?Lights", true },
        { "Harbour Lights", "Harbour??Lights", false },
        { "Harbour Lights", "*", true },
        { "", "*", true },
        { "", "?", false },
        { "What? Where*", "What? Where*", true },
        { "What! Where and more", "What? Where*", true }, // the pattern's * and ? are wildcards
        { "\xc3\x89lan", "\xc3\xa9LAN", true },
        { "Clef \xf0\x9d\x84\x9e Song", "Clef ? Song", true }, // ? takes a whole character
        { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(likeMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " LIKE " << c.pattern;
    }
}

// The expected digests are the well-known MD5 values of the empty input and of "abc", written in
// uppercase hex.
TEST(Digest, HashStrIsUpperCaseMd5)
{
    EXPECT_EQ(hashStr(QByteArray()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(hashStr("abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_TRUE(hashEqualToData("abc", QByteArray("abc")));
    EXPECT_FALSE(hashEqualToData("abc", QByteArray("abd")));
}

// Two distinct QImage objects with equal pixels compare equal, and an image's serialised data
// compares against another image.
TEST(Digest, ImagesCompareByPixels)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage sameRed = red.copy();
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    EXPECT_TRUE(hashEqualToImage(red, sameRed));
    EXPECT_FALSE(hashEqualToImage(red, blue));
    EXPECT_TRUE(hashEqualToImageData(red, data(sameRed)));
    EXPECT_FALSE(hashEqualToImageData(red, data(blue)));
    EXPECT_FALSE(data(red).isEmpty());
}

TEST(DataImage, DescriptionAndNoDuplicates)
{
    PFDataImage a;
    a.setData(QByteArray(1234, 'x'));
    a.setDataFormat(2);
    // Two spaces separate the format number from the length in the description.
    EXPECT_EQ(a.description(), QStringLiteral("format 2  length 1234"));
    PFDataImage b;
    b.setData(a.data());
    b.setDataFormat(2);
    EXPECT_FALSE(a.duplicate(b));
    EXPECT_FALSE(a.duplicate(a));
}

// Empty and one-element lists come back unchanged; a long list comes back reordered but, once
// sorted, equal to the original, so nothing was lost or duplicated.
TEST(Shuffle, KeepsElementsAndLeavesTinyListsAlone)
{
    QList<int> empty;
    shuffle(empty);
    EXPECT_TRUE(empty.isEmpty());
    QList<int> one { 7 };
    shuffle(one);
    EXPECT_EQ(one, QList<int> { 7 });

    QList<int> many;
    for (int i = 0; i < 1000; ++i)
        many.append(i);
    QList<int> shuffled = many;
    shuffle(shuffled);
    EXPECT_NE(shuffled, many); // 1/1000! chance of a false failure
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, many);
}

TEST(Shuffle, EveryOrderIsEquallyLikely)
{
    // 60,000 shuffles of three elements: each of the six orders is expected 10,000 times
    // (standard deviation about 91). A biased pass - swapping with any element instead of
    // one at or after i, or never leaving an element in place - is off by thousands.
    std::map<std::array<int, 3>, int> counts;
    for (int n = 0; n < 60000; ++n) {
        QList<int> list { 0, 1, 2 };
        shuffle(list);
        ++counts[{ list[0], list[1], list[2] }];
    }
    // All six orders must occur; the tolerance of 600 around 10,000 is about 6.6 standard
    // deviations.
    ASSERT_EQ(counts.size(), 6u);
    for (const auto &[order, count] : counts)
        EXPECT_NEAR(count, 10000, 600) << order[0] << order[1] << order[2];
}

// Only a plain number, optionally surrounded by spaces and followed by a slash, is read; any other
// character, an empty part before the slash, or a value over 32 bits answers 0, while 4294967295
// is the largest accepted.
TEST(TagValues, NumbersBeforeSlash)
{
    const std::pair<const char *, unsigned> cases[] = {
        { "3/12", 3 },
        { "7", 7 },
        { " 4 ", 4 },
        { "A1", 0 },
        { "", 0 },
        { "1A", 0 },
        { "/5", 0 },
        { "99999999999", 0 },
        { "4294967295", 4294967295u },
        { "01", 1 },
    };
    for (const auto &[text, number] : cases)
        EXPECT_EQ(cadra::mpd::numberBeforeSlash(text), number) << text;
}

// The cases show a four-digit run read anywhere in the text, even followed by a letter as in
// "1970s", while two digits and a five-digit run give 0.
TEST(TagValues, YearFromDate)
{
    const std::pair<const char *, int> cases[] = {
        { "2011-05-03", 2011 }, { "1999", 1999 }, { "May 1999", 1999 },   { "", 0 },
        { "12345", 0 },         { "99", 0 },      { "03.05.2011", 2011 }, { "c. 1970s", 1970 },
    };
    for (const auto &[text, year] : cases)
        EXPECT_EQ(cadra::mpd::yearFromDate(text), year) << text;
}

TEST(TagValues, PersistentIdentifiers)
{
    // First 8 bytes of MD5("Artist/Album/01 Song.flac") = E53D95C3A8CBB1E5.
    const auto id = cadra::mpd::persistentIDForUri("Artist/Album/01 Song.flac");
    EXPECT_EQ(id, 0xE53D95C3A8CBB1E5ull);
    // persistentIDString turns the identifier into uppercase hex.
    EXPECT_EQ(cadra::mpd::persistentIDString(id), QStringLiteral("E53D95C3A8CBB1E5"));
    // Leading zeros are kept: always 16 digits.
    EXPECT_EQ(cadra::mpd::persistentIDString(0x00A1ull), QStringLiteral("00000000000000A1"));
    EXPECT_EQ(cadra::mpd::persistentIDString(~0ull), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

// The title is the last path component without its extension; a dot in a directory name or a
// leading dot does not count as an extension.
TEST(TagValues, TitleFromFileName)
{
    EXPECT_EQ(cadra::mpd::titleFromUri("A/B/11 No Title Here.flac"),
              QStringLiteral("11 No Title Here"));
    EXPECT_EQ(cadra::mpd::titleFromUri("song"), QStringLiteral("song"));
    EXPECT_EQ(cadra::mpd::titleFromUri("dir.x/.hidden"), QStringLiteral(".hidden"));
}

} // namespace
