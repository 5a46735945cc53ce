#pragma once

#include "platform/UserDefaults.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace hollin {

// Objects with a process-wide identity: one registry, class name -> (identifier -> object),
// so that an object read back from storage is found again by its identifier, and a second
// copy of a registered object stands in for the first (its realObject). Objects must be
// owned by std::shared_ptr to be registered. Main thread only, like the rest of the UI.
class UniqueObject : public std::enable_shared_from_this<UniqueObject> {
public:
    using Ptr = std::shared_ptr<UniqueObject>;
    using Factory = std::function<Ptr()>;

    explicit UniqueObject(QString className);
    virtual ~UniqueObject();
    UniqueObject(const UniqueObject &) = delete;
    UniqueObject &operator=(const UniqueObject &) = delete;

    [[nodiscard]] const QString &uniqueClassName() const { return m_className; }

    // The identifier, made and registered on first request.
    [[nodiscard]] QString UUID();
    // Takes an identifier: when another object is registered under it for this class, this
    // one stands in for it (realObject) and keeps no identifier of its own; otherwise this
    // object is registered under it.
    void setUUID(const QString &uuid);
    [[nodiscard]] bool hasUUID() const { return !m_uuid.isEmpty(); }

    [[nodiscard]] Ptr realObject() const { return m_realObject.lock(); }
    void setRealObject(const Ptr &object) { m_realObject = object; }

    // What is archived of the object besides its identifier, and how it is read back.
    [[nodiscard]] virtual QVariantMap encodeProperties() const;
    virtual void decodeProperties(const QVariantMap &properties);
    // After unarchiving: resolve identifiers kept in properties into objects, then a last
    // pass once every class has been read.
    virtual void loadObjectsForUUIDProperties();
    virtual void UUIDPropertiesLoadedForAllClasses();
    // A property holding another unique object, by name (for objectWithUUID with a
    // property); none by default.
    [[nodiscard]] virtual Ptr uniqueObjectProperty(const QString &name) const;

    // Class operations.
    [[nodiscard]] static std::vector<Ptr> uniqueObjects(const QString &className);
    static void registerFactory(const QString &className, Factory factory);
    // Stores the registered objects of the class as archive data in the defaults, under the
    // class name / reads them back (through the class's factory) and registers them.
    static void archiveUniqueObjects(const QString &className, platform::UserDefaults &defaults);
    static std::vector<Ptr> unarchiveUniqueObjects(const QString &className,
                                                   platform::UserDefaults &defaults);
    static void loadObjectsForUUIDProperties(const QString &className);
    static void UUIDPropertiesLoadedForAllClasses(const QString &className);
    // Forgets every registered object of the class.
    static void clearUniqueObjects(const QString &className);

private:
    QString m_className;
    QString m_uuid;
    std::weak_ptr<UniqueObject> m_realObject;
};

// Coders (archive dictionaries) keep objects by identifier.
void encodeUUIDOfObject(QVariantMap &coder, const UniqueObject::Ptr &object, const QString &key);
void encodeUUIDsFromObjects(QVariantMap &coder, const std::vector<UniqueObject::Ptr> &objects,
                            const QString &key);
[[nodiscard]] UniqueObject::Ptr uniqueObjectForKey(const QVariantMap &coder,
                                                   const QString &className, const QString &key);
[[nodiscard]] std::vector<UniqueObject::Ptr>
uniqueObjectsForKey(const QVariantMap &coder, const QString &className, const QString &key);

// Lists of objects.
[[nodiscard]] QStringList UUIDs(const std::vector<UniqueObject::Ptr> &objects);
[[nodiscard]] std::vector<UniqueObject::Ptr> uniqueObjectsFromUUIDs(const QStringList &uuids,
                                                                    const QString &className);
[[nodiscard]] UniqueObject::Ptr objectWithUUID(const std::vector<UniqueObject::Ptr> &objects,
                                               const QString &uuid);
// The object whose property of that name holds the object with the identifier.
[[nodiscard]] UniqueObject::Ptr objectWithUUID(const std::vector<UniqueObject::Ptr> &objects,
                                               const QString &uuid, const QString &inProperty);

// Identifiers: the registered object in any class / in one class.
[[nodiscard]] UniqueObject::Ptr uniqueObject(const QString &uuid);
[[nodiscard]] UniqueObject::Ptr uniqueObjectOfClass(const QString &uuid, const QString &className);

} // namespace hollin
