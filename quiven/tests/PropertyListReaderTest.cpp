/*
 * Tests the reader that turns a property-list XML document into a tree of QVariant values. plist()
 * wraps a body in the XML declaration and plist root so each case states only its value. The first
 * test reads one dictionary holding every value kind and checks each converted type and value; the
 * second feeds malformed documents and expects an invalid result with a reason; the third checks
 * the size limit and a file that does not exist.
 */
#include "theme/PropertyListReader.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quiven::PropertyListReader;

namespace {

// Nothing is added around body, so an empty body yields a plist element with no value at all,
// which the reader must refuse.
QByteArray plist(const char *body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body
        + "</plist>";
}

} // namespace

TEST(PropertyListReader, ReadsEveryValueKind)
{
    QString error;
    // read returns an invalid QVariant on failure and writes the reason through the error pointer.
    const QVariant root = PropertyListReader::read(plist(R"(
        <dict>
          <!-- a comment is skipped -->
          <key>name</key><string>Side &amp; B</string>
          <key>empty</key><string/>
          <key>count</key><integer>-42</integer>
          <key>level</key><real>0.25</real>
          <key>on</key><true/>
          <key>off</key><false/>
          <key>when</key><date>2021-03-04T05:06:07Z</date>
          <key>bytes</key><data>
            aGVs
            bG8=
          </data>
          <key>list</key><array><integer>1</integer><array><real>2.5</real></array><dict/></array>
        </dict>)"),
                                                   &error);
    ASSERT_TRUE(root.isValid()) << qPrintable(error);
    const QVariantMap map = root.toMap();
    EXPECT_EQ(map.value(QStringLiteral("name")).toString(), QStringLiteral("Side & B"));
    // An empty string element still yields a QString, not an invalid variant or one of another
    // type.
    EXPECT_EQ(map.value(QStringLiteral("empty")).metaType().id(), QMetaType::QString);
    EXPECT_TRUE(map.value(QStringLiteral("empty")).toString().isEmpty());
    // Integers come back as 64-bit LongLong and reals as Double, so callers can rely on these meta
    // types.
    EXPECT_EQ(map.value(QStringLiteral("count")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(map.value(QStringLiteral("count")).toLongLong(), -42);
    EXPECT_EQ(map.value(QStringLiteral("level")).metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("level")).toDouble(), 0.25);
    EXPECT_EQ(map.value(QStringLiteral("on")), QVariant(true));
    EXPECT_EQ(map.value(QStringLiteral("off")), QVariant(false));
    EXPECT_EQ(map.value(QStringLiteral("when")).toDateTime(),
              QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC));
    // The base64 text is split over lines with indentation, so the reader must skip whitespace
    // inside data before decoding.
    EXPECT_EQ(map.value(QStringLiteral("bytes")).toByteArray(), QByteArray("hello"));
    // Nesting keeps its shape: three elements, the middle one a one-element list, the last an
    // empty map rather than an invalid value.
    const QVariantList list = map.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toLongLong(), 1);
    EXPECT_DOUBLE_EQ(list[1].toList().value(0).toDouble(), 2.5);
    EXPECT_EQ(list[2].metaType().id(), QMetaType::QVariantMap);
    EXPECT_TRUE(list[2].toMap().isEmpty());
}

TEST(PropertyListReader, RefusesMalformedDocumentsWithAReason)
{
    struct Case {
        const char *what;
        QByteArray xml;
    };
    // kMaxDepth + 1 nested arrays, one level more than kMaxDepth, so this case tests the depth
    // limit itself.
    QByteArray deep = "<plist>";
    for (int i = 0; i < PropertyListReader::kMaxDepth + 1; ++i)
        deep += "<array>";
    for (int i = 0; i < PropertyListReader::kMaxDepth + 1; ++i)
        deep += "</array>";
    deep += "</plist>";
    // Each document breaks one rule; the not-plist-root and unclosed cases skip the plist()
    // wrapper because they need a different root or no closing tag.
    const Case cases[] = {
        { "empty input", QByteArray() },
        { "not XML", QByteArray("{ \"json\": 1 }") },
        { "root is not plist", QByteArray("<dict></dict>") },
        { "plist without value", plist("") },
        { "two root values", plist("<string>a</string><string>b</string>") },
        { "dict value without key", plist("<dict><string>x</string></dict>") },
        { "key without value", plist("<dict><key>k</key></dict>") },
        { "bad integer", plist("<integer>12x</integer>") },
        { "bad real", plist("<real>one</real>") },
        { "bad date", plist("<date>yesterday</date>") },
        { "bad base64", plist("<data>!!!</data>") },
        { "element inside a string", plist("<string>a<b/></string>") },
        { "text inside true", plist("<true>yes</true>") },
        { "unknown element", plist("<colour>red</colour>") },
        { "unclosed dict", QByteArray("<plist><dict><key>a</key><integer>1</integer>") },
        { "nested too deeply", deep },
        { "entity declared in a DTD",
          QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"boom\">]>"
                     "<plist><string>&e;</string></plist>") },
    };
    for (const Case &c : cases) {
        QString error;
        const QVariant v = PropertyListReader::read(c.xml, &error);
        // Both checks must pass: an invalid value with an empty error, or an error with a valid
        // value, each fails the case.
        EXPECT_FALSE(v.isValid()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(PropertyListReader, RefusesOversizedInputAndMissingFiles)
{
    // The string content alone is kMaxBytes long, so with the tags around it the input is larger
    // than the limit.
    QByteArray huge = plist("<string>");
    huge += QByteArray(PropertyListReader::kMaxBytes, 'a');
    huge += "</string></plist>";
    QString error;
    EXPECT_FALSE(PropertyListReader::read(huge, &error).isValid());
    // The error is expected to mention "larger", which ties this refusal to the size check rather
    // than to the XML.
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << qPrintable(error);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    error.clear();
    // A file name inside a fresh, empty temporary folder cannot exist, so readFile must report the
    // failed open.
    EXPECT_FALSE(
        PropertyListReader::readFile(dir.filePath(QStringLiteral("none.plist")), &error).isValid());
    EXPECT_FALSE(error.isEmpty());
}
