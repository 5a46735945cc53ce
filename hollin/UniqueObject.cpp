/*
 * Keeps a process-wide registry of shared objects, per class name and keyed by UUID, and a factory
 * per class for rebuilding them from user defaults. setUUID registers an object under its
 * identifier. When another object already holds that identifier, it points m_realObject at that
 * object instead. archiveUniqueObjects writes each registered object as its UUID plus the map from
 * encodeProperties. unarchiveUniqueObjects reuses registered objects and otherwise makes one with
 * the factory, registers it, then decodes its properties. The static loadObjectsForUUIDProperties
 * and UUIDPropertiesLoadedForAllClasses run the matching per-object hooks over one class's
 * registered objects.
 */
#include "UniqueObject.h"

#include "HVDefaultsExtensions.h"

#include <QHash>
#include <QLoggingCategory>
#include <QUuid>

#include <map>

Q_LOGGING_CATEGORY(lcHollinUnique, "quiven.unique", QtInfoMsg)

namespace hollin {

namespace {

struct Registry {
    // Ordered by identifier so that listings and archives come out the same every time.
    QHash<QString, std::map<QString, UniqueObject::Ptr>> objects;
    // One factory per class name; registering again replaces the earlier factory.
    QHash<QString, UniqueObject::Factory> factories;
};

Registry &registry()
{
    // Built on first use and shared by every function in this file.
    static Registry r;
    return r;
}

const QString kUUIDKey = QStringLiteral("UUID");
const QString kPropertiesKey = QStringLiteral("properties");

} // namespace

UniqueObject::UniqueObject(QString className)
    : m_className(std::move(className))
{
}

UniqueObject::~UniqueObject() = default;

QString UniqueObject::UUID()
{
    // The identifier is made on first request, uppercase and without braces, and setUUID registers
    // the object under it.
    if (m_uuid.isEmpty())
        setUUID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return m_uuid;
}

void UniqueObject::setUUID(const QString &uuid)
{
    // An empty identifier is ignored, so the registry never holds an empty key.
    if (uuid.isEmpty())
        return;
    auto &table = registry().objects[m_className];
    const auto existing = table.find(uuid);
    // The identifier belongs to another object. This one is not registered and keeps its old
    // m_uuid; m_realObject refers to the registered one.
    if (existing != table.end() && existing->second.get() != this) {
        m_realObject = existing->second;
        return;
    }
    // lock() gives null when no shared pointer owns this object. The identifier is then recorded
    // but cannot be looked up.
    const Ptr self = weak_from_this().lock();
    if (!self) {
        qCWarning(lcHollinUnique, "%s: not owned by a shared pointer, not registered",
                  qPrintable(m_className));
        m_uuid = uuid;
        return;
    }
    // On a change of identifier, the old entry is removed only if it still points at this object.
    if (!m_uuid.isEmpty() && m_uuid != uuid) {
        const auto old = table.find(m_uuid);
        if (old != table.end() && old->second.get() == this)
            table.erase(old);
    }
    m_uuid = uuid;
    // The registry holds a shared pointer, so a registered object stays alive until
    // clearUniqueObjects drops its class.
    table[uuid] = self;
}

QVariantMap UniqueObject::encodeProperties() const
{
    return {};
}

void UniqueObject::decodeProperties(const QVariantMap &) { }

void UniqueObject::loadObjectsForUUIDProperties() { }

void UniqueObject::UUIDPropertiesLoadedForAllClasses() { }

UniqueObject::Ptr UniqueObject::uniqueObjectProperty(const QString &) const
{
    return {};
}

std::vector<UniqueObject::Ptr> UniqueObject::uniqueObjects(const QString &className)
{
    std::vector<Ptr> out;
    const auto it = registry().objects.constFind(className);
    if (it == registry().objects.cend())
        return out;
    // std::map walks in identifier order, so the listing is the same on every call.
    for (const auto &[uuid, object] : *it)
        out.push_back(object);
    return out;
}

void UniqueObject::registerFactory(const QString &className, Factory factory)
{
    registry().factories.insert(className, std::move(factory));
}

void UniqueObject::archiveUniqueObjects(const QString &className, platform::UserDefaults &defaults)
{
    QVariantList archived;
    for (const Ptr &object : uniqueObjects(className)) {
        archived.append(QVariantMap { { kUUIDKey, object->UUID() },
                                      { kPropertiesKey, object->encodeProperties() } });
    }
    archiveObject(defaults, archived, className);
}

std::vector<UniqueObject::Ptr>
UniqueObject::unarchiveUniqueObjects(const QString &className, platform::UserDefaults &defaults)
{
    std::vector<Ptr> read;
    const Factory factory = registry().factories.value(className);
    if (!factory) {
        qCWarning(lcHollinUnique, "%s: no factory to unarchive with", qPrintable(className));
        return read;
    }
    // A missing or non-list archive gives an empty list, and the call returns no objects.
    const QVariantList archived = unarchiveObjectForKey(defaults, className).toList();
    for (const QVariant &entry : archived) {
        const QVariantMap map = entry.toMap();
        const QString uuid = map.value(kUUIDKey).toString();
        if (uuid.isEmpty())
            continue;
        // An identifier already registered returns the existing object, and the archived
        // properties are not applied to it.
        if (const Ptr known = uniqueObjectOfClass(uuid, className)) {
            read.push_back(known);
            continue;
        }
        Ptr object = factory();
        if (!object)
            continue;
        // The new object is registered before decodeProperties runs on it.
        object->setUUID(uuid);
        object->decodeProperties(map.value(kPropertiesKey).toMap());
        read.push_back(std::move(object));
    }
    return read;
}

void UniqueObject::loadObjectsForUUIDProperties(const QString &className)
{
    for (const Ptr &object : uniqueObjects(className))
        object->loadObjectsForUUIDProperties();
}

void UniqueObject::UUIDPropertiesLoadedForAllClasses(const QString &className)
{
    for (const Ptr &object : uniqueObjects(className))
        object->UUIDPropertiesLoadedForAllClasses();
}

void UniqueObject::clearUniqueObjects(const QString &className)
{
    // Objects held elsewhere survive, but they can no longer be found by identifier.
    registry().objects.remove(className);
}

void encodeUUIDOfObject(QVariantMap &coder, const UniqueObject::Ptr &object, const QString &key)
{
    // A null object writes nothing, leaving the key absent.
    if (object)
        coder.insert(key, object->UUID());
}

void encodeUUIDsFromObjects(QVariantMap &coder, const std::vector<UniqueObject::Ptr> &objects,
                            const QString &key)
{
    // UUIDs leaves out null entries, so the stored list can be shorter than objects.
    coder.insert(key, UUIDs(objects));
}

UniqueObject::Ptr uniqueObjectForKey(const QVariantMap &coder, const QString &className,
                                     const QString &key)
{
    // A missing key reads as an empty identifier, which setUUID never registers, so the result is
    // null.
    return uniqueObjectOfClass(coder.value(key).toString(), className);
}

std::vector<UniqueObject::Ptr> uniqueObjectsForKey(const QVariantMap &coder,
                                                   const QString &className, const QString &key)
{
    // Identifiers not registered for the class are dropped, so the result can be shorter than the
    // stored list.
    return uniqueObjectsFromUUIDs(coder.value(key).toStringList(), className);
}

QStringList UUIDs(const std::vector<UniqueObject::Ptr> &objects)
{
    QStringList uuids;
    for (const auto &object : objects) {
        // UUID() gives an identifier to, and registers, any object that lacks one.
        if (object)
            uuids << object->UUID();
    }
    return uuids;
}

std::vector<UniqueObject::Ptr> uniqueObjectsFromUUIDs(const QStringList &uuids,
                                                      const QString &className)
{
    std::vector<UniqueObject::Ptr> objects;
    for (const QString &uuid : uuids) {
        if (auto object = uniqueObjectOfClass(uuid, className))
            objects.push_back(std::move(object));
    }
    return objects;
}

UniqueObject::Ptr objectWithUUID(const std::vector<UniqueObject::Ptr> &objects, const QString &uuid)
{
    for (const auto &object : objects) {
        // hasUUID is checked first so that a search does not create and register identifiers for
        // objects that have none.
        if (object && object->hasUUID() && object->UUID() == uuid)
            return object;
    }
    return {};
}

UniqueObject::Ptr objectWithUUID(const std::vector<UniqueObject::Ptr> &objects, const QString &uuid,
                                 const QString &inProperty)
{
    for (const auto &object : objects) {
        if (!object)
            continue;
        // The base uniqueObjectProperty returns null, so only a subclass that overrides it can
        // match here.
        const auto property = object->uniqueObjectProperty(inProperty);
        if (property && property->hasUUID() && property->UUID() == uuid)
            return object;
    }
    return {};
}

UniqueObject::Ptr uniqueObject(const QString &uuid)
{
    // Searches each class's table in QHash order. If one identifier is registered under two
    // classes, which object comes back is unspecified.
    for (const auto &table : std::as_const(registry().objects)) {
        const auto it = table.find(uuid);
        if (it != table.end())
            return it->second;
    }
    return {};
}

UniqueObject::Ptr uniqueObjectOfClass(const QString &uuid, const QString &className)
{
    const auto table = registry().objects.constFind(className);
    if (table == registry().objects.cend())
        return {};
    const auto it = table->find(uuid);
    return it == table->end() ? UniqueObject::Ptr() : it->second;
}

} // namespace hollin
