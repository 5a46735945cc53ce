#pragma once

#include <QObject>
#include <QString>

#include <any>

// Values attached to any object under a key, kept in a side table. A retained value lives
// until it is replaced or the object's values are removed; a weak value (a QObject) reads
// as null once that QObject is gone. Values attached to a QObject go when it is destroyed;
// owners of other objects call removeAssociatedValues() before the object goes away, since
// a new object may later be made at the same address.

void associateValue(const void *object, std::any value, const QString &key);
void associateValue(QObject *object, std::any value, const QString &key);
void weaklyAssociateValue(const void *object, QObject *value, const QString &key);
void weaklyAssociateValue(QObject *object, QObject *value, const QString &key);

// The value under the key (an empty std::any when none). A weak value reads as a QObject*.
[[nodiscard]] std::any associatedValueForKey(const void *object, const QString &key);

// The value as T when it is one; a default T otherwise.
template<typename T> [[nodiscard]] T associatedValueForKey(const void *object, const QString &key)
{
    const std::any value = associatedValueForKey(object, key);
    if (const T *typed = std::any_cast<T>(&value))
        return *typed;
    return T {};
}

void removeAssociatedValues(const void *object);
