/*
 * Tests readPropertyList and readPropertyListFile, which parse an XML property list into nested
 * QVariants. Each value element maps to a fixed type: maps, lists, QString, qint64, double, bool,
 * a UTC QDateTime and base64-decoded QByteArray. Malformed structure, nesting past
 * kMaxPropertyListDepth, any entity, and input over the byte limit or a caller's file limit all
 * give an invalid QVariant and a non-empty error.
 */
#include "hollin/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Wraps a body in an XML declaration and a plist root with no DOCTYPE, so each malformed case
// differs only in the body.
QByteArray plist(const char *body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") + body
        + "</plist>";
}

TEST(PropertyListTest, ReadsEveryValueForm)
{
    // The public document type is what settings editors write; it declares no entities.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- a comment is skipped -->
  <key>grey</key><real>0.5</real>
  <key>rgb</key><array><real>0.2</real><real>0.4</real><integer>1</integer></array>
  <key>name</key><string>Caf&#233; &amp; bar</string>
  <key>blank</key><string/>
  <key>count</key><integer>-42</integer>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2024-01-05T10:00:00Z</date>
  <key>bytes</key><data>
    SGVs
    bG8=
  </data>
  <key>empty</key><dict/>
  <key>nested</key><array><array><real>2.5</real></array><dict/></array>
</dict>
</plist>)";
    QString error;
    // Success leaves the error string empty, as the next check confirms.
    const QVariant root = hollin::readPropertyList(xml, &error);
    ASSERT_TRUE(root.isValid()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const QVariantMap map = root.toMap();
    EXPECT_EQ(map.value("grey"), QVariant(0.5));
    // Integers come back as qint64 even inside arrays, so the list must hold qint64(1), not an
    // int.
    EXPECT_EQ(map.value("rgb"), QVariant(QVariantList { 0.2, 0.4, qint64(1) }));
    EXPECT_EQ(map.value("name"), QVariant(QString::fromUtf8("Caf\u00e9 & bar")));
    // An empty string element gives an empty QString, not an invalid value.
    EXPECT_EQ(map.value("blank").metaType().id(), QMetaType::QString);
    EXPECT_TRUE(map.value("blank").toString().isEmpty());
    EXPECT_EQ(map.value("count").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(map.value("count").toLongLong(), -42);
    EXPECT_EQ(map.value("on"), QVariant(true));
    EXPECT_EQ(map.value("off"), QVariant(false));
    EXPECT_EQ(map.value("when").toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 0), Qt::UTC));
    // The base64 text is split across lines with surrounding whitespace, which the reader ignores
    // before decoding.
    EXPECT_EQ(map.value("bytes"), QVariant(QByteArray("Hello")));
    EXPECT_EQ(map.value("empty"), QVariant(QVariantMap()));
    const QVariantList nested = map.value("nested").toList();
    ASSERT_EQ(nested.size(), 2);
    EXPECT_DOUBLE_EQ(nested[0].toList().value(0).toDouble(), 2.5);
    EXPECT_EQ(nested[1].metaType().id(), QMetaType::QVariantMap);
}

TEST(PropertyListTest, RefusesMalformedDocumentsWithAReason)
{
    struct Case {
        const char *what;
        QByteArray xml;
    };
    // One array level more than kMaxPropertyListDepth, properly closed, must still fail on depth
    // alone.
    QByteArray deep = "<plist>";
    for (int i = 0; i < hollin::kMaxPropertyListDepth + 1; ++i)
        deep += "<array>";
    for (int i = 0; i < hollin::kMaxPropertyListDepth + 1; ++i)
        deep += "</array>";
    deep += "</plist>";
    // Ten thousand arrays that are never closed must fail too, reached through the depth limit
    // rather than the end of input.
    QByteArray unclosedDeep = "<plist>";
    for (int i = 0; i < 10000; ++i)
        unclosedDeep += "<array>";
    const Case cases[] = {
        { "empty input", QByteArray() },
        { "not XML", QByteArray("{ \"json\": 1 }") },
        { "root is not plist", QByteArray("<dict></dict>") },
        { "another root element", QByteArray("<notplist><string>x</string></notplist>") },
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
        { "text between elements", plist("<dict>stray<key>a</key><true/></dict>") },
        { "unknown element", plist("<colour>red</colour>") },
        { "unclosed dict", QByteArray("<plist><dict><key>a</key><integer>1</integer>") },
        { "nested one level too deep", deep },
        { "nested far too deep and unclosed", unclosedDeep },
        { "entity declared in a DTD",
          QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"boom\">]>"
                     "<plist><string>&e;</string></plist>") },
        { "entity declared but unused",
          QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"boom\">]>"
                     "<plist><string>x</string></plist>") },
        { "undeclared entity", plist("<string>&nothere;</string>") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(hollin::readPropertyList(c.xml, &error).isValid());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyListTest, RefusesOversizedInputAndMissingFiles)
{
    // The content alone is already kMaxPropertyListBytes, so the whole document is over the limit,
    // and the reason must mention "larger".
    QByteArray huge = plist("<string>");
    huge += QByteArray(hollin::kMaxPropertyListBytes, 'a');
    huge += "</string></plist>";
    QString error;
    EXPECT_FALSE(hollin::readPropertyList(huge, &error).isValid());
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file over the caller's own limit is refused before it is read.
    const QString small = dir.filePath(QStringLiteral("small.plist"));
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plist("<string>twelve bytes</string>"));
    }
    EXPECT_TRUE(hollin::readPropertyListFile(small, &error).isValid()) << error.toStdString();
    // The third argument is the caller's byte limit. 16 is below this file's size, so the file is
    // refused with the same "larger" reason.
    EXPECT_FALSE(hollin::readPropertyListFile(small, &error, 16).isValid());
    EXPECT_TRUE(error.contains(QStringLiteral("larger")));

    // The error is cleared so a message left from the size check cannot satisfy the missing-file
    // check.
    error.clear();
    EXPECT_FALSE(
        hollin::readPropertyListFile(dir.filePath(QStringLiteral("none.plist")), &error).isValid());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
