/*
 * Keeps a process-wide side table from an object's address to its keyed values, all behind one
 * mutex. Strong entries hold a std::any; weak entries hold a QPointer that reads null once its
 * QObject is gone. The QObject overloads register the object once so its destroyed() signal clears
 * its values; for any other object the entries stay until removeAssociatedValues is called.
 */
#include "HVAssociatedValues.h"

#include <QHash>
#include <QPointer>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Entry {
    // Only one of strong and weak is used, chosen by isWeak.
    std::any strong;
    QPointer<QObject> weak;
    bool isWeak = false;
};

struct SideTable {
    std::mutex mutex;
    std::unordered_map<const void *, QHash<QString, Entry>> values;
    // QObjects whose destruction already clears their values.
    std::unordered_set<const void *> watched;
};

SideTable &table()
{
    static SideTable t;
    return t;
}

void store(const void *object, Entry entry, const QString &key)
{
    auto &t = table();
    // The old value is released outside the lock: its destructor may touch the table.
    Entry old;
    {
        std::lock_guard lock(t.mutex);
        auto &slot = t.values[object][key];
        old = std::move(slot);
        slot = std::move(entry);
    }
}

void watch(QObject *object)
{
    auto &t = table();
    {
        std::lock_guard lock(t.mutex);
        // A false insert means the object is already watched, so no second connection is made.
        if (!t.watched.insert(object).second)
            return;
    }
    // The object is its own context: destroyed() is still delivered while it goes away.
    QObject::connect(object, &QObject::destroyed, object,
                     [object] { removeAssociatedValues(object); });
}

} // namespace

void associateValue(const void *object, std::any value, const QString &key)
{
    if (!object)
        return;
    store(object, Entry { std::move(value), nullptr, false }, key);
}

void associateValue(QObject *object, std::any value, const QString &key)
{
    if (!object)
        return;
    watch(object);
    associateValue(static_cast<const void *>(object), std::move(value), key);
}

void weaklyAssociateValue(const void *object, QObject *value, const QString &key)
{
    if (!object)
        return;
    store(object, Entry { std::any(), value, true }, key);
}

void weaklyAssociateValue(QObject *object, QObject *value, const QString &key)
{
    if (!object)
        return;
    watch(object);
    weaklyAssociateValue(static_cast<const void *>(object), value, key);
}

std::any associatedValueForKey(const void *object, const QString &key)
{
    auto &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.values.find(object);
    if (it == t.values.end())
        return {};
    const auto entry = it->second.constFind(key);
    if (entry == it->second.cend())
        return {};
    if (entry->isWeak)
        return std::any(entry->weak.data());
    return entry->strong;
}

void removeAssociatedValues(const void *object)
{
    auto &t = table();
    QHash<QString, Entry> old;
    {
        std::lock_guard lock(t.mutex);
        const auto it = t.values.find(object);
        if (it != t.values.end()) {
            old = std::move(it->second);
            t.values.erase(it);
        }
        // Forgetting the watch too lets a new QObject made at the same address be watched again.
        t.watched.erase(object);
    }
}
