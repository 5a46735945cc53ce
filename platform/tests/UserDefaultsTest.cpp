/*
 * Tests the settings store against a file in a fresh temporary folder. It checks that a registered
 * default is read until a value is stored and again after the stored value is removed. It checks
 * that stored values keep their types across a reopen, that readers for the wrong shape return
 * empty, that the text form of a rectangle round-trips, and that a damaged file does not stop
 * reading or writing.
 */
#include "platform/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::UserDefaults;

class UserDefaultsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Each test gets its own folder, removed when the fixture ends, so no test sees a file another
    // test wrote.
    QString path() const { return dir.filePath(QStringLiteral("test.conf")); }
};

TEST_F(UserDefaultsTest, StoredValueBeatsRegisteredDefault)
{
    UserDefaults d(path());
    d.registerDefaults({{QStringLiteral("VIEWCHANGER_DEFAULT"), 1},
                        {QStringLiteral("detailMode"), true}});
    EXPECT_EQ(d.integerForKey(QStringLiteral("VIEWCHANGER_DEFAULT")), 1);
    EXPECT_TRUE(d.boolForKey(QStringLiteral("detailMode")));
    EXPECT_FALSE(d.hasStoredValue(QStringLiteral("VIEWCHANGER_DEFAULT")));

    d.setInteger(0, QStringLiteral("VIEWCHANGER_DEFAULT"));
    d.setBool(false, QStringLiteral("detailMode"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("VIEWCHANGER_DEFAULT")), 0);
    EXPECT_FALSE(d.boolForKey(QStringLiteral("detailMode")));

    d.removeObjectForKey(QStringLiteral("VIEWCHANGER_DEFAULT"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("VIEWCHANGER_DEFAULT")), 1);
}

TEST_F(UserDefaultsTest, ValuesSurviveAReopenWithTheirTypes)
{
    const QVariantMap collection{{QStringLiteral("name"), QStringLiteral("Late night")},
                                 {QStringLiteral("ids"), QVariantList{1, 2, 3}}};
    {
        UserDefaults d(path());
        d.setBool(true, QStringLiteral("b"));
        d.setInteger(-42, QStringLiteral("i"));
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Reading it back
        // unchanged shows the integer is not stored through a double.
        d.setInteger(Q_INT64_C(9007199254740993), QStringLiteral("big"));
        d.setFloat(0.25f, QStringLiteral("f"));
        d.setDouble(0.1, QStringLiteral("d"));
        d.setObject(QStringLiteral("Ünïcödé / with = signs"), QStringLiteral("s"));
        d.setObject(QVariantList{collection, collection}, QStringLiteral("COLLECTIONS_K"));
        d.setObject(collection, QStringLiteral("map"));
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults d(path());
    EXPECT_TRUE(d.boolForKey(QStringLiteral("b")));
    EXPECT_EQ(d.integerForKey(QStringLiteral("i")), -42);
    EXPECT_EQ(d.integerForKey(QStringLiteral("big")), Q_INT64_C(9007199254740993));
    EXPECT_FLOAT_EQ(d.floatForKey(QStringLiteral("f")), 0.25f);
    EXPECT_DOUBLE_EQ(d.doubleForKey(QStringLiteral("d")), 0.1);
    EXPECT_EQ(d.stringForKey(QStringLiteral("s")), QStringLiteral("Ünïcödé / with = signs"));
    const QVariantList list = d.arrayForKey(QStringLiteral("COLLECTIONS_K"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(1).toMap(), collection);
    EXPECT_EQ(d.dictionaryForKey(QStringLiteral("map")), collection);
    // Wrong shapes answer empty, never a converted value.
    EXPECT_TRUE(d.arrayForKey(QStringLiteral("s")).isEmpty());
    EXPECT_TRUE(d.dictionaryForKey(QStringLiteral("COLLECTIONS_K")).isEmpty());
    EXPECT_EQ(d.integerForKey(QStringLiteral("missing")), 0);
    EXPECT_FALSE(d.boolForKey(QStringLiteral("missing")));
}

TEST(UserDefaultsRect, TextFormRoundTripsAndBadTextGivesZeroRect)
{
    const QRectF r(295.5, 269.58, 849, 582);
    EXPECT_EQ(UserDefaults::stringFromRect(r), QStringLiteral("{{295.5, 269.58}, {849, 582}}"));
    EXPECT_EQ(UserDefaults::rectFromString(UserDefaults::stringFromRect(r)), r);
    // The parser accepts missing spaces, extra spaces, exponents and a leading decimal point.
    EXPECT_EQ(UserDefaults::rectFromString(QStringLiteral("{{-10,2e1},{ 3.5 , .5}}")),
              QRectF(-10, 20, 3.5, 0.5));
    // Each of these fails as a whole, not in part: a missing number, a number that does not parse,
    // missing braces, and trailing text all give the zero rectangle.
    for (const char *bad : {"", "{{1, 2}, {3}}", "{{a, 2}, {3, 4}}", "1, 2, 3, 4",
                            "{{1, 2}, {3, 4}} trailing"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(UserDefaults::rectFromString(QString::fromLatin1(bad)), QRectF());
    }
}

TEST_F(UserDefaultsTest, DamagedFileIsIgnoredNotFatal)
{
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General\nthis is = not=valid\x01\x02 @Variant(\\0\\0\\0\\x7f)\n");
    }
    // The damaged contents neither throw nor hide the registered default, and a new value can
    // still be stored and read back.
    UserDefaults d(path());
    d.registerDefaults({{QStringLiteral("k"), 5}});
    EXPECT_EQ(d.integerForKey(QStringLiteral("k")), 5);
    d.setInteger(6, QStringLiteral("k"));
    EXPECT_EQ(d.integerForKey(QStringLiteral("k")), 6);
}
