/*
 * Checks string, URL and list helpers and the Scanner with case tables and traced scans. URLValue
 * turns typed text into an address, domain keeps the last two host labels, and parameterDictionary
 * splits a query into decoded values. The percent-escape pair must round-trip, and the array
 * helpers add or move an element only by value. Scanner keeps a location that successful scans
 * move. A failed scanString or scanBackToString leaves the location unchanged.
 */
#include "hollin/HVArrayExtensions.h"
#include "hollin/HVStringExtensions.h"
#include "hollin/Scanner.h"

#include <gtest/gtest.h>

namespace {

TEST(URLValueTest, TypedTextBecomesAnAddress)
{
    struct Case {
        const char *text;
        const char *expected; // nullptr: no address
    };
    const Case cases[] = {
        { "www.azlyrics.com", "http://www.azlyrics.com" },
        { "https://example.org/a?b=c", "https://example.org/a?b=c" },
        { "HTTP://Example.org/Path", "http://example.org/Path" },
        { "HttpS://example.org", "https://example.org" },
        { "example.org/two words", nullptr },
        { "music.example.org/lyrics", "http://music.example.org/lyrics" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Text without a scheme gets http. The scheme and host are lowercased while the path keeps
        // its case, and text containing a space yields an empty URL.
        const QUrl url = URLValue(QString::fromUtf8(c.text));
        if (!c.expected) {
            EXPECT_TRUE(url.isEmpty());
            continue;
        }
        EXPECT_EQ(url.toString(), QString::fromUtf8(c.expected));
    }
}

TEST(URLValueTest, DomainIsTheLastTwoHostParts)
{
    EXPECT_EQ(domain(QUrl("https://www.azlyrics.com/lyrics/x.html")), "azlyrics.com");
    EXPECT_EQ(domain(QUrl("http://a.b.c.example.org")), "example.org");
    // A host with fewer than two labels comes back whole, as localhost does here, without its
    // port.
    EXPECT_EQ(domain(QUrl("http://localhost:8080/")), "localhost");
}

TEST(URLValueTest, ParameterDictionary)
{
    const QVariantMap p = parameterDictionary(
        QUrl("https://x.org/p?name=Abbey%20Road&empty=&broken&a=b=c&id=12&amp%3D=1"));
    EXPECT_EQ(p.value("name"), "Abbey Road");
    EXPECT_EQ(p.value("empty"), "");
    EXPECT_EQ(p.value("id"), "12");
    EXPECT_FALSE(p.contains("broken"));
    EXPECT_FALSE(p.contains("a"));
    EXPECT_TRUE(p.contains("amp%3D")); // names keep their escapes
    // A URL with no query gives an empty map.
    EXPECT_TRUE(parameterDictionary(QUrl("https://x.org/")).isEmpty());
}

TEST(PercentEscapesTest, EscapesTheReservedCharactersAndRoundTrips)
{
    const QString reserved = QStringLiteral("!*'();:@&=+$,/?%#[]");
    const QString escaped = stringByAddingPercentEscapes(reserved);
    // Every reserved character, '%' included, becomes an uppercase escape.
    EXPECT_EQ(escaped, "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    const QString text = QString::fromUtf8("Sigur R\u00f3s / \u00c1g\u00e6tis byrjun");
    // Letters, digits and - _ . ~ pass through, and a space becomes %20.
    EXPECT_EQ(stringByAddingPercentEscapes(QStringLiteral("a b-c_d.e~")), "a%20b-c_d.e~");
    // Non-ASCII letters must come back unchanged after escaping and unescaping.
    EXPECT_EQ(stringByReplacingPercentEscapes(stringByAddingPercentEscapes(text)), text);
}

TEST(ScannerTest, ScansUpToPastAndBack)
{
    hollin::Scanner scanner(QStringLiteral("<div class=\"lyrics\">\n  Hello <br> World </div>"));
    // Matching ignores case by default. The failed scanString leaves the location at 0 even though
    // "class" occurs later.
    EXPECT_FALSE(scanner.scanString(QStringLiteral("class")));
    EXPECT_EQ(scanner.scanLocation(), 0);
    // The uppercase pattern still matches, leaving the location just past the opening tag.
    EXPECT_TRUE(scanner.scanUpToAndPastString(QStringLiteral("<DIV CLASS=\"LYRICS\">")));
    QString text;
    EXPECT_TRUE(scanner.scanUpToString(QStringLiteral("</div>"), &text));
    // White space before the scan is skipped; the text keeps its inner spaces.
    EXPECT_EQ(text, QStringLiteral("Hello <br> World "));
    EXPECT_TRUE(scanner.scanString(QStringLiteral("</div>")));
    EXPECT_TRUE(scanner.isAtEnd());
    // At the end nothing is left to search, so the scan fails.
    EXPECT_FALSE(scanner.scanUpToAndPastString(QStringLiteral("</div>")));

    // Searching back from the end stops at the start of the last <br>.
    EXPECT_TRUE(scanner.scanBackToString(QStringLiteral("<br>")));
    EXPECT_EQ(scanner.string().mid(scanner.scanLocation(), 4), QStringLiteral("<br>"));
    const auto at = scanner.scanLocation();
    EXPECT_FALSE(scanner.scanBackToString(QStringLiteral("<table>")));
    EXPECT_EQ(scanner.scanLocation(), at);
}

TEST(ScannerTest, UpToStringScansToTheEndWhenTheTextIsMissing)
{
    hollin::Scanner scanner(QStringLiteral("abc"));
    QString text;
    // When the target is missing, the rest of the string is taken and the scan succeeds. Once at
    // the end, the same scan fails.
    EXPECT_TRUE(scanner.scanUpToString(QStringLiteral("x"), &text));
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_FALSE(scanner.scanUpToString(QStringLiteral("x")));

    hollin::Scanner sensitive(QStringLiteral("Abc"));
    // With case sensitivity on, "abc" no longer matches "Abc", while "Ab" does.
    sensitive.setCaseSensitive(true);
    EXPECT_FALSE(sensitive.scanString(QStringLiteral("abc")));
    EXPECT_TRUE(sensitive.scanString(QStringLiteral("Ab")));
}

TEST(ArrayTest, ReverseAndOnceOnlyAdditions)
{
    const QList<int> list { 1, 2, 3 };
    // reversedArray returns a new list and leaves its argument as it was.
    EXPECT_EQ(reversedArray(list), (QList<int> { 3, 2, 1 }));
    EXPECT_EQ(list, (QList<int> { 1, 2, 3 }));

    QList<QString> names { "a", "b", "c" };
    EXPECT_FALSE(addObjectOnce(names, QStringLiteral("b")));
    EXPECT_TRUE(addObjectOnce(names, QStringLiteral("d")));
    EXPECT_EQ(names, (QList<QString> { "a", "b", "c", "d" }));
    // An element already present is moved to the index: "d" goes to the front, and index 99, past
    // the end, puts "a" last.
    insertObjectOnce(names, QStringLiteral("d"), 0);
    EXPECT_EQ(names, (QList<QString> { "d", "a", "b", "c" }));
    insertObjectOnce(names, QStringLiteral("a"), 99);
    EXPECT_EQ(names, (QList<QString> { "d", "b", "c", "a" }));
}

} // namespace
