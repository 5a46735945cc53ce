/*
 * Exercises the defaults helpers and the property-list reader. It covers registering fallback
 * values from a settings resource, turning YES and NO into booleans, archiving values into the
 * defaults or a plain map and reading them back, map accessors that read like the defaults, and
 * parsing valid and malformed property lists. The fixture gives each test a fresh defaults file
 * inside a temporary directory that goes away with it.
 */
#include "hollin/HVDefaultsExtensions.h"
#include "hollin/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRectF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so the directory exists and has its path before the defaults object is
    // built from it.
    platform::UserDefaults defaults { dir.filePath(QStringLiteral("test.conf")) };
};

TEST_F(DefaultsTest, RegistersTheDefaultValuesOfOurSettingsResource)
{
    // The resource folder comes from an environment variable set for the test run; without it
    // nothing registers and the count check fails.
    const QString bundle = qEnvironmentVariable("QUIVEN_TEST_SOURCE_DIR") + "/resources";
    const QVariantMap registered = registerDefaultsFromSettingsBundle(defaults, bundle);
    EXPECT_EQ(registered.size(), 5);
    EXPECT_EQ(defaults.integerForKey("VIEWCHANGER_DEFAULT"), 1);
    EXPECT_EQ(defaults.integerForKey("QVTUNINGQUALITY_K"), 1);
    EXPECT_EQ(defaults.stringForKey("TBThemePref_K"), "TBMacToolboxWhiteTheme2");
    // "NO" in the file is a boolean, not the text.
    EXPECT_EQ(defaults.objectForKey("detailMode").typeId(), QMetaType::Bool);
    EXPECT_FALSE(defaults.boolForKey("LCScrollPagingEnabled"));
    // Group entries have no key and register nothing.
    EXPECT_FALSE(registered.contains("Browsing"));
    // Fallbacks only: nothing is written to the file.
    EXPECT_FALSE(defaults.hasStoredValue("VIEWCHANGER_DEFAULT"));
}

TEST_F(DefaultsTest, NoSettingsResourceRegistersNothing)
{
    // The temporary directory holds no settings resource, so both the returned map and the
    // registered fallbacks stay empty.
    EXPECT_TRUE(registerDefaultsFromSettingsBundle(defaults, dir.path()).isEmpty());
    EXPECT_TRUE(defaults.registeredDefaults().isEmpty());
}

TEST(SettingsValueTest, YesAndNoBecomeBooleans)
{
    // Only the exact upper-case words convert. Lower case stays text, and non-text values pass
    // through unchanged.
    EXPECT_EQ(defaultValueForSettingsBundleDefaultValue(QString("YES")), QVariant(true));
    EXPECT_EQ(defaultValueForSettingsBundleDefaultValue(QString("NO")), QVariant(false));
    EXPECT_EQ(defaultValueForSettingsBundleDefaultValue(QString("yes")), QVariant(QString("yes")));
    EXPECT_EQ(defaultValueForSettingsBundleDefaultValue(7), QVariant(7));
}

TEST_F(DefaultsTest, ArchivedValuesComeBackWhole)
{
    // Each entry is a type the archive must keep intact: a 64-bit unsigned value with its top bit
    // set, a rectangle with a fractional coordinate, and a UTC date-time.
    const QVariantMap collection {
        { "name", QStringLiteral("Late night") },
        { "albums", QVariantList { qulonglong(0xFEDCBA9876543210ull), qulonglong(2) } },
        { "frame", QRectF(1.5, 2, 300, 400) },
        { "created", QDateTime(QDate(2024, 1, 5), QTime(10, 0), Qt::UTC) },
    };
    archiveObject(defaults, collection, "COLLECTION");
    // Written out first, so the second defaults object reads the archive back from the file.
    ASSERT_TRUE(defaults.synchronize());

    platform::UserDefaults reopened(defaults.filePath());
    EXPECT_EQ(unarchiveObjectForKey(reopened, "COLLECTION"), QVariant(collection));

    QVariantMap dictionary;
    archiveObject(dictionary, collection, "c");
    // In a plain map the archive is stored as bytes, not as the map value itself.
    EXPECT_EQ(dictionary.value("c").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(unarchiveObjectForKey(dictionary, "c"), QVariant(collection));
}

TEST_F(DefaultsTest, UnreadableArchivesAreIgnored)
{
    defaults.setObject(QByteArray("not an archive at all"), "broken");
    QByteArray truncated = archivedDataWithRootObject(QVariantList { 1, 2, 3, "four" });
    // Cutting the last five bytes of a real archive gives a partly valid stream, not just foreign
    // bytes.
    truncated.chop(5);
    defaults.setObject(truncated, "truncated");
    archiveObject(defaults, QStringLiteral("fine"), "fine");

    // All three failures read as an invalid QVariant, and the good entry beside them is
    // unaffected.
    EXPECT_FALSE(unarchiveObjectForKey(defaults, "broken").isValid());
    EXPECT_FALSE(unarchiveObjectForKey(defaults, "truncated").isValid());
    EXPECT_FALSE(unarchiveObjectForKey(defaults, "missing").isValid());
    EXPECT_EQ(unarchiveObjectForKey(defaults, "fine"), QVariant(QStringLiteral("fine")));
}

TEST(DictionaryAccessTest, ReadsAndWritesLikeTheDefaults)
{
    QVariantMap d;
    setInteger(d, 42, "n");
    setFloat(d, 0.25f, "f");
    setBool(d, true, "b");
    d.insert("s", QStringLiteral("text"));
    d.insert("list", QVariantList { 1, 2 });
    d.insert("number", 5);

    EXPECT_EQ(integerForKey(d, "n"), 42);
    EXPECT_FLOAT_EQ(floatForKey(d, "f"), 0.25f);
    EXPECT_TRUE(boolForKey(d, "b"));
    EXPECT_EQ(stringForKey(d, "s"), "text");
    EXPECT_EQ(arrayForKey(d, "list").size(), 2);
    // No conversion for the object forms.
    EXPECT_TRUE(stringForKey(d, "number").isNull());
    EXPECT_TRUE(arrayForKey(d, "s").isEmpty());
    // Missing keys read as nothing.
    EXPECT_EQ(integerForKey(d, "missing"), 0);
    EXPECT_FALSE(boolForKey(d, "missing"));
    // Texts read as booleans the way the defaults read them.
    d.insert("yes", QStringLiteral("YES"));
    d.insert("zero", QStringLiteral("0"));
    EXPECT_TRUE(boolForKey(d, "yes"));
    EXPECT_FALSE(boolForKey(d, "zero"));
}

TEST(PropertyListTest, ReadsEveryValueForm)
{
    // Covers every value element once. The array mixes reals with an integer, the name uses a
    // numeric character reference and an escaped ampersand, and the data text is split over
    // indented lines.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>grey</key><real>0.5</real>
  <key>rgb</key><array><real>0.2</real><real>0.4</real><integer>1</integer></array>
  <key>name</key><string>Caf&#233; &amp; bar</string>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2024-01-05T10:00:00Z</date>
  <key>bytes</key><data>
    SGVs
    bG8=
  </data>
  <key>empty</key><dict/>
</dict>
</plist>)";
    QString error;
    const QVariantMap map = hollin::readPropertyList(xml, &error).toMap();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(map.value("grey"), QVariant(0.5));
    // Integers come back as qint64 and reals as double, so the list compares equal only with those
    // exact types.
    EXPECT_EQ(map.value("rgb"), QVariant(QVariantList { 0.2, 0.4, qint64(1) }));
    EXPECT_EQ(map.value("name"), QVariant(QString::fromUtf8("Caf\u00e9 & bar")));
    EXPECT_EQ(map.value("on"), QVariant(true));
    EXPECT_EQ(map.value("off"), QVariant(false));
    EXPECT_EQ(map.value("when").toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 0), Qt::UTC));
    // The line breaks and indentation inside the data element must not end up in the bytes.
    EXPECT_EQ(map.value("bytes"), QVariant(QByteArray("Hello")));
    EXPECT_EQ(map.value("empty"), QVariant(QVariantMap()));
}

TEST(PropertyListTest, RefusesMalformedInput)
{
    const char *bad[] = {
        "",
        "<plist><dict><key>a</key></dict></plist>", // key without value
        "<plist><dict><string>a</string></dict></plist>", // value without key
        "<plist><integer>twelve</integer></plist>", // not a number
        "<plist><dict><key>a</key><string>x</string></plist>", // unclosed
        "<plist><blob/></plist>", // unknown element
        "<notplist><string>x</string></notplist>",
    };
    for (const char *xml : bad) {
        SCOPED_TRACE(xml);
        QString error;
        // Each bad input must give both an invalid result and a non-empty error message.
        EXPECT_FALSE(hollin::readPropertyList(QByteArray(xml), &error).isValid());
        EXPECT_FALSE(error.isEmpty());
    }

    // Nesting deep enough to threaten the stack is refused, not followed.
    QByteArray deep = "<plist>";
    // Ten thousand unclosed array elements. Only the invalid result is checked; no error text is
    // requested.
    for (int i = 0; i < 10000; ++i)
        deep += "<array>";
    EXPECT_FALSE(hollin::readPropertyList(deep).isValid());
}

} // namespace
