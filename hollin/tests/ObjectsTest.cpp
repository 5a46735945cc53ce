/*
 * Tests two global registries. The first is an associated-value store keyed by an object address
 * and a string: strong values are held as shared_ptr, weak QObject values read null once deleted,
 * and a QObject owner drops its values when it is destroyed. The second is the UniqueObject
 * registry, which maps identifiers to shared objects per class name, resolves duplicates to the
 * first registered object, and archives to and restores from UserDefaults through a registered
 * factory. Both registries outlive a single test, so each test removes what it added: associated
 * values with removeAssociatedValues, Albums in the fixture's TearDown.
 */
#include "hollin/HVAssociatedValues.h"
#include "hollin/UniqueObject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AssociatedValuesTest, RetainedAndWeakValues)
{
    // Only the address is used as a key, so a plain int works as an owner.
    int owner = 0; // any object will do
    associateValue(&owner, std::make_shared<QString>("kept"), "k");
    auto kept = associatedValueForKey<std::shared_ptr<QString>>(&owner, "k");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, "kept");
    // The untyped lookup returns an optional, which is empty for a key never set.
    EXPECT_FALSE(associatedValueForKey(&owner, "other").has_value());
    // The wrong type reads as a default value, not a crash.
    EXPECT_EQ(associatedValueForKey<int>(&owner, "k"), 0);

    // The weak association does not own target. After the delete the lookup reads nullptr instead
    // of a dangling pointer.
    auto *target = new QObject;
    weaklyAssociateValue(&owner, target, "w");
    EXPECT_EQ(associatedValueForKey<QObject *>(&owner, "w"), target);
    delete target;
    EXPECT_EQ(associatedValueForKey<QObject *>(&owner, "w"), nullptr);

    removeAssociatedValues(&owner);
    EXPECT_FALSE(associatedValueForKey(&owner, "k").has_value());
}

// Setting a key again drops the store's reference to the old shared_ptr; the weak_ptr shows it was
// the last one. With a QObject owner, deleting the object releases its values, and a later lookup
// at the old address finds nothing.
TEST(AssociatedValuesTest, ReplacingReleasesTheOldValueAndAQObjectTakesItsValuesAlong)
{
    int owner = 0;
    auto first = std::make_shared<int>(1);
    std::weak_ptr<int> watchFirst = first;
    associateValue(&owner, std::move(first), "v");
    associateValue(&owner, std::make_shared<int>(2), "v");
    EXPECT_TRUE(watchFirst.expired());
    EXPECT_EQ(*associatedValueForKey<std::shared_ptr<int>>(&owner, "v"), 2);
    removeAssociatedValues(&owner);

    auto value = std::make_shared<int>(3);
    std::weak_ptr<int> watchValue = value;
    // The address only, kept as a number: the object is gone when it is looked up.
    auto *object = new QObject;
    const auto address = reinterpret_cast<quintptr>(object);
    associateValue(object, std::move(value), "v");
    EXPECT_FALSE(watchValue.expired());
    delete object;
    EXPECT_TRUE(watchValue.expired());
    EXPECT_FALSE(associatedValueForKey(reinterpret_cast<const void *>(address), "v").has_value());
}

// The minimal UniqueObject used here. It registers under the class name "QVTestAlbum" and archives
// only its title. Exposing sequel through uniqueObjectProperty lets objectWithUUID search by that
// property.
class Album final : public hollin::UniqueObject {
public:
    Album()
        : UniqueObject(QStringLiteral("QVTestAlbum"))
    {
    }
    QString title;
    std::shared_ptr<Album> sequel;

    QVariantMap encodeProperties() const override { return { { "title", title } }; }
    void decodeProperties(const QVariantMap &p) override { title = p.value("title").toString(); }
    Ptr uniqueObjectProperty(const QString &name) const override
    {
        return name == QLatin1String("sequel") ? sequel : Ptr();
    }
};

class UniqueObjectTest : public ::testing::Test {
protected:
    // Clears the class's registry after every test, so ids and counts from one test never leak
    // into another.
    void TearDown() override { hollin::UniqueObject::clearUniqueObjects("QVTestAlbum"); }
    QTemporaryDir dir;
    // Members are built in declaration order, so the temporary dir exists before the defaults file
    // path is taken from it.
    platform::UserDefaults defaults { dir.filePath(QStringLiteral("test.conf")) };
};

// The identifier is made on first request and then kept. It is registered under the object's
// class, so a lookup with another class name returns null.
TEST_F(UniqueObjectTest, AnIdentifierIsMadeOnceAndRegistered)
{
    auto album = std::make_shared<Album>();
    const QString uuid = album->UUID();
    EXPECT_FALSE(uuid.isEmpty());
    EXPECT_EQ(album->UUID(), uuid);
    EXPECT_EQ(hollin::uniqueObject(uuid), album);
    EXPECT_EQ(hollin::uniqueObjectOfClass(uuid, "QVTestAlbum"), album);
    EXPECT_EQ(hollin::uniqueObjectOfClass(uuid, "OtherClass"), nullptr);
    EXPECT_EQ(hollin::UniqueObject::uniqueObjects("QVTestAlbum").size(), 1u);
}

// A second object given a registered id does not replace the first. It forwards realObject to the
// original and keeps no id of its own, and the registry still holds one Album.
TEST_F(UniqueObjectTest, ASecondObjectWithTheSameIdentifierStandsInForTheFirst)
{
    auto original = std::make_shared<Album>();
    original->setUUID("A-1");
    auto copy = std::make_shared<Album>();
    copy->setUUID("A-1");
    EXPECT_EQ(copy->realObject(), original);
    EXPECT_FALSE(copy->hasUUID());
    EXPECT_EQ(hollin::uniqueObjectOfClass("A-1", "QVTestAlbum"), original);
    EXPECT_EQ(hollin::UniqueObject::uniqueObjects("QVTestAlbum").size(), 1u);
}

// The factory lets unarchiving build Albums from their class name. After the clear, the read gives
// new objects carrying the archived titles. A second read returns the objects already registered
// under those ids, not fresh copies.
TEST_F(UniqueObjectTest, ArchivesAndReadsBackThroughTheDefaults)
{
    hollin::UniqueObject::registerFactory("QVTestAlbum", [] { return std::make_shared<Album>(); });
    auto abbey = std::make_shared<Album>();
    abbey->title = "Abbey Road";
    abbey->setUUID("U-1");
    auto help = std::make_shared<Album>();
    help->title = "Help!";
    help->setUUID("U-2");
    hollin::UniqueObject::archiveUniqueObjects("QVTestAlbum", defaults);

    hollin::UniqueObject::clearUniqueObjects("QVTestAlbum");
    const auto read = hollin::UniqueObject::unarchiveUniqueObjects("QVTestAlbum", defaults);
    ASSERT_EQ(read.size(), 2u);
    auto back = std::dynamic_pointer_cast<Album>(hollin::uniqueObjectOfClass("U-1", "QVTestAlbum"));
    ASSERT_TRUE(back);
    EXPECT_NE(back, abbey);
    EXPECT_EQ(back->title, "Abbey Road");

    // Reading again finds the registered objects instead of making new ones.
    const auto again = hollin::UniqueObject::unarchiveUniqueObjects("QVTestAlbum", defaults);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(hollin::objectWithUUID(again, "U-1"), back);
}

// A coder stores ids under a key, and reading them back resolves through the registry, keeping
// list order (second before first). Ids with no object are skipped. A property name makes
// objectWithUUID match the object whose sequel has that id, here third through second's id.
TEST_F(UniqueObjectTest, CodersAndListsKeepObjectsByIdentifier)
{
    auto first = std::make_shared<Album>();
    auto second = std::make_shared<Album>();
    auto third = std::make_shared<Album>();
    third->sequel = second;
    std::vector<hollin::UniqueObject::Ptr> all { first, second, third };

    QVariantMap coder;
    hollin::encodeUUIDOfObject(coder, first, "favourite");
    hollin::encodeUUIDsFromObjects(coder, { second, first }, "queue");
    EXPECT_EQ(hollin::uniqueObjectForKey(coder, "QVTestAlbum", "favourite"), first);
    const auto queue = hollin::uniqueObjectsForKey(coder, "QVTestAlbum", "queue");
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0], second);
    EXPECT_EQ(queue[1], first);

    const QStringList ids = hollin::UUIDs(all);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(hollin::uniqueObjectsFromUUIDs({ ids[2], "unknown", ids[0] }, "QVTestAlbum"),
              (std::vector<hollin::UniqueObject::Ptr> { third, first }));
    EXPECT_EQ(hollin::objectWithUUID(all, ids[1]), second);
    EXPECT_EQ(hollin::objectWithUUID(all, ids[1], "sequel"), third);
    EXPECT_EQ(hollin::objectWithUUID(all, "unknown"), nullptr);
}

} // namespace
